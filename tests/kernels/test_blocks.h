// Inputs and guarded outputs for comparing a kernel with its scalar form.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <vector>

#include "records/plane.h"

namespace rizid::test {

inline constexpr std::array kLumaSizes = {4, 8, 12, 16, 24, 32, 48, 64};

enum class Pattern { kRandom, kRandomExtremes, kCheckerboard, kLowest, kHighest };
inline constexpr std::array kPatterns = {Pattern::kRandom, Pattern::kRandomExtremes,
                                         Pattern::kCheckerboard, Pattern::kLowest,
                                         Pattern::kHighest};

inline std::ostream& operator<<(std::ostream& out, Pattern pattern) {
  return out << "pattern " << static_cast<int>(pattern);
}

// A block with unaligned rows. Its allocation ends with its last element, so that the address
// sanitizer sees a kernel that reads too far.
template <class T>
class Block {
 public:
  Block(int w, int h, Pattern pattern) : stride_(w + 1 + random() % 8) {
    constexpr T kLowest = std::numeric_limits<T>::min(), kHighest = std::numeric_limits<T>::max();
    elements_.resize(h > 0 ? (h - 1) * stride_ + w : 0);
    for (size_t i = 0; i < elements_.size(); ++i) {
      const bool high = pattern == Pattern::kHighest ||
                        (pattern == Pattern::kRandomExtremes && random() % 2) ||
                        (pattern == Pattern::kCheckerboard && (i % stride_ + i / stride_) % 2);
      elements_[i] = pattern == Pattern::kRandom ? static_cast<T>(random())
                     : high                      ? kHighest
                                                 : kLowest;
    }
  }

  PlaneView<T> view() { return {elements_.data(), stride_}; }

 private:
  static uint32_t random() {
    static std::minstd_rand generator;
    return static_cast<uint32_t>(generator() >> 8);
  }

  ptrdiff_t stride_;
  std::vector<T> elements_;
};

// Two w x h destinations, for a kernel and its scalar form, inside equal borders of guard values.
template <class T>
class Outputs {
 public:
  Outputs(int w, int h) : stride_(w + 2 * kGuardColumns), actual_(stride_ * (h + 2 * kGuardRows)) {
    for (size_t i = 0; i < actual_.size(); ++i) actual_[i] = static_cast<T>(i * 37 + 11);
    expected_ = actual_;
  }

  PlaneView<T> actual() { return inside(actual_); }
  PlaneView<T> expected() { return inside(expected_); }

  testing::AssertionResult match() const {
    const auto [got, wanted] = std::mismatch(actual_.begin(), actual_.end(), expected_.begin());
    if (got == actual_.end()) return testing::AssertionSuccess();
    const ptrdiff_t index = got - actual_.begin();
    return testing::AssertionFailure()
           << +*got << " instead of " << +*wanted << " at (" << index % stride_ - kGuardColumns
           << ", " << index / stride_ - kGuardRows << ")";
  }

 private:
  static constexpr int kGuardColumns = 17;
  static constexpr int kGuardRows = 4;

  PlaneView<T> inside(std::vector<T>& elements) const {
    return PlaneView<T>{elements.data(), stride_}.at(kGuardColumns, kGuardRows);
  }

  ptrdiff_t stride_;
  std::vector<T> actual_, expected_;
};

// Whether kernel(dst, arguments...) and its scalar form leave the same in and around w x h.
template <class T = uint8_t, class Kernel, class ScalarForm, class... Arguments>
testing::AssertionResult writes_the_same(int w, int h, Kernel kernel, ScalarForm scalar_form,
                                         Arguments... arguments) {
  Outputs<T> outputs(w, h);
  scalar_form(outputs.expected(), arguments...);
  kernel(outputs.actual(), arguments...);
  return outputs.match() << " of " << w << "x" << h;
}

}  // namespace rizid::test
