#pragma once

#include "records/ctu_record.h"

namespace rizid {

// Null where the CTU lies outside the picture or the slice.
struct CtuNeighbours {
  const CtuRecord* left = nullptr;
  const CtuRecord* above = nullptr;
  const CtuRecord* above_right = nullptr;
  const CtuRecord* above_left = nullptr;
};

// Prepares a CTU for analysis: resets `cus`, `intra_modes` and `sao`, and fills the rings of the
// two maps from the neighbours, which must be decided.
void cabac_init_ctu_maps(CtuRecord& ctu, const CtuNeighbours& neighbours, int ctu_size);

}  // namespace rizid
