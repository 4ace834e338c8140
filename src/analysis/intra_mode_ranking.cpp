#include "analysis/intra_mode_ranking.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "analysis/intra_mode_measure.h"

namespace rizid {
namespace {

// A distortion, a precedence from 0 to 3 and a mode in one number. The lower score wins, so modes
// can be measured in any order and ranked without a branch.
using Score = uint32_t;
constexpr Score kUnmeasured = std::numeric_limits<Score>::max();

constexpr Score score(uint32_t distortion, int precedence, int mode) {
  return distortion << 8 | static_cast<Score>(precedence << 6 | mode);
}
constexpr uint32_t distortion_of(Score score) { return score >> 8; }
constexpr int mode_of(Score score) { return score & 63; }

// When all modes compete: DC, then the modes that read the unfiltered references, then the others.
constexpr int exhaustive_precedence(int mode, int size) {
  return mode == kIntraDc ? 0 : uses_filtered_reference(mode, size) ? 2 : 1;
}

// In two passes: DC, the filtered and then the unfiltered coarse modes, and last the fine ones.
constexpr int two_pass_precedence(int mode, int size) {
  if (is_fractional_angle(mode)) return 3;
  return mode == kIntraDc ? 0 : uses_filtered_reference(mode, size) ? 1 : 2;
}

template <int kSize>
class SatdRanking {
 public:
  SatdRanking() { best_.fill(kUnmeasured); }

  void add(int mode, uint32_t satd) {
    Score entering = score(satd, exhaustive_precedence(mode, kSize), mode);
    for (Score& kept : best_) {
      const Score worse = std::max(kept, entering);
      kept = std::min(kept, entering);
      entering = worse;
    }
  }

  uint32_t limit() const { return distortion_of(best_.back()); }

  ModeShortlist shortlist(const MostProbableModes& mpms) const {
    ModeShortlist modes;
    for (const Score kept : best_) modes.add(mode_of(kept));
    for (const int mode : mpms) modes.add(mode);
    return modes;
  }

 private:
  std::array<Score, kSize <= 8 ? 1 : 3> best_;  // ascending
};

// A SAD matters only if it may be the best, or if it is that of a most probable mode, the best of
// which is shortlisted too. Nor does one above `ceiling`: the shortlist is empty unless the best
// lies within it.
template <int kSize>
class SadRanking {
 public:
  SadRanking(const MostProbableModes& mpms, uint32_t ceiling) : mpms_(mpms), ceiling_(ceiling) {
    scores_.fill(kUnmeasured);
    for (const int mode : mpms) most_probable_ |= uint64_t{1} << mode;
  }

  // Above which the SAD of `mode` changes nothing. One above it may be added as any value above
  // it: that never makes a mode the best unless it also lies above the ceiling.
  uint32_t limit(int mode) const {
    if (most_probable_ >> mode & 1) return kUnmeasured;
    return std::min(ceiling_, distortion_of(best_));
  }

  void add(int mode, uint32_t sad) {
    constexpr auto kPrecedence = kSize <= 8 ? two_pass_precedence : exhaustive_precedence;
    scores_[mode] = score(sad, kPrecedence(mode, kSize), mode);
    best_ = std::min(best_, scores_[mode]);
  }

  Score best() const { return best_; }

  ModeShortlist shortlist() const {
    ModeShortlist modes;
    if (distortion_of(best_) > ceiling_) return modes;
    modes.add(mode_of(best_));
    const Score best_mpm = std::min({scores_[mpms_[0]], scores_[mpms_[1]], scores_[mpms_[2]]});
    if (best_mpm != kUnmeasured) modes.add(mode_of(best_mpm));
    return modes;
  }

 private:
  MostProbableModes mpms_;
  uint64_t most_probable_ = 0;  // a bit for each of mpms_
  uint32_t ceiling_;
  std::array<Score, kIntraModeCount> scores_;
  Score best_ = kUnmeasured;
};

template <int kSize>
ModeShortlist rank_by_satd(IntraReference& reference, ConstPlane source,
                           const MostProbableModes& mpms) {
  SatdRanking<kSize> ranking;
  measure_untilted_satds<kSize>(reference, source, ranking);
  measure_tilted_satds<kSize>(reference, source, ranking);
  return ranking.shortlist(mpms);
}

// The intra modes of a 32x32 block are tried only if one of them predicts it at most as far from
// the source as inter prediction does.
template <int kSize>
ModeShortlist rank_by_sad(IntraReference& reference, ConstPlane source,
                          const MostProbableModes& mpms, int inter_cost) {
  SadRanking<kSize> ranking(mpms, kSize == 32 ? static_cast<uint32_t>(inter_cost) : kUnmeasured);
  SadMeasure<kSize, SadRanking<kSize>> measure(reference, source, ranking);
  measure.coarse_modes();
  if constexpr (kSize >= 16) {
    measure.all_fractional_angles();
  } else if (const int coarse = mode_of(ranking.best()); coarse >= kIntraFirstAngular) {
    measure.angles_around(coarse);
  }
  return ranking.shortlist();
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
