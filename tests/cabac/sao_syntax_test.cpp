/*
 * Checks the bins that encode_sao() writes against strings spelled out by hand, and the cost that
 * the estimators count against the number of those bins. expect_bins() decodes a substream in the
 * order of the string and then requires it to end there, so surplus bins fail as well.
 */
#include "cabac/sao_syntax.h"

#include <gtest/gtest.h>

#include <string_view>

#include "cabac/context_index.h"
#include "cabac/substream.h"

namespace rizid {
namespace {

// Offsets are unary and stop at 7, so 2, 0, 7, 1 become 110 0 1111111 10, the 7 without a closing
// 0. Signs follow for offsets that are not zero, here 101, and then the band position 22 as 10110.
constexpr SaoComponentParams kBand{SaoType::kBand, 22, 0, {2, 0, 7, 1}, {true, true, false, true}};
constexpr SaoComponentParams kEdge{SaoType::kEdge, 0, 2, {1, 0, 0, 3}};

// Digits are bypass bins; M and m a merge flag of 1 and 0, T and t the first bin of a type.
void expect_bins(const SaoCtuParams& sao, bool left_allowed, bool up_allowed,
                 std::string_view bins) {
  SCOPED_TRACE(bins);
  Substream stream;
  const CabacContexts contexts = stream.coder.contexts;
  encode_sao(stream.coder, sao, {.sao_luma = true, .sao_chroma = true}, left_allowed, up_allowed);
  ArithmeticDecoder decoder(unescape(stream.finish()), contexts);
  for (const char bin : bins) {
    if (bin == 'M' || bin == 'm') {
      EXPECT_EQ(decoder.decision(kCtxSaoMergeFlag), bin == 'M');
    } else if (bin == 'T' || bin == 't') {
      EXPECT_EQ(decoder.decision(kCtxSaoTypeIdx), bin == 'T');
    } else if (bin != ' ') {
      EXPECT_EQ(decoder.bypass() != 0, bin == '1');
    }
  }
  EXPECT_TRUE(decoder.ends_here());
}

TEST(SaoSyntax, WritesTheStandardsBins) {
  expect_bins({true, false, {kBand}}, true, true, "M");
  expect_bins({false, true, {kBand}}, true, true, "m M");
  expect_bins({false, true, {kBand}}, false, true, "M");
  expect_bins({.components = {kEdge}}, true, true, "m m T1 10 0 0 1110 10 t");
  expect_bins({.components = {kBand, kEdge, kEdge}}, false, false,
              "T0 110 0 1111111 10 101 10110  T1 10 0 0 1110 10  10 0 0 1110");
  expect_bins({.components = {{{}, kBand, kBand}}}, true, false,
              "m t  T0 110 0 1111111 10 101 10110  110 0 1111111 10 101 10110");
}

TEST(SaoSyntax, EstimatesCountTheSameBins) {
  const SaoCtuParams sao{.components = {kBand, kEdge, kEdge}};
  CabacCoder estimator;
  estimator.contexts.fill(context_state(62, true));
  const uint32_t likely_bin = kBinCostQ15[62][0];
  estimate_sao_merge_flag(estimator, true);
  estimate_sao_luma_params(estimator, sao);
  // The merge flag and the first type bin use contexts. The bypass bins are 1 for the type, 13 for
  // the offsets, 3 for signs and 5 for the position.
  EXPECT_EQ(estimator.bits_q15, 2 * likely_bin + 22 * kOneBitQ15);
  estimate_sao_chroma_params(estimator, sao);
  // Cb adds 1 type bin, 8 for offsets and 2 for the class; Cr takes over type and class and adds
  // only 8.
  EXPECT_EQ(estimator.bits_q15, 3 * likely_bin + (22 + 19) * kOneBitQ15);
}

}  // namespace
}  // namespace rizid
