/*
 * Borders the maps of a CTU with copies of its neighbours' edge units, so that context selection
 * can look left and above without testing for the CTU's edge. A null neighbour has nothing copied.
 */
#include "cabac/ctu_maps.h"

#include <algorithm>

#include "records/intra_mode.h"

namespace rizid {
namespace {

template <class Map>
void copy_left_ring(Map& map, const Map& left, int ctu_size) {
  for (int y = 0; y < ctu_size; y += Map::kUnitSize) map[{-1, y}] = left[{ctu_size - 1, y}];
}

template <class Map>
void copy_above_ring(Map& map, const Map& above, int ctu_size) {
  std::copy_n(&above[{0, ctu_size - 1}], ctu_size / Map::kUnitSize, &map[{0, -1}]);
}

}  // namespace

void cabac_init_ctu_maps(CtuRecord& ctu, const CtuNeighbours& neighbours, int ctu_size) {
  ctu.sao = {};
  ctu.cus.fill({});
  ctu.intra_modes.fill(kIntraDc);

  const int last = ctu_size - 1;
  if (neighbours.left) {
    copy_left_ring(ctu.cus, neighbours.left->cus, ctu_size);
    copy_left_ring(ctu.intra_modes, neighbours.left->intra_modes, ctu_size);
  }
  // No row above is copied for `intra_modes`: HEVC takes DC as the above candidate when it lies in
  // another CTU row.
  if (neighbours.above) copy_above_ring(ctu.cus, neighbours.above->cus, ctu_size);
  if (neighbours.above_right) ctu.cus[{ctu_size, -1}] = neighbours.above_right->cus[{0, last}];
  if (neighbours.above_left) {
    CuSummary& corner = ctu.cus[{-1, -1}];
    corner = neighbours.above_left->cus[{last, last}];
    corner.depth = 0;
  }
}

}  // namespace rizid
