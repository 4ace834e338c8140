// The sample filters of deblocking (8.7.2.5), for the edge on one side of an 8x8 luma block.
#pragma once

#include <array>

#include "records/plane.h"

namespace rizid {

// A vertical edge lies to the left of its block and a horizontal edge above it.
enum class EdgeDirection { kVertical, kHorizontal };

// Filters the edge's two segments of four lines, each with its own tC; a tC of 0 leaves a segment
// as it is. Reads four samples on each side. Across a horizontal edge it writes three.
template <EdgeDirection kDirection>
void filter_luma_edge(Plane block, int beta, std::array<int, 2> tc);

// Filters four lines in each chroma plane, with the tC of Cb and of Cr. Reads two samples on each
// side and writes one.
template <EdgeDirection kDirection>
void filter_chroma_edge(Plane cb_block, Plane cr_block, std::array<int, 2> tc);

}  // namespace rizid
