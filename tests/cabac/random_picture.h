// A picture's worth of random coding decisions. They are legal, except that intra modes are
// signalled against a fixed list of most probable modes.
#pragma once

#include <random>
#include <vector>

#include "cabac/ctu_maps.h"
#include "cabac/ctu_syntax.h"

namespace rizid {

// At least one level that is not zero; anything from one small level to all of them extreme.
inline void fill_random_levels(Plane16 levels, int size, std::mt19937& random) {
  constexpr int kLargest[] = {1, 1, 2, 3, 8, 100, 32767};
  const int largest = kLargest[random() % std::size(kLargest)];
  const auto level = [&] {
    // The shift applies to the remainder, so the magnitude runs from 1 to at most 32767 and its
    // negative also fits int16_t.
    const int magnitude = 1 + static_cast<int>(random() % largest >> random() % 4);
    return static_cast<int16_t>(random() % 2 ? magnitude : -magnitude);
  };
  const unsigned one_in = 1u << random() % 9;
  const int extent = 1 + static_cast<int>(random() % size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      levels(x, y) = x < extent && y < extent && random() % one_in == 0 ? level() : int16_t{0};
    }
  }
  // The loop may have set nothing, and a coded block must hold at least one level that is not
  // zero.
  levels(random() % extent, random() % extent) = level();
}

// Decides all CTUs in the constructor, in raster order and from one generator, so the seed
// together with params and slice fixes the picture, and an extra draw changes what follows it. It
// keeps references to params and slice, which must outlive it.
class RandomPicture {
 public:
  RandomPicture(const EncoderParams& params, const SliceState& slice, unsigned seed)
      : params_(params), slice_(slice), random_(seed), ctus_(params.ctu_count()) {
    const int cols = params.ctu_cols();
    const int size = params.ctu_size();
    for (int i = 0; i < params.ctu_count(); ++i) {
      CtuRecord& record = ctus_[i].record;
      record.origin = {i % cols * size, i / cols * size};
      record.decisions = {ctus_[i].decisions.data(), kMaxCtuSize / 8};
      record.levels = Levels::packed(ctus_[i].levels.data(), kMaxCtuSize, kMaxCtuSize);
      // The neighbours have lower addresses and are decided already. With 4 columns, CTU 5 has CTU
      // 4 on its left and CTU 1 above, while CTU 4 has none on its left.
      cabac_init_ctu_maps(
          record,
          {.left = i % cols ? &ctu(i - 1) : nullptr, .above = i >= cols ? &ctu(i - cols) : nullptr},
          size);
      decide_node(record, {}, 0);
    }
  }

  CtuRecord& ctu(int address) { return ctus_[address].record; }

 private:
  // The record points into the two arrays beside it, so a Ctu must not move once its record is
  // filled. The vector has its full size from the start and does not reallocate.
  struct Ctu {
    CtuRecord record;
    std::array<CuDecision, 64> decisions;
    std::array<int16_t, kMaxCtuSize * kMaxCtuSize * 3 / 2> levels;
  };

  uint8_t below(unsigned limit) { return static_cast<uint8_t>(random_() % limit); }

  void decide_node(CtuRecord& record, Position at, int depth) {
    const BlockSizes& sizes = params_.config.sizes;
    const int size = sizes.ctu_size() >> depth;
    const Rect picture{0, 0, params_.coded_width(), params_.coded_height()};
    if (!picture.contains(record.origin + at)) return;
    const bool fits = picture.contains(record.origin + at + Position{size - 1, size - 1});
    // A node that crosses the edge splits whatever its depth, so the coded size has to be a
    // multiple of the smallest CU.
    if (!fits || (depth < sizes.max_cu_depth() && below(3) != 0)) {
      for (int i = 0; i < 4; ++i)
        decide_node(record, at + z_order_position(i, size / 2), depth + 1);
      return;
    }

    CuDecision& cu = record.decision_at(at);
    cu.log2_size = static_cast<uint8_t>(sizes.log2_ctu - depth);
    cu.qp = static_cast<uint8_t>(slice_.qp);
    cu.intra = slice_.type == SliceType::kI || below(4) == 0;
    cu.intra ? decide_intra(cu) : decide_inter(cu);
    if (below(4) != 0) decide_residual(cu, record.levels.at(at.x, at.y));
    // Needs the residual to be decided first. A merged 2Nx2N CU without a residual can only be
    // sent as skipped, because the syntax sends no root flag for it and infers a residual.
    cu.skip = !cu.intra && cu.part_mode == PartMode::k2Nx2N && cu.pus[0].merge && !cu.root_cbf();
    for (int y = 0; y < size; y += 8) {
      for (int x = 0; x < size; x += 8) {
        record.cus[at + Position{x, y}] = {static_cast<uint8_t>(depth), cu.skip, cu.intra, cu.qp};
      }
    }
  }

  void decide_intra(CuDecision& cu) {
    if (cu.log2_size == params_.config.sizes.log2_min_cu && below(2)) cu.part_mode = PartMode::kNxN;
    for (IntraLumaMode& luma : cu.luma_modes) {
      // At least half of the modes fall in 0 to 2, the list of probable modes given below, so both
      // ways of signalling a mode are common.
      const int mode = below(2) ? below(3) : below(kIntraModeCount);
      luma = IntraLumaMode::signalled(mode, {0, 1, 2});
    }
    cu.intra_chroma_pred_mode = below(5);
  }

  void decide_inter(CuDecision& cu) {
    constexpr PartMode kModes[] = {PartMode::k2Nx2N, PartMode::k2NxN,  PartMode::kNx2N,
                                   PartMode::k2NxnU, PartMode::k2NxnD, PartMode::knLx2N,
                                   PartMode::knRx2N};
    const bool amp =
        params_.sps.amp_enabled_flag && cu.log2_size > params_.config.sizes.log2_min_cu;
    // The first three modes are symmetric. The four asymmetric ones come into reach only with AMP
    // enabled and above the smallest CU size.
    if (below(2)) cu.part_mode = kModes[below(amp ? 7 : 3)];
    for (int i = 0; i < inter_pu_count(cu.part_mode); ++i) {
      PredictionUnit& pu = cu.pus[i];
      pu.merge = below(2);
      pu.merge_idx = below(slice_.flags.max_num_merge_cand);
      const bool bi = allows_bi_prediction(inter_pu_rect(cu.part_mode, cu.size(), i));
      // A bit mask: 1 is list 0, 2 is list 1 and 3 is both. A P slice always gets 1, and a block
      // that may not use two predictions never draws 3.
      const int lists = slice_.type == SliceType::kP ? 1 : 1 + below(bi ? 3 : 2);
      for (const int list : {0, 1}) {
        if (lists >> list & 1) pu.motion.use(list, {});
        pu.mvp_idx[list] = below(2);
        pu.mvd[list] = {below(7) - 3, below(2) ? 0 : below(256) * below(256)};
      }
    }
  }

  void decide_residual(CuDecision& cu, const Levels& levels) {
    const TuTiling tiling = cu.tiling(params_.config.sizes.log2_max_tu);
    for (const Component component : kComponents) {
      const int size = 1 << tiling.log2_size(component);
      const unsigned one_in = 1 + below(8);
      for (int tu = 0; tu < tiling.count(component); ++tu) {
        // When one_in is 1 the draw is always 0, so every TU of the component is coded.
        cu.tu_cbf[component] |= (below(one_in) == 0) << tu;
        const Position at = z_order_position(tu, size);
        fill_random_levels(levels[component].at(at.x, at.y), size, random_);  // also if not coded
      }
    }
  }

  const EncoderParams& params_;
  const SliceState& slice_;
  std::mt19937 random_;
  std::vector<Ctu> ctus_;
};

}  // namespace rizid
