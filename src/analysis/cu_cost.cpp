#include "analysis/cu_cost.h"

#include <array>

#include "cabac/ctu_syntax.h"
#include "transform/cu_residual.h"

namespace rizid {
namespace {

// At high QPs chroma is quantised more finely than luma; its error weighs more to match.
constexpr auto kChromaWeights = [] {
  std::array<double, kMaxQp + 1> weights{};
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    weights[qp] = round_to_thousandths(power_of_two_in_thirds(qp - chroma_qp_for(qp)));
  }
  return weights;
}();

}  // namespace

double score_candidate(const CtuCodingContext& coding, const CuRecord& cu, CuCandidate& candidate,
                       double limit) {
  // Until a CU of the CTU has coded cu_qp_delta, a decoder takes the predicted QP.
  const bool codes_qp = cu.estimator.analysis_flag || candidate.decision.root_cbf();
  candidate.decision.qp = static_cast<uint8_t>(codes_qp ? coding.qp : coding.previous_qp);

  const auto& error = candidate.distortion;
  const double distortion = error[kLuma] + kChromaWeights[coding.qp] * (error[kCb] + error[kCr]);
  if (distortion > limit) return distortion;

  CabacCoder& estimator = candidate.estimator;
  estimator = cu.estimator;
  estimator.analysis_flag = codes_qp;
  const bool counted = candidate.decision.intra && candidate.luma_counted;
  estimate_coding_unit(estimator, {*coding.params, *coding.slice, *cu.ctu}, cu.at,
                       candidate.decision, candidate.levels(),
                       counted ? &candidate.luma_count : nullptr);
  return distortion + (estimator.whole_bits() - cu.estimator.whole_bits()) * coding.lambda;
}

double analyze_cu_rd_cost(CtuCodingContext& coding, const CuRecord& cu, CuCandidate& candidate,
                          double limit) {
  transform_quant_cu(coding, cu.source, candidate);
  return score_candidate(coding, cu, candidate, limit);
}

}  // namespace rizid
