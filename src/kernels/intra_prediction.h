// Intra sample prediction (8.4.4.2.4 to 8.4.4.2.6) of square blocks of size 4, 8, 16 or 32.
//
// `top` and `left` point at the reference sample next to the block's first column or row, and both
// have the corner at index -1. `main` is `top` for the vertical modes and `left` for the horizontal
// ones; for a negative angle the caller has extended it down to index (size * angle) >> 5. Kernels
// may load, without using them, any of an array's entries from -32 to 79.
//
// `edge_filter` asks for the smoothing of the first row and column, which 32x32 blocks never get.
#pragma once

#include <cstdint>

#include "records/plane.h"

namespace rizid {

void intra_pred_dc(Plane dst, const uint8_t* top, const uint8_t* left, int size, bool edge_filter);
void intra_pred_planar(Plane dst, const uint8_t* top, const uint8_t* left, int size);

// Modes 26 and 10.
void intra_pred_vertical(Plane dst, const uint8_t* top, const uint8_t* left, int size,
                         bool edge_filter);
void intra_pred_horizontal(Plane dst, const uint8_t* top, const uint8_t* left, int size,
                           bool edge_filter);

// Overwrites top[-size] to top[-2] with the left samples.
void intra_pred_diagonal_18(Plane dst, uint8_t* top, const uint8_t* left, int size);
// `reference` is `left` for mode 2 and `top` for mode 34.
void intra_pred_diagonal_2_34(Plane dst, const uint8_t* reference, int size);

// `angle` is the mode's intraPredAngle.
void intra_pred_angular_ver(Plane dst, const uint8_t* main, int size, int angle);
void intra_pred_angular_hor(Plane dst, const uint8_t* main, int size, int angle);

}  // namespace rizid
