// Inputs for the tests and the benchmarks of the transforms.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>

#include "records/plane.h"
#include "transform/coefficient_block.h"
#include "transform/scalar_forms.h"

namespace rizid::test {

template <class Body>
void for_each_tu_size(Body body) {
  body(std::integral_constant<int, 4>{});
  body(std::integral_constant<int, 8>{});
  body(std::integral_constant<int, 16>{});
  body(std::integral_constant<int, 32>{});
}

// An N x N block inside a border. Equal canvases have equal borders, which shows stray writes.
// Rows of samples start at odd addresses, rows of levels at aligned ones.
template <class T, int N>
struct Canvas {
  static constexpr int kBorder = sizeof(T) == 1 ? 17 : 8;
  static constexpr int kStride = N + kBorder;
  alignas(16) std::array<T, kStride*(N + 2) + kBorder> elements;

  Canvas() { elements.fill(0x5a); }
  PlaneView<T> view() { return {&elements[kStride + kBorder], kStride}; }
  PlaneView<const T> view() const { return {&elements[kStride + kBorder], kStride}; }
};

inline int random_in(std::mt19937& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
}

template <int N>
struct ResidualInput {
  Canvas<uint8_t, N> source, prediction;

  // `residual(x, y)` is rounded and clipped to -255..255.
  template <class Residual>
  ResidualInput(std::mt19937& random, Residual residual) {
    for (int y = 0; y < N; ++y) {
      for (int x = 0; x < N; ++x) {
        const int r = std::clamp(static_cast<int>(std::lround(residual(x, y))), -255, 255);
        const int predicted = random_in(random, std::max(0, -r), std::min(255, 255 - r));
        prediction.view()(x, y) = static_cast<uint8_t>(predicted);
        source.view()(x, y) = static_cast<uint8_t>(predicted + r);
      }
    }
  }
};

// One of several shapes whose samples reach about `amplitude`. The basis functions are the worst
// case of every bound on energy, since they put all of it into one sum.
template <int N>
ResidualInput<N> random_residual(std::mt19937& random, const scalar::Matrix<N>& matrix,
                                 double amplitude) {
  const int shape = random_in(random, 0, 5);
  const int u = random_in(random, 0, N - 1) >> random_in(random, 0, 3);
  const int v = random_in(random, 0, N - 1) >> random_in(random, 0, 3);
  const double scale = random() % 2 ? amplitude : -amplitude;
  const auto noise = [&] { return random_in(random, -1000, 1000) / 1000.0; };
  return ResidualInput<N>(random, [&](int x, int y) {
    const double basis = matrix[u][x] * matrix[v][y] / 8100.0;
    switch (shape) {
      case 0:
        return scale * noise();
      case 1:
        return scale * basis + noise() / 2;  // dithered, to reach amplitudes between integers
      case 2:
        return scale * (basis + noise() / 4);
      case 3:
        return basis < 0 ? -scale : scale;
      case 4:
        return y == v ? scale * matrix[u][x] / 90 : 0.0;
      default:
        return scale + noise();
    }
  });
}

// The corner `extent` of a raster block as a coefficient block, with junk around it.
template <int N>
scalar::Block<N> to_strips(const scalar::Block<N>& raster, Extent extent = {N, N}) {
  scalar::Block<N> strips;
  strips.fill(12345);
  for (int v = 0; v < extent.rows; ++v) {
    for (int u = 0; u < extent.columns; ++u) strips[coefficient_index<N>(u, v)] = raster[v * N + u];
  }
  return strips;
}

}  // namespace rizid::test
