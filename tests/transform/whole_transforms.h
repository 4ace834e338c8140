// The SSE2 transforms of every size behind one signature, with no column left out.
#pragma once

#include "transform/forward_transform.h"
#include "transform/inverse_transform.h"
#include "transform/scalar_forms.h"
#include "transform/transform_4x4.h"

namespace rizid::test {

template <int N>
const scalar::Matrix<N>& matrix_of(bool dst) {
  // The DST is used at 4 x 4 alone, so `dst` is ignored at other sizes.
  if constexpr (N == 4) return dst ? scalar::kDst : scalar::kDct<4>;
  return scalar::kDct<N>;
}

template <int N>
void forward_transform(scalar::Block<N>& block, ConstPlane source, ConstPlane prediction, bool dst,
                       SecondPass second_pass) {
  // This must come first, as it leaves in `block` the residual that the transforms read. The 4 x 4
  // ones work in place and have no use for the energy.
  [[maybe_unused]] const auto energy = form_residual<N>(block.data(), source, prediction);
  if constexpr (N == 4) {
    dst ? fdst_4x4(block.data(), block.data()) : fdct_4x4(block.data(), block.data());
  } else {
    scalar::Block<N> pass1;
    fdct_pass1<N>(pass1.data(), block.data(), energy);
    // The last argument has all its bits set, so that no column is skipped.
    fdct_pass2<N>(block.data(), pass1.data(), second_pass, -1);
  }
}

template <int N>
void inverse_transform(Plane reconstruction, ConstPlane prediction, const scalar::Block<N>& block,
                       bool dst, Extent extent) {
  // The 4 x 4 forms take no extent; the inverse test can draw no other than 4 x 4 for them.
  if constexpr (N == 4) {
    dst ? idst_4x4(reconstruction, prediction, block.data())
        : idct_4x4(reconstruction, prediction, block.data());
  } else {
    idct<N>(reconstruction, prediction, block.data(), extent);
  }
}

}  // namespace rizid::test
