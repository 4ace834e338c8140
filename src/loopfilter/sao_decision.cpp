#include "loopfilter/sao_decision.h"

#include <array>
#include <cstdint>
#include <span>

#include "cabac/context_index.h"
#include "cabac/sao_syntax.h"
#include "loopfilter/sao_offsets.h"
#include "loopfilter/sao_statistics.h"
#include "records/quant_tables.h"

namespace rizid {
namespace {

// Components that share one type of offset: luma alone, or Cb and Cr.
struct Channel {
  std::span<const Component> components;  // none if the slice has no SAO in them
  double lambda;
  void (*estimate_params)(CabacCoder&, const SaoCtuParams&);
  bool looks_sideways = true;  // edge classes with neighbours to the left and right are tried
};

struct SaoContext {
  std::array<Channel, 2> channels;
  const SaoCtuStatistics* ctu = nullptr;  // the statistics of the CTU being decided
};

// One way to code the SAO of a CTU.
struct Candidate {
  SaoCtuParams sao;
  CabacCoder estimator;  // after the candidate's syntax
};

// The CTUs whose parameters may be merged; null where none may.
struct MergeSources {
  const SaoCtuParams* left;
  const SaoCtuParams* above;
};

// With CTUs of 16, FFmpeg 5.1 differs from the standard at the right-hand corners of a chroma CTB,
// as if the next CTB were not fully deblocked yet. Only offsets that look sideways are affected.
bool chroma_may_look_sideways(const FrameContext& frame) {
  return frame.params.ctu_size() > 16 || frame.slice.flags.deblocking_disabled;
}

SaoContext sao_begin_ctu_row(const FrameContext& frame, int row) {
  const SliceState& slice = frame.slice;
  const int qp = frame.ctu(0, row).cus[{0, 0}].qp;
  const Channel luma = {std::span(kComponents).first(slice.flags.sao_luma ? 1 : 0),
                        slice.lambda_factor * lambda_table[qp], estimate_sao_luma_params};
  const Channel chroma = {std::span(kChromaComponents).first(slice.flags.sao_chroma ? 2 : 0),
                          slice.lambda_factor * lambda_table[chroma_qp_table[qp]],
                          estimate_sao_chroma_params, chroma_may_look_sideways(frame)};
  return {{luma, chroma}};
}

int channel_distortion(const SaoContext& context, const Channel& channel, const SaoCtuParams& sao) {
  int distortion = 0;
  for (const Component component : channel.components) {
    distortion += sao_distortion((*context.ctu)[component], sao.components[component]);
  }
  return distortion;
}

// Extends `start` by the cheapest offsets for `channel`. Ties go to off, then to the earlier kind.
Candidate sao_decide_channel(const SaoContext& context, const Channel& channel,
                             const Candidate& start) {
  const auto code = [&](Candidate& candidate) {
    channel.estimate_params(candidate.estimator, candidate.sao);
    const int bits = candidate.estimator.whole_bits() - start.estimator.whole_bits();
    return channel.lambda * bits + channel_distortion(context, channel, candidate.sao);
  };

  Candidate best = start;
  double best_cost = code(best);
  for (int kind = 0; kind <= kSaoBandKind; ++kind) {
    if (!channel.looks_sideways && kind != kSaoBandKind && kSaoNeighbours[kind].x != 0) continue;
    Candidate trial = start;
    for (const Component component : channel.components) {
      trial.sao.components[component] =
          sao_estimate_offsets((*context.ctu)[component], kind, channel.lambda);
    }
    if (const double cost = code(trial); cost < best_cost) {
      best = trial;
      best_cost = cost;
    }
  }
  return best;
}

// `sao` with its merge flags coded.
Candidate start_candidate(const SaoCtuParams& sao, const CabacCoder& estimator,
                          MergeSources sources) {
  Candidate candidate = {sao, estimator};
  if (sources.left) estimate_sao_merge_flag(candidate.estimator, sao.merge_left);
  if (sources.above && !sao.merge_left) estimate_sao_merge_flag(candidate.estimator, sao.merge_up);
  return candidate;
}

// Ties go to new parameters, then to the left CTU's.
Candidate sao_decide_ctu(const SaoContext& context, const CabacCoder& estimator,
                         MergeSources sources) {
  // In bits, since luma and chroma have different lambdas.
  const auto cost_of = [&](const Candidate& candidate) {
    double cost = candidate.estimator.whole_bits() - estimator.whole_bits();
    for (const Channel& channel : context.channels) {
      cost += channel_distortion(context, channel, candidate.sao) / channel.lambda;
    }
    return cost;
  };

  Candidate best = start_candidate({}, estimator, sources);
  for (const Channel& channel : context.channels) {
    if (!channel.components.empty()) best = sao_decide_channel(context, channel, best);
  }
  const auto try_merge = [&](const SaoCtuParams& merged) {
    const Candidate trial = start_candidate(merged, estimator, sources);
    if (cost_of(trial) < cost_of(best)) best = trial;
  };
  if (sources.left) try_merge({.merge_left = true, .components = sources.left->components});
  if (sources.above) try_merge({.merge_up = true, .components = sources.above->components});
  return best;
}

}  // namespace

void sao_collect_ctu_row_stats(const FrameContext& frame, int row,
                               std::span<SaoCtuStatistics> statistics) {
  const SaoContext context = sao_begin_ctu_row(frame, row);
  for (int col = 0; col < frame.params.ctu_cols(); ++col) {
    for (const Channel& channel : context.channels) {
      for (const Component component : channel.components) {
        statistics[col][component] = sao_collect_stats(frame, component, col, row);
      }
    }
  }
}

void sao_decide_ctu_row(FrameContext& frame, std::span<const SaoCtuStatistics> statistics,
                        CabacCoder& row_estimator, CabacCoder& handed_over, int row,
                        int handover_col) {
  SaoContext context = sao_begin_ctu_row(frame, row);
  const bool merge_up_allowed = !frame.params.starts_slice(row);

  // Rates are differences of whole bits, which an earlier fraction must not sway.
  CabacCoder estimator = handed_over;
  estimator.bits_q15 = 0;

  for (int col = 0; col < frame.params.ctu_cols(); ++col) {
    context.ctu = &statistics[col];
    const MergeSources sources = {col > 0 ? &frame.ctu(col - 1, row).sao : nullptr,
                                  merge_up_allowed ? &frame.ctu(col, row - 1).sao : nullptr};
    const Candidate best = sao_decide_ctu(context, estimator, sources);
    frame.ctu(col, row).sao = best.sao;
    estimator = best.estimator;
    if (col == handover_col) handed_over.contexts = estimator.contexts;
  }
  for (const int index : {kCtxSaoMergeFlag, kCtxSaoTypeIdx}) {
    row_estimator.contexts[index] = estimator.contexts[index];
  }
}

}  // namespace rizid
