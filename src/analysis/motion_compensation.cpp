/*
 * Turns motion into predicted samples, once for the final prediction of a PU and once for the
 * quicker rating of candidates. Both paths first limit the position a vector points at. The final
 * one keeps 16-bit precision until two lists are averaged, while the rating averages finished
 * 8-bit predictions. The buffers in the context are shared, so a call may overwrite what an
 * earlier one left there.
 */
#include "analysis/motion_compensation.h"

#include <algorithm>

#include "kernels/block_copy.h"
#include "kernels/distortion.h"
#include "kernels/interpolation.h"

namespace rizid {
namespace {

// Inherited motion can point anywhere. Far outside the picture the samples only repeat its edge,
// so a block is moved to where that is so already and the padded planes still reach.
ReferencePosition clipped_position(const InterAnalysisContext& context, const Rect& block, Mv mv) {
  const StorablePicture& picture = *context.frame->picture;
  const int ctu_size = context.frame->params.ctu_size();
  ReferencePosition at = ReferencePosition::of(block, mv);
  // The upper limit leaves room for a block as large as a CTU: at width - ctu_size + reach it ends
  // exactly at width + reach. Only the whole-sample part is limited; the fraction stays.
  at.x = std::clamp(at.x, -kPhasePlaneReach, picture.width - ctu_size + kPhasePlaneReach);
  at.y = std::clamp(at.y, -kPhasePlaneReach, picture.height - ctu_size + kPhasePlaneReach);
  return at;
}

ConstPlane luma_of_list(InterAnalysisContext& context, const Rect& block, const Motion& motion,
                        int list) {
  // Each list has its own buffer, so fetching the second prediction leaves the first intact.
  return luma_reference_block(*context.frame->references[list],
                              clipped_position(context, block, motion.mv[list]), block.width,
                              block.height, context.predictions[list].view());
}

// The full-sample block of one plane that a list predicts from, and the fraction beyond it.
struct FilterInput {
  ConstPlane samples;
  int fx;
  int fy;

  bool is_full_sample() const { return (fx | fy) == 0; }
};

FilterInput filter_input(const InterAnalysisContext& context, const Rect& block,
                         const Motion& motion, int list, Component c) {
  const StorablePicture& reference = *context.frame->references[list];
  const ReferencePosition at = clipped_position(context, block, motion.mv[list]);
  // Chroma has half the resolution, so quarter luma samples become eighths, and an odd luma
  // position adds four of them. Luma 13 and 3/4 gives chroma 6 and 7/8; for negative positions the
  // shift rounds down and the fraction stays positive.
  if (c == kLuma) return {reference.phase_planes[0].at(at.x, at.y), at.fx, at.fy};
  return {reference.padded_chroma[c - kCb].at(at.x >> 1, at.y >> 1), at.fx + 4 * (at.x & 1),
          at.fy + 4 * (at.y & 1)};
}

void predict_by_filtering(InterAnalysisContext& context, Plane to, const Rect& block,
                          const Motion& motion, Component c) {
  const int width = block.width >> subsampling(c);
  const int height = block.height >> subsampling(c);
  const auto interpolate = [&](const FilterInput& input, int buffer) {
    const Plane16 intermediate = context.intermediates[buffer].view();
    const auto kernel = c == kLuma ? interp_luma_block : interp_chroma_block;
    kernel(intermediate, input.samples, input.fx, input.fy, width, height);
    return intermediate;
  };

  const FilterInput first = filter_input(context, block, motion, motion.first_list(), c);
  if (!motion.is_bi()) {
    if (first.is_full_sample()) return copy_block_wxh(to, first.samples, width, height);
    return interp_round_16_to_8(to, interpolate(first, 0), width, height);
  }
  const FilterInput second = filter_input(context, block, motion, 1, c);
  // Without fractions there is nothing to lose by averaging the bytes directly. If just one list
  // has a fraction, both go through the kernel, so that the two intermediates have the same scale.
  if (first.is_full_sample() && second.is_full_sample()) {
    return interp_bi_average_8(to, first.samples, second.samples, width, height);
  }
  // Rounding happens once, after the sum. Predictions of 10.5 and 10.2 average to 10.35 and give
  // 10; rounded separately to 11 and 10, they would give 11.
  interp_bi_average_16_to_8(to, interpolate(first, 0), interpolate(second, 1), width, height);
}

void inter_analysis_predict_luma(InterAnalysisContext& context, Plane to, const Rect& block,
                                 const Motion& motion) {
  // Two 8-bit predictions are already rounded, so they cannot stand in for the exact
  // bi-prediction; a single one can be copied.
  if (motion.is_bi()) return predict_by_filtering(context, to, block, motion, kLuma);
  copy_block_wxh(to, luma_of_list(context, block, motion, motion.first_list()), block.width,
                 block.height);
}

}  // namespace

void inter_analysis_predict_pu(InterAnalysisContext& context, const Yuv& to, const Rect& block,
                               const Motion& motion) {
  inter_analysis_predict_luma(context, to[kLuma], block, motion);
  for (const Component c : kChromaComponents)
    predict_by_filtering(context, to[c], block, motion, c);
}

uint32_t inter_analysis_candidate_distortion(InterAnalysisContext& context, ConstPlane source,
                                             const Rect& block, const Motion& motion) {
  if (context.fast_mode) {
    const ConstPlane first = luma_of_list(context, block, motion, motion.first_list());
    if (!motion.is_bi()) return sad_wxh(source, first, block.width, block.height);
    const ConstPlane second = luma_of_list(context, block, motion, 1);
    return sad_of_average(source, first, second, block.width, block.height);
  }

  return context.satd_memo.satd(source, block, motion, [&]() -> ConstPlane {
    const ConstPlane first = luma_of_list(context, block, motion, motion.first_list());
    if (!motion.is_bi()) return first;
    // This is also the buffer handed out for list 0, so the mean may be written over the first
    // prediction while it is being read.
    const Plane mean = context.predictions[0].view();
    interp_bi_average_8(mean, first, luma_of_list(context, block, motion, 1), block.width,
                        block.height);
    return mean;
  });
}

}  // namespace rizid
