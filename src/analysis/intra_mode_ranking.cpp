#include "analysis/intra_mode_ranking.h"

#include <bit>

#include "analysis/intra_mode_measure.h"

namespace rizid {
namespace {

struct RankedMode {
  static constexpr int kNone = -1;

  int mode = kNone;
  uint32_t distortion = kMaxDistortion;
};

template <int kSize>
ModeShortlist rank_by_satd(IntraReference& reference, ConstPlane source,
                           const MostProbableModes& mpms) {
  IntraModeMeasure<kSize> measure(reference, source);
  std::array<RankedMode, kSize <= 8 ? 1 : 3> best;  // ascending
  for (const int mode : kModeOrder<kSize>) {
    const uint32_t satd = measure.satd(mode);
    if (satd >= best.back().distortion) continue;
    best.back() = {mode, satd};
    for (size_t i = best.size() - 1; i > 0 && satd < best[i - 1].distortion; --i) {
      std::swap(best[i], best[i - 1]);
    }
  }

  ModeShortlist shortlist;
  for (const RankedMode& ranked : best) shortlist.add(ranked.mode);
  for (const int mode : mpms) shortlist.add(mode);
  return shortlist;
}

template <int kSize>
ModeShortlist rank_by_sad(IntraReference& reference, ConstPlane source,
                          const MostProbableModes& mpms, int inter_cost) {
  IntraModeMeasure<kSize> measure(reference, source);
  RankedMode best;
  RankedMode best_mpm;
  if (kSize == 32) best.distortion = inter_cost + 1u;

  const auto evaluate = [&](int mode) {
    const bool probable = mode == mpms[0] || mode == mpms[1] || mode == mpms[2];
    const uint32_t sad = measure.sad(mode, (probable ? best_mpm : best).distortion);
    if (sad < best.distortion) best = {mode, sad};
    if (probable && sad < best_mpm.distortion) best_mpm = {mode, sad};
  };

  if constexpr (kSize >= 16) {
    for (const int mode : kModeOrder<kSize>) evaluate(mode);
  } else {
    constexpr auto kCoarseModes = kSize == 4
                                      ? std::array{kIntraDc, kIntraPlanar, 2, 10, 18, 26, 34}
                                      : std::array{kIntraDc, kIntraPlanar, 2, 18, 34, 10, 26};
    for (const int mode : kCoarseModes) evaluate(mode);
    if (const int coarse = best.mode; coarse >= kIntraFirstAngular) {
      const int last = std::min(coarse + 4, kIntraLastAngular);
      for (int mode = std::max(coarse - 4, kIntraFirstAngular); mode <= last; ++mode) {
        if (mode != coarse) evaluate(mode);
      }
    }
  }

  ModeShortlist shortlist;
  if (best.mode == RankedMode::kNone) return shortlist;
  shortlist.add(best.mode);
  if (best_mpm.mode != RankedMode::kNone) shortlist.add(best_mpm.mode);
  return shortlist;
}

}  // namespace

ModeShortlist rank_intra_modes(IntraReference& reference, ConstPlane source, int size,
                               const MostProbableModes& mpms) {
  constexpr std::array kBySize = {rank_by_satd<4>, rank_by_satd<8>, rank_by_satd<16>,
                                  rank_by_satd<32>};
  return kBySize[std::countr_zero(unsigned(size)) - 2](reference, source, mpms);
}

ModeShortlist rank_intra_modes_fast(IntraReference& reference, ConstPlane source, int size,
                                    const MostProbableModes& mpms, int inter_cost) {
  constexpr std::array kBySize = {rank_by_sad<4>, rank_by_sad<8>, rank_by_sad<16>, rank_by_sad<32>};
  return kBySize[std::countr_zero(unsigned(size)) - 2](reference, source, mpms, inter_cost);
}

}  // namespace rizid
