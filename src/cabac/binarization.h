// The binarisations of bypass-coded values (9.3.3), each as one string of bins.
#pragma once

#include <bit>
#include <cstdint>

namespace rizid {

// Up to 32 bins, the first in the highest place.
struct BinString {
  uint32_t bins = 0;
  int length = 0;

  // `a`, then `b`, which is shorter than 32.
  friend constexpr BinString operator+(BinString a, BinString b) {
    return {a.bins << b.length | b.bins, a.length + b.length};
  }
};

// The `length` low bits of `value`.
constexpr BinString fixed_length(uint32_t value, int length) {
  return {value & ((1u << length) - 1), length};
}

constexpr BinString ones(int count) { return fixed_length(~0u, count); }
constexpr BinString unary(int value) { return ones(value) + BinString{0, 1}; }
constexpr BinString truncated_unary(int value, int max) {
  return value < max ? unary(value) : ones(max);
}

constexpr BinString exp_golomb(uint32_t value, int order) {
  const uint32_t biased = value + (1u << order);
  const int suffix_length = 31 - std::countl_zero(biased);
  return unary(suffix_length - order) + fixed_length(biased, suffix_length);
}

}  // namespace rizid
