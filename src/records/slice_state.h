#pragma once

#include <array>
#include <cstdint>

#include "records/cu_decision.h"
#include "records/parameter_sets.h"
#include "records/slice_type.h"

namespace rizid {

// The values of nal_unit_type (Table 7-1) that the encoder writes.
enum class NalUnitType : uint8_t {
  kTrailR = 1,
  kRaslR = 9,
  kIdrWRadl = 19,
  kIdrNLp = 20,
  kCra = 21,
  kVps = 32,
  kSps = 33,
  kPps = 34,
};

struct SliceFlags {
  int max_num_merge_cand = kMaxNumMergeCand;
  bool deblocking_override = false;
  bool deblocking_disabled = false;
  bool sao_luma = false;
  bool sao_chroma = false;
  int beta_offset_div2 = 0;
  int tc_offset_div2 = 0;
  bool loop_filter_across_slices = false;

  bool sao() const { return sao_luma || sao_chroma; }
};

// The reference picture set of a picture, and whether the SPS already holds it.
struct SliceRps {
  StRefPicSet set;
  bool short_term_ref_pic_set_sps_flag = false;
  int short_term_ref_pic_set_idx = 0;
};

// What all slices of a picture have in common. Fixed before the first CTU is analysed.
struct SliceState {
  NalUnitType nal_unit_type = NalUnitType::kIdrWRadl;
  SliceType type = SliceType::kI;
  int poc = 0;
  int qp = 26;
  double lambda_factor = 1;
  std::array<int, 2> num_ref_idx_active{};
  SliceRps rps;
  SliceFlags flags;
};

}  // namespace rizid
