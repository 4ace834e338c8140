// A coding unit while it is being decided.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "records/cabac_coder.h"
#include "records/ctu_record.h"
#include "records/cu_decision.h"
#include "records/geometry.h"
#include "records/plane.h"

namespace rizid {

// The cost of a candidate that is not allowed or not found yet.
inline constexpr int kMaxDistortion = std::numeric_limits<int32_t>::max();
inline constexpr double kMaxCost = kMaxDistortion;

// Which neighbours of a square block are reconstructed.
struct Neighbours {
  bool left = false;
  bool above = false;
  bool below_left = false;
  // How far the column to the left and the row above can be used, if they exist at all: at most
  // twice the block's size.
  int left_samples = 0;
  int above_samples = 0;
};

// One way to code a CU. A candidate owns its samples and levels, so a loser needs no undoing. (An
// NxN trial also writes the CU's own area of the picture, which the winner is stored over.)
struct CuCandidate {
  CuDecision decision;
  std::array<uint32_t, 3> distortion{};  // the squared error of each plane
  CabacCoder estimator;                  // after the candidate's syntax
  bool exact = true;  // the fast transforms, if used, gave what the exact ones would
  // Whether the residual as it stands was coded with the fast transforms, not the exact ones.
  bool fast_transforms = false;
  // For an intra candidate: its luma residual as its mode decision counted it, if that still holds.
  bool luma_counted = false;
  LumaResidualCount luma_count;

  Yuv prediction() { return Yuv::packed(prediction_, size(), size()); }
  Yuv reconstruction() { return Yuv::packed(reconstruction_, size(), size()); }
  Levels levels() { return Levels::packed(levels_, size(), size()); }

 private:
  static constexpr int kSamples = kMaxCtuSize * kMaxCtuSize * 3 / 2;
  int size() const { return decision.size(); }

  alignas(64) uint8_t prediction_[kSamples];
  alignas(64) uint8_t reconstruction_[kSamples];
  alignas(64) int16_t levels_[kSamples];
};

// A node of the coding quadtree. There is one record for each depth, reused for every CU of that
// depth.
struct CuRecord {
  CtuRecord* ctu = nullptr;
  Position at;  // in the CTU
  int depth = 0;
  int log2_size = 0;
  Neighbours neighbours;
  ConstYuv source;     // at the CU's top-left sample
  Yuv reconstruction;  // likewise, in the picture

  std::array<Mv, 2> seed{};  // per list: a start of the motion search, handed down by the parent
  int preselection_cost = kMaxDistortion;  // of the 2Nx2N PU's merge or motion search
  // Whether the CU now at `at` has been analysed whole, so that its best candidate is its own
  // while its sub-CUs are analysed.
  bool analysed_whole = false;

  // The contexts before the CU while it is analysed, and those after it once it is decided.
  CabacCoder estimator;

  int size() const { return 1 << log2_size; }
  Position in_picture() const { return ctu->origin + at; }

  CuCandidate& best() { return candidates_[best_]; }
  CuCandidate& trial() { return candidates_[best_ ^ 1]; }
  void accept_trial() { best_ ^= 1; }

 private:
  std::array<CuCandidate, 2> candidates_;
  int best_ = 0;
};

}  // namespace rizid
