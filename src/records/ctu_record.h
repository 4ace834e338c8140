// The decided coding of one CTU: what the entropy coder writes, the loop filters read and later
// CUs predict from.
#pragma once

#include <array>
#include <cstdint>

#include "records/cu_decision.h"
#include "records/geometry.h"
#include "records/plane.h"
#include "records/sao_ctu_params.h"

namespace rizid {

// One entry for each square unit of a CTU and for a ring of units around it, addressed by any luma
// position inside the unit, relative to the CTU.
template <class T, int kLog2Unit>
class CtuMap {
 public:
  static constexpr int kUnitSize = 1 << kLog2Unit;

  T& operator[](Position at) { return entries_[index(at)]; }
  const T& operator[](Position at) const { return entries_[index(at)]; }
  const T& left_of(Position at) const { return entries_[index(at) - 1]; }
  const T& above(Position at) const { return entries_[index(at) - kStride]; }
  const T& above_left_of(Position at) const { return entries_[index(at) - kStride - 1]; }

  // The entries from `at` onwards, one element per unit.
  PlaneView<T> from(Position at) { return {&entries_[index(at)], kStride}; }
  PlaneView<const T> from(Position at) const { return {&entries_[index(at)], kStride}; }
  void fill(const T& value) { entries_.fill(value); }

 private:
  static constexpr int kStride = kMaxCtuSize / kUnitSize + 2;
  static constexpr int index(Position at) {
    return ((at.y >> kLog2Unit) + 1) * kStride + (at.x >> kLog2Unit) + 1;
  }

  std::array<T, kStride * kStride> entries_;
};

// What neighbours need to know of a CU. The defaults stand for a CU that is unavailable: outside
// the picture or the slice, or not coded yet.
struct alignas(4) CuSummary {
  uint8_t depth = 0;
  bool skip = false;
  bool intra = true;
  uint8_t qp = 0;  // QpY
};

// Written only by the thread that analyses the CTU, except for `sao`, which is decided a row later.
struct CtuRecord {
  Position origin;  // in the picture

  // The rings of these two maps repeat the neighbouring CTUs of the same slice, with two
  // exceptions: the above-left corner always has depth 0, and intra modes above the CTU are DC.
  CtuMap<CuSummary, 3> cus;
  CtuMap<uint8_t, 2> intra_modes;  // DC where a CU is not intra

  CtuMap<uint8_t, 2> luma_cbf;  // inside the CTU only
  SaoCtuParams sao;

  // Views of picture-wide storage, each starting at the CTU's top-left corner.
  PlaneView<CuDecision> decisions;  // per 8x8 unit; valid at the top-left unit of each CU
  PlaneView<Motion> motion;         // per 4x4 unit; not written in I pictures
  Levels levels;                    // valid in TUs whose coded-block flag is set

  CuDecision& decision_at(Position at) const { return decisions(at.x >> 3, at.y >> 3); }
  Motion& motion_at(Position at) const { return motion(at.x >> 2, at.y >> 2); }
};

}  // namespace rizid
