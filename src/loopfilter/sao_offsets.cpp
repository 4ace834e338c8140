#include "loopfilter/sao_offsets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace rizid {
namespace {

constexpr int kMaxOffset = 5;  // the syntax would allow 7

// The bits charged for each magnitude, a band offset's sign apart. 4 is as cheap as 3.
constexpr std::array<int, kMaxOffset + 1> kMagnitudeBits = {1, 2, 3, 4, 4, 6};

struct OffsetChoice {
  int offset = 0;
  double cost = 0;  // 0 for offset 0
};

// The mean error, rounded half away from zero.
int start_offset(SaoTally tally) {
  if (tally.count == 0) return 0;
  const int magnitude =
      std::min((2 * std::abs(tally.sum) + tally.count) / (2 * tally.count), kMaxOffset);
  return tally.sum < 0 ? -magnitude : magnitude;
}

// The cheapest offset between `start` and 0. Ties go to 0, and else to the larger magnitude.
OffsetChoice refine_offset(SaoTally tally, int start, int sign_bits, double lambda) {
  OffsetChoice best;
  double cost_to_beat = lambda * kMagnitudeBits[0];
  for (int offset = start; offset != 0; offset -= start > 0 ? 1 : -1) {
    const int bits = kMagnitudeBits[std::abs(offset)] + sign_bits;
    const double cost = tally.distortion(offset) + lambda * bits;
    if (cost < cost_to_beat) {
      best = {offset, cost};
      cost_to_beat = cost;
    }
  }
  return best;
}

// Edge offsets can only smooth: the first two raise valleys and the other two lower peaks.
int sao_rdo_edge_offset(SaoTally tally, int index, double lambda) {
  const int start = start_offset(tally);
  return refine_offset(tally, index < 2 ? std::max(start, 0) : std::min(start, 0), 0, lambda)
      .offset;
}

OffsetChoice sao_rdo_band_offset(SaoTally tally, double lambda) {
  return refine_offset(tally, start_offset(tally), 1, lambda);
}

SaoComponentParams estimate_edge_offsets(const SaoStatistics& statistics, int eo_class,
                                         double lambda) {
  SaoComponentParams sao{.type_idx = SaoType::kEdge, .eo_class = static_cast<uint8_t>(eo_class)};
  for (int i = 0; i < kSaoOffsets; ++i) {
    const int offset = sao_rdo_edge_offset(statistics.edges[eo_class][i], i, lambda);
    sao.offset_abs[i] = static_cast<uint8_t>(std::abs(offset));
  }
  return sao;
}

// Where the cheapest four bands start; the lowest on ties. The window never wraps around.
int cheapest_window(const std::array<OffsetChoice, kSaoBands>& bands) {
  int best = 0;
  double best_cost = std::numeric_limits<double>::max();
  for (int i = 0; i + kSaoOffsets <= kSaoBands; ++i) {
    const double cost = bands[i].cost + bands[i + 1].cost + bands[i + 2].cost + bands[i + 3].cost;
    if (cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

SaoComponentParams estimate_band_offsets(const SaoStatistics& statistics, double lambda) {
  std::array<OffsetChoice, kSaoBands> bands;
  for (int band = 0; band < kSaoBands; ++band) {
    bands[band] = sao_rdo_band_offset(statistics.bands[band], lambda);
  }
  SaoComponentParams sao{.type_idx = SaoType::kBand,
                         .band_position = static_cast<uint8_t>(cheapest_window(bands))};
  for (int i = 0; i < kSaoOffsets; ++i) {
    const int offset = bands[sao.band_position + i].offset;
    sao.offset_abs[i] = static_cast<uint8_t>(std::abs(offset));
    sao.offset_sign[i] = offset < 0;
  }
  return sao;
}

}  // namespace

SaoComponentParams sao_estimate_offsets(const SaoStatistics& statistics, int kind, double lambda) {
  return kind == kSaoBandKind ? estimate_band_offsets(statistics, lambda)
                              : estimate_edge_offsets(statistics, kind, lambda);
}

int sao_distortion(const SaoStatistics& statistics, const SaoComponentParams& sao) {
  if (sao.type_idx == SaoType::kOff) return 0;
  const SaoTally* tallies = sao.type_idx == SaoType::kBand ? &statistics.bands[sao.band_position]
                                                           : statistics.edges[sao.eo_class].data();
  int distortion = 0;
  for (int i = 0; i < kSaoOffsets; ++i) distortion += tallies[i].distortion(sao.offset(i));
  return distortion;
}

}  // namespace rizid
