// What the encoder chose to do, so that a test can make sure it reached the code it is aimed at.
#pragma once

#include <bitset>
#include <set>
#include <string_view>

#include "records/frame_context.h"

namespace rizid::test {

using Feature = std::string_view;

// Of pictures.
inline constexpr Feature kLaterIdr = "an IDR picture after the first";
// Noted for the NAL unit type kRaslR alone.
inline constexpr Feature kRasl = "a leading picture of an open GOP";
inline constexpr Feature kReferenceB = "a B picture that is a reference";
inline constexpr Feature kSeveralSlices = "several slices";
inline constexpr Feature kLaterSpsRps = "a reference picture set of the SPS other than its first";
inline constexpr Feature kPredictedRps = "a predicted reference picture set";
// CUs without a residual do not count, whatever their QP.
inline constexpr Feature kQpChange = "residuals at two QPs in a picture";
// Never noted without kQpChange, which needs the same two QPs.
inline constexpr Feature kSilentRow = "a row without residual after a change of QP";
inline constexpr Feature kSaoBand = "a band offset";
inline constexpr Feature kSaoEdge = "an edge offset";
// Needs a component whose offset type is not off.
inline constexpr Feature kSaoMerge = "merged offsets";

// Of CUs.
inline constexpr Feature kSkip = "a skipped CU";
inline constexpr Feature kMerge = "a merged PU in a CU that is not skipped";
inline constexpr Feature kBiPrediction = "searched bi-prediction";
inline constexpr Feature kIntraInP = "an intra CU in a P picture";
inline constexpr Feature kIntraInB = "an intra CU in a B picture";
// Must be the first residual in its CTU row, at a QP other than the slice's.
inline constexpr Feature kChromaOnlyNxN = "a new QP sent by a large NxN CU for chroma alone";
// Either component is enough; the two are not combined into a length.
inline constexpr Feature kFarVector = "a vector of 256 samples or more";
inline constexpr Feature kPastLeft = "prediction from left of the picture";
inline constexpr Feature kPastRight = "prediction from right of the picture";
inline constexpr Feature kPastTop = "prediction from above the picture";
inline constexpr Feature kPastBottom = "prediction from below the picture";
// Implies kPastRight or kPastBottom.
inline constexpr Feature kFarOutside = "prediction from 64 samples past the right or lower edge";

// Accumulates over pictures until its owner replaces it. In the bitsets a set bit means that the
// value occurred at least once, not how often.
struct Statistics {
  // Compared by text, so two features must not share their wording.
  std::set<Feature> features;
  // Bit 0 is 8, bit 3 is 64.
  std::bitset<4> cu_sizes;  // 8 to 64
  // Indexed by the value of PartMode, for intra and inter CUs alike.
  std::bitset<8> part_modes;
  std::bitset<4> intra_tu_sizes;  // 4 to 32, of luma TUs with a residual
  std::bitset<4> inter_tu_sizes;
  std::bitset<kIntraModeCount> luma_modes;
  // Indexed by the coded intra_chroma_pred_mode, not by the direction that results from it.
  std::bitset<5> chroma_modes;
  std::bitset<kMaxNumMergeCand> merge_indices;
  // Bit 4 * y + x for quarter-sample phases x and y, so bit 0 stands for whole-sample vectors.
  std::bitset<16> luma_phases;
};

// Adds a picture that has just been coded.
void gather_statistics(Statistics& statistics, const FrameContext& frame);

}  // namespace rizid::test
