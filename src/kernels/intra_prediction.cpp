/*
 * Picks the predictor compiled for the block's size and runs it on the caller's references.
 * Diagonals that need no interpolation are plain copies instead, whose source stride of 1 or -1
 * shifts the reference by one sample per row.
 */
#include "kernels/intra_prediction.h"

#include "kernels/block_copy.h"
#include "kernels/intra_predictors.h"
#include "kernels/specialize.h"

namespace rizid {
namespace {

using namespace intra;

template <class Body>
inline auto specialize_size(int size, Body body) {
  // Sizes outside this list break the assertion in `specialize`.
  return specialize<4, 8, 16, 32>(size, body);
}

}  // namespace

void intra_pred_dc(Plane dst, const uint8_t* top, const uint8_t* left, int size, bool edge_filter) {
  specialize_size(size, [=](auto n) { predict_dc<n>(dst, top, left, edge_filter); });
}

void intra_pred_planar(Plane dst, const uint8_t* top, const uint8_t* left, int size) {
  specialize_size(size, [=](auto n) { predict_planar<n>(dst, top, left); });
}

void intra_pred_vertical(Plane dst, const uint8_t* top, const uint8_t* left, int size,
                         bool edge_filter) {
  specialize_size(size, [=](auto n) { predict_vertical<n>(dst, top, left, edge_filter); });
}

void intra_pred_horizontal(Plane dst, const uint8_t* top, const uint8_t* left, int size,
                           bool edge_filter) {
  specialize_size(size, [=](auto n) { predict_horizontal<n>(dst, top, left, edge_filter); });
}

void intra_pred_diagonal_18(Plane dst, uint8_t* top, const uint8_t* left, int size) {
  // Must precede the copy: row y starts at top[-1 - y], so with size 4 the last row starts at
  // top[-4], which now holds left[2].
  specialize_size(size, [=](auto n) { mirror_left_side<n>(top, left); });
  copy_block_wxh(dst, {top - 1, -1}, size, size);
}

void intra_pred_diagonal_2_34(Plane dst, const uint8_t* reference, int size) {
  // Sample (x, y) is reference[x + y + 1], symmetric in x and y, so either side works
  // untransposed.
  copy_block_wxh(dst, {reference + 1, 1}, size, size);
}

void intra_pred_angular_ver(Plane dst, const uint8_t* main, int size, int angle) {
  specialize_size(size, [=](auto n) { predict_angular_ver<n>(dst, main, angle); });
}

void intra_pred_angular_hor(Plane dst, const uint8_t* main, int size, int angle) {
  specialize_size(size, [=](auto n) { predict_angular_hor<n>(dst, main, angle); });
}

}  // namespace rizid
