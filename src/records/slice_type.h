#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rizid {

// The values of slice_type; a picture's slices all have the picture's type.
enum class SliceType : uint8_t { kB = 0, kP = 1, kI = 2 };

template <class T>
struct PerSliceType {
  std::array<T, 3> values{};  // B, P, I

  constexpr T& operator[](SliceType type) { return values[static_cast<size_t>(type)]; }
  constexpr const T& operator[](SliceType type) const { return values[static_cast<size_t>(type)]; }
};

}  // namespace rizid
