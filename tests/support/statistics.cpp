/*
 * Walks the CUs of a coded picture and records which features and block choices occur in it. A
 * Gatherer lives for one picture: it notes the picture's own properties, then goes through the CTU
 * rows, descending each quadtree and passing each CU on to the intra or PU counters. Findings are
 * only ever added, so one Statistics can collect a whole stream.
 */
#include "support/statistics.h"

#include <algorithm>
#include <cstdlib>

namespace rizid::test {
namespace {

// Refers to the decision inside the CTU record, so it must not outlive the visit.
struct CodedCu {
  const CuDecision& decision;
  Position at;  // in the picture
  int qp;
};

// Calls `visit` for the CUs of a CTU in z-order. A block is a CU when the decision stored at its
// corner has the block's size; otherwise its quarters are tried. A 16 x 16 CU in a CTU of 64 is
// found after 64 and 32 have failed to match.
template <class Visit>
void visit_quadtree(const EncoderParams& params, const CtuRecord& ctu, Position at, int size,
                    Visit& visit) {
  const Position in_picture = ctu.origin + at;
  // A quarter that starts outside the coded picture holds no CU. One that merely crosses the edge
  // is split further.
  if (in_picture.x >= params.coded_width() || in_picture.y >= params.coded_height()) return;
  const CuDecision& decision = ctu.decision_at(at);
  if (decision.size() == size) return visit(CodedCu{decision, in_picture, ctu.cus[at].qp});
  for (int i = 0; i < 4; ++i) {
    visit_quadtree(params, ctu, at + z_order_position(i, size / 2), size / 2, visit);
  }
}

// Says nothing of chroma itself: the caller has already made sure that the CU has some residual,
// which must then be chroma.
bool is_chroma_only_large_nxn(const CuDecision& decision) {
  return decision.part_mode == PartMode::kNxN && decision.size() > 8 && decision.tu_cbf[kLuma] == 0;
}

class Gatherer {
 public:
  Gatherer(Statistics& statistics, const FrameContext& frame)
      : statistics_(statistics), frame_(frame), params_(frame.params), slice_(frame.slice) {}

  void add_picture() {
    note(kLaterIdr, slice_.nal_unit_type == NalUnitType::kIdrWRadl);
    note(kRasl, slice_.nal_unit_type == NalUnitType::kRaslR);
    note(kReferenceB, frame_.frame->reference_b);
    note(kSeveralSlices, params_.slice_count > 1);
    const SliceRps& rps = slice_.rps;
    // Index 0 is the first set of the SPS, so any higher one is a later set.
    note(kLaterSpsRps, rps.short_term_ref_pic_set_sps_flag && rps.short_term_ref_pic_set_idx > 0);
    note(kPredictedRps,
         !rps.short_term_ref_pic_set_sps_flag && rps.set.inter_ref_pic_set_prediction_flag);
    for (int row = 0; row < params_.ctu_rows(); ++row) add_row(row);
  }

 private:
  void note(Feature feature, bool present) {
    if (present) statistics_.features.insert(feature);
  }

  // Expects the rows from top to bottom, since the QPs seen so far are carried from one to the
  // next.
  void add_row(int row) {
    bool has_residual = false;
    auto visit = [&](const CodedCu& cu) {
      add_cu(cu);
      if (!cu.decision.root_cbf()) return;
      // Has to come before has_residual is set, because it asks for the first residual of the row.
      // With a slice QP of 28, that is a 16 x 16 NxN CU at QP 30 without luma coefficients.
      note(kChromaOnlyNxN,
           !has_residual && cu.qp != slice_.qp && is_chroma_only_large_nxn(cu.decision));
      has_residual = true;
      residual_qps_.insert(cu.qp);
    };
    for (int col = 0; col < params_.ctu_cols(); ++col) {
      visit_quadtree(params_, frame_.ctu(col, row), {}, params_.ctu_size(), visit);
      if (slice_.flags.sao()) add_sao(frame_.ctu(col, row).sao);
    }
    note(kQpChange, residual_qps_.size() > 1);
    // This row added no QP, so the two or more in the set come from rows above.
    note(kSilentRow, residual_qps_.size() > 1 && !has_residual);
  }

  void add_sao(const SaoCtuParams& sao) {
    for (const SaoComponentParams& component : sao.components) {
      note(kSaoBand, component.type_idx == SaoType::kBand);
      note(kSaoEdge, component.type_idx == SaoType::kEdge);
      // A merge that inherits "off" does not count.
      note(kSaoMerge, component.type_idx != SaoType::kOff && (sao.merge_left || sao.merge_up));
    }
  }

  void add_cu(const CodedCu& cu) {
    const CuDecision& decision = cu.decision;
    // Sizes 8, 16, 32 and 64 become bits 0 to 3.
    statistics_.cu_sizes.set(decision.log2_size - 3);
    statistics_.part_modes.set(static_cast<size_t>(decision.part_mode));
    if (decision.tu_cbf[kLuma] != 0) {
      auto& tu_sizes = decision.intra ? statistics_.intra_tu_sizes : statistics_.inter_tu_sizes;
      // Luma TUs of 4 to 32 become bits 0 to 3.
      tu_sizes.set(decision.tiling(params_.config.sizes.log2_max_tu).log2_luma - 2);
    }
    if (decision.intra) return add_intra_cu(decision);
    for (int i = 0; i < inter_pu_count(decision.part_mode); ++i) add_pu(cu, i);
  }

  void add_intra_cu(const CuDecision& decision) {
    const int block_count = decision.part_mode == PartMode::kNxN ? 4 : 1;
    for (int i = 0; i < block_count; ++i) statistics_.luma_modes.set(decision.luma_modes[i].mode);
    statistics_.chroma_modes.set(decision.intra_chroma_pred_mode);
    note(kIntraInP, slice_.type == SliceType::kP);
    note(kIntraInB, slice_.type == SliceType::kB);
  }

  void add_pu(const CodedCu& cu, int index) {
    const PredictionUnit& pu = cu.decision.pus[index];
    const Rect rect = inter_pu_rect(cu.decision.part_mode, cu.decision.size(), index);
    note(kSkip, cu.decision.skip);
    note(kMerge, pu.merge && !cu.decision.skip);
    // A merged PU inherits its motion, so its bi-prediction says nothing about the search.
    note(kBiPrediction, pu.motion.is_bi() && !pu.merge);
    if (pu.merge) statistics_.merge_indices.set(pu.merge_idx);
    for (const int list : {0, 1}) {
      if (!pu.motion.uses(list)) continue;
      const Mv mv = pu.motion.mv[list];
      // Vectors are in quarter samples and the shift rounds down: -5 becomes -2, the whole sample
      // to the left of the position.
      const Position from = cu.at + Position{rect.x + (mv.x >> 2), rect.y + (mv.y >> 2)};
      // Vertical phase times 4 plus horizontal phase: the vector (5, -2) has phases 1 and 2 and
      // sets bit 9.
      statistics_.luma_phases.set(4 * (mv.y & 3) + (mv.x & 3));
      note(kFarVector, std::max(std::abs(mv.x), std::abs(mv.y)) >= 4 * 256);
      // Measured at the far edge of the block: in a picture 128 wide, a block of 8 fetched from x
      // = 184 ends at 192 and just counts.
      note(kFarOutside, from.x + rect.width >= params_.coded_width() + 64 ||
                            from.y + rect.height >= params_.coded_height() + 64);
      note(kPastLeft, from.x < 0);
      note(kPastRight, from.x + rect.width > params_.coded_width());
      note(kPastTop, from.y < 0);
      note(kPastBottom, from.y + rect.height > params_.coded_height());
    }
  }

  Statistics& statistics_;
  const FrameContext& frame_;
  const EncoderParams& params_;
  const SliceState& slice_;
  // QPs of the CUs with a residual in this picture; it starts empty with each Gatherer.
  std::set<int> residual_qps_;
};

}  // namespace

void gather_statistics(Statistics& statistics, const FrameContext& frame) {
  Gatherer(statistics, frame).add_picture();
}

}  // namespace rizid::test
