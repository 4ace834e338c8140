#include "kernels/intra_prediction.h"

#include "kernels/block_copy.h"
#include "kernels/intra_predictors.h"
#include "kernels/specialize.h"

namespace rizid {
namespace {

using namespace intra;

template <class Body>
inline auto specialize_size(int size, Body body) {
  return specialize<4, 8, 16, 32>(size, body);
}

}  // namespace

void intra_pred_dc_4x4(Plane dst, const uint8_t* top, const uint8_t* left, bool edge_filter) {
  predict_dc<4>(dst, top, left, edge_filter);
}
void intra_pred_dc_8x8(Plane dst, const uint8_t* top, const uint8_t* left, bool edge_filter) {
  predict_dc<8>(dst, top, left, edge_filter);
}
void intra_pred_dc_16x16(Plane dst, const uint8_t* top, const uint8_t* left, bool edge_filter) {
  predict_dc<16>(dst, top, left, edge_filter);
}
void intra_pred_dc_32x32(Plane dst, const uint8_t* top, const uint8_t* left) {
  predict_dc<32>(dst, top, left, false);
}

void intra_pred_dc(Plane dst, const uint8_t* top, const uint8_t* left, int size, bool edge_filter) {
  if (size == 4) return intra_pred_dc_4x4(dst, top, left, edge_filter);
  if (size == 8) return intra_pred_dc_8x8(dst, top, left, edge_filter);
  if (size == 16) return intra_pred_dc_16x16(dst, top, left, edge_filter);
  intra_pred_dc_32x32(dst, top, left);
}

void intra_pred_planar_4x4(Plane dst, const uint8_t* top, const uint8_t* left) {
  predict_planar<4>(dst, top, left);
}
void intra_pred_planar_8x8(Plane dst, const uint8_t* top, const uint8_t* left) {
  predict_planar<8>(dst, top, left);
}
void intra_pred_planar_nxn(Plane dst, const uint8_t* top, const uint8_t* left, int size) {
  specialize<16, 32>(size, [=](auto n) { predict_planar<n>(dst, top, left); });
}

void intra_pred_planar(Plane dst, const uint8_t* top, const uint8_t* left, int size) {
  if (size == 4) return intra_pred_planar_4x4(dst, top, left);
  if (size == 8) return intra_pred_planar_8x8(dst, top, left);
  intra_pred_planar_nxn(dst, top, left, size);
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
  specialize_size(size, [=](auto n) { mirror_left_side<n>(top, left); });
  copy_block_wxh(dst, {top - 1, -1}, size, size);
}

void intra_pred_diagonal_2_34(Plane dst, const uint8_t* reference, int size) {
  copy_block_wxh(dst, {reference + 1, 1}, size, size);
}

void intra_pred_angular_ver_4x4(Plane dst, const uint8_t* main, int angle) {
  predict_angular_ver<4>(dst, main, angle);
}
void intra_pred_angular_ver_8x8(Plane dst, const uint8_t* main, int angle) {
  predict_angular_ver<8>(dst, main, angle);
}
void intra_pred_angular_ver_16x16(Plane dst, const uint8_t* main, int angle) {
  predict_angular_ver<16>(dst, main, angle);
}
void intra_pred_angular_ver_32x32(Plane dst, const uint8_t* main, int angle) {
  predict_angular_ver<32>(dst, main, angle);
}

void intra_pred_angular_ver(Plane dst, const uint8_t* main, int size, int angle) {
  if (size == 4) return intra_pred_angular_ver_4x4(dst, main, angle);
  if (size == 8) return intra_pred_angular_ver_8x8(dst, main, angle);
  if (size == 16) return intra_pred_angular_ver_16x16(dst, main, angle);
  intra_pred_angular_ver_32x32(dst, main, angle);
}

void intra_pred_angular_hor_4x4(Plane dst, const uint8_t* main, int angle) {
  predict_angular_hor<4>(dst, main, angle);
}
void intra_pred_angular_hor_8x8(Plane dst, const uint8_t* main, int angle) {
  predict_angular_hor<8>(dst, main, angle);
}
void intra_pred_angular_hor_16x16(Plane dst, const uint8_t* main, int angle) {
  predict_angular_hor<16>(dst, main, angle);
}
void intra_pred_angular_hor_32x32(Plane dst, const uint8_t* main, int angle) {
  predict_angular_hor<32>(dst, main, angle);
}

void intra_pred_angular_hor(Plane dst, const uint8_t* main, int size, int angle) {
  if (size == 4) return intra_pred_angular_hor_4x4(dst, main, angle);
  if (size == 8) return intra_pred_angular_hor_8x8(dst, main, angle);
  if (size == 16) return intra_pred_angular_hor_16x16(dst, main, angle);
  intra_pred_angular_hor_32x32(dst, main, angle);
}

}  // namespace rizid
