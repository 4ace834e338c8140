// Views of two-dimensional arrays: a pointer to the top-left element and the distance between rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace rizid {

template <class T>
struct PlaneView {
  T* data = nullptr;
  ptrdiff_t stride = 0;  // in elements

  T* row(int y) const { return data + y * stride; }
  T& operator()(int x, int y) const { return row(y)[x]; }
  // The view whose top-left element is (x, y) of this one.
  PlaneView at(int x, int y) const { return {row(y) + x, stride}; }

  operator PlaneView<const T>() const requires(!std::is_const_v<T>) { return {data, stride}; }
};

using Plane = PlaneView<uint8_t>;
using ConstPlane = PlaneView<const uint8_t>;
using Plane16 = PlaneView<int16_t>;
using ConstPlane16 = PlaneView<const int16_t>;

enum Component : int { kLuma, kCb, kCr };
inline constexpr std::array kComponents = {kLuma, kCb, kCr};
inline constexpr std::array kChromaComponents = {kCb, kCr};

// How far luma coordinates are shifted right to address `component` in 4:2:0.
constexpr int subsampling(Component component) { return component == kLuma ? 0 : 1; }

// The three planes of a 4:2:0 picture or block.
template <class T>
struct YuvView {
  std::array<PlaneView<T>, 3> planes;

  // Luma, Cb and Cr one after the other, without gaps between rows.
  static YuvView packed(T* data, int width, int height) {
    const ptrdiff_t area = ptrdiff_t{width} * height;
    return {{{{data, width}, {data + area, width / 2}, {data + area + area / 4, width / 2}}}};
  }

  PlaneView<T> operator[](Component component) const { return planes[component]; }
  // The view whose top-left luma sample is (x, y) of this one.
  YuvView at(int x, int y) const {
    return {
        {planes[kLuma].at(x, y), planes[kCb].at(x >> 1, y >> 1), planes[kCr].at(x >> 1, y >> 1)}};
  }

  operator YuvView<const T>() const requires(!std::is_const_v<T>) {
    return {{planes[kLuma], planes[kCb], planes[kCr]}};
  }
};

using Yuv = YuvView<uint8_t>;
using ConstYuv = YuvView<const uint8_t>;
using Levels = YuvView<int16_t>;  // quantised levels, each TU's at the TU's own sample positions
using ConstLevels = YuvView<const int16_t>;

// Samples of replicated border around a reference picture and the half-resolution luma.
inline constexpr int kLumaMargin = 80;
inline constexpr int kChromaMargin = kLumaMargin / 2;

}  // namespace rizid
