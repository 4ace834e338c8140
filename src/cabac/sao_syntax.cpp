/*
 * Codes the SAO parameters of a CTU through one set of templates for both BinWriter and
 * BinCounter, so an estimate passes through the same bins as the writing. The merge flags come
 * first, and one that is set ends the syntax. Otherwise luma and then chroma follow, each only if
 * its slice flag is on. The estimates cover one piece each and do not look at the slice flags,
 * which leaves that choice to the caller.
 */
#include "cabac/sao_syntax.h"

#include "cabac/bins.h"
#include "cabac/context_index.h"

namespace rizid {
namespace {

constexpr int kMaxSaoOffset = 7;

template <class Bins>
void code_sao_type_idx(Bins bins, SaoType type) {
  // Off is told from on by a context-coded bin; band (0) or edge (1) follows as a bypass bin.
  bins.decision(kCtxSaoTypeIdx, type != SaoType::kOff);
  if (type != SaoType::kOff) bins.bypass({type == SaoType::kEdge, 1});
}

template <class Bins>
void code_sao_component(Bins bins, const SaoCtuParams& sao, Component component) {
  const SaoComponentParams& params = sao.components[component];
  const bool inherits = component == kCr;  // its type and edge class, from Cb
  const SaoType type = sao.components[inherits ? kCb : component].type_idx;
  if (!inherits) code_sao_type_idx(bins, type);
  if (type == SaoType::kOff) return;

  // All four magnitudes come before the signs. The largest, 7, is seven ones with no closing zero,
  // while 2 is 110.
  for (const int offset : params.offset_abs) bins.bypass(truncated_unary(offset, kMaxSaoOffset));
  if (type == SaoType::kBand) {
    for (int i = 0; i < 4; ++i) {
      // An offset of zero has no sign. Edge offsets send none either, as the standard fixes theirs
      // by category.
      if (params.offset_abs[i] != 0) bins.bypass({params.offset_sign[i], 1});
    }
    bins.bypass({params.band_position, 5});
  } else if (!inherits) {
    bins.bypass({params.eo_class, 2});
  }
}

template <class Bins>
void code_sao_chroma_params(Bins bins, const SaoCtuParams& sao) {
  for (const Component component : kChromaComponents) code_sao_component(bins, sao, component);
}

}  // namespace

void encode_sao(CabacCoder& writer, const SaoCtuParams& sao, const SliceFlags& flags,
                bool merge_left_allowed, bool merge_up_allowed) {
  const BinWriter bins{writer};
  if (merge_left_allowed) {
    bins.decision(kCtxSaoMergeFlag, sao.merge_left);
    if (sao.merge_left) return;
  }
  if (merge_up_allowed) {
    bins.decision(kCtxSaoMergeFlag, sao.merge_up);
    if (sao.merge_up) return;
  }
  if (flags.sao_luma) code_sao_component(bins, sao, kLuma);
  if (flags.sao_chroma) code_sao_chroma_params(bins, sao);
}

void estimate_sao_merge_flag(CabacCoder& estimator, bool merge) {
  BinCounter{estimator}.decision(kCtxSaoMergeFlag, merge);
}

void estimate_sao_luma_params(CabacCoder& estimator, const SaoCtuParams& sao) {
  code_sao_component(BinCounter{estimator}, sao, kLuma);
}

void estimate_sao_chroma_params(CabacCoder& estimator, const SaoCtuParams& sao) {
  code_sao_chroma_params(BinCounter{estimator}, sao);
}

}  // namespace rizid
