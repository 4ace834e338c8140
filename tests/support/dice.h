#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

namespace rizid::test {

// Random choices that a seed repeats with every compiler, so long as no two of them are arguments
// of one call or operands of one operator.
class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}

  uint32_t word() { return static_cast<uint32_t>(engine_()); }

  // Both ends included.
  int between(int lowest, int highest) {
    return lowest + static_cast<int>(engine_() % static_cast<uint64_t>(highest - lowest + 1));
  }

  bool one_in(int count) { return between(1, count) == 1; }
  bool flag() { return one_in(2); }

  // As `between`, but half the time one of the ends.
  int edgy(int lowest, int highest) {
    return pick({lowest, highest, between(lowest, highest), between(lowest, highest)});
  }

  template <class T>
  T pick(std::initializer_list<T> values) {
    return values.begin()[engine_() % values.size()];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace rizid::test
