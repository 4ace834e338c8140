// Turns run-time sizes and fractions into compile-time ones, so that each gets its own code.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace rizid {

template <int kValue>
using Constant = std::integral_constant<int, kValue>;

// Returns body(Constant<value>), for a `value` among the listed ones.
template <int kFirst, int... kOthers, class Body>
inline auto specialize(int value, Body body) {
  if constexpr (sizeof...(kOthers) > 0) {
    if (value != kFirst) return specialize<kOthers...>(value, body);
  }
  assert(value == kFirst);
  return body(Constant<kFirst>{});
}

// A table indexed by value that holds body(Constant<value>) at each listed value and null at every
// other index, so that an unlisted value finds nothing to run. Look values up with entry_of.
template <int kFirst, int... kOthers, class Body>
constexpr auto table_of(Body body) {
  std::array<decltype(body(Constant<kFirst>{})), std::max({kFirst, kOthers...}) + 1> table{};
  table[kFirst] = body(Constant<kFirst>{});
  ((table[kOthers] = body(Constant<kOthers>{})), ...);
  return table;
}

template <class Entry, size_t kSize>
inline Entry entry_of(const std::array<Entry, kSize>& table, int value) {
  assert(value >= 0 && static_cast<size_t>(value) < kSize && table[value] != nullptr);
  return table[value];
}

// Calls body(Constant<i>) for i from kFirst to kLast.
template <int kFirst, int kLast, class Body>
inline void for_each_constant(Body body) {
  [&]<int... kSteps>(std::integer_sequence<int, kSteps...>) {
    (body(Constant<kFirst + kSteps>{}), ...);
  }
  (std::make_integer_sequence<int, kLast - kFirst + 1>{});
}

// Cuts kWidth columns into pieces of 16 and smaller powers of two: body(x, Constant<piece width>).
template <int kWidth, int kFrom = 0, class Body>
inline void for_each_piece(Body body) {
  if constexpr (kFrom < kWidth) {
    constexpr int kPiece = std::min<int>(16, std::bit_floor(unsigned{kWidth - kFrom}));
    body(kFrom, Constant<kPiece>{});
    for_each_piece<kWidth, kFrom + kPiece>(body);
  }
}

}  // namespace rizid
