// Fractional sample interpolation (8.5.3.3.3) and default weighted prediction (8.5.3.3.4.2).
//
// 16-bit blocks hold samples at the standard's 14-bit scale, where a full sample is 64 times its
// value. Sources point at the sample under the first output. Every kernel writes exactly w x h
// values and reads only what its taps cover: 3 samples before and 4 after for luma, 1 before and 2
// after for chroma, and only in a direction with a fraction. Widths are even.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/plane.h"

namespace rizid {

// At the quarter-sample phase (fx, fy). w and h are multiples of 4, up to 64. Phase (2, 2), the
// only one that can exceed 16 bits (by up to 383), saturates.
void interp_luma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h);
// At the eighth-sample phase (fx, fy). w and h are even, up to 32.
void interp_chroma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h);

// Uni-prediction.
void interp_round_16_to_8(Plane dst, ConstPlane16 src, int w, int h);
// Bi-prediction.
void interp_bi_average_16_to_8(Plane dst, ConstPlane16 a, ConstPlane16 b, int w, int h);
// (a + b + 1) >> 1, which is the bi-prediction of two full-sample blocks.
void interp_bi_average_8(Plane dst, ConstPlane a, ConstPlane b, int w, int h);

// The 16-column tiles of each row of a block whose samples, and all those that the filters read
// for them, have one value. Each phase of such a tile is that value too, which the passes below
// write without filtering. Tile t of a row starts at column 16 t and is bit t % 64 of word t / 64.
struct FlatTiles {
  const uint64_t* rows;
  ptrdiff_t stride;  // in words
};

// The passes that build phase planes, each giving the fractions 1, 2 and 3 in one walk. The 8-bit
// results are the uni-prediction samples of their phase. w is a multiple of 8. Those ending in
// _flat are told which tiles are flat.
void interp_luma_h_all_phases(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded,
                              ConstPlane src, int w, int h);
void interp_luma_h_all_phases_flat(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded,
                                   ConstPlane src, int w, int h, FlatTiles flat);
void interp_luma_v_8_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane src, int w, int h);
void interp_luma_v_8_to_8_all_phases_flat(std::array<Plane, 3> dst, ConstPlane src, int w, int h,
                                          FlatTiles flat);
// `src` comes from the horizontal pass.
void interp_luma_v_16_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane16 src, int w, int h);
void interp_luma_v_16_to_8_all_phases_flat(std::array<Plane, 3> dst, ConstPlane16 src, int w, int h,
                                           FlatTiles flat);

}  // namespace rizid
