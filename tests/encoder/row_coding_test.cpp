#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/picture_fixture.h"
#include "encoder/ctu_row.h"
#include "encoder/wavefront.h"

namespace rizid {
namespace {

uint8_t grain(int x, int y) { return (x * 7919u + y * y * 104729u) * 2654435761u >> 27; }

// The first context whose states differ, or -1.
int first_difference(const CabacContexts& a, const CabacContexts& b) {
  const auto differ = std::mismatch(a.begin(), a.end(), b.begin());
  return differ.first == a.end() ? -1 : static_cast<int>(differ.first - a.begin());
}

// The analysis prices every candidate from the contexts of its row's estimator. If they strayed
// from the writer's, each later decision would be priced from states that the stream never has.
TEST(RowCoding, EachRowsEstimatorEndsInItsWritersContexts) {
  struct Case {
    SliceType type;
    bool wavefront;
    int slices;
  };
  for (const auto& [type, wavefront, slices] :
       {Case{SliceType::kI, true, 1}, Case{SliceType::kP, true, 1}, Case{SliceType::kB, true, 1},
        Case{SliceType::kI, false, 2}, Case{SliceType::kP, false, 2},
        Case{SliceType::kB, false, 1}}) {
    SCOPED_TRACE(testing::Message() << "slice type " << static_cast<int>(type) << ", wavefront "
                                    << wavefront << ", " << slices << " slices");
    // Neither side is a multiple of the CTU, so the quadtree splits without flags at two edges.
    PictureFixture fixture(type, 200, 136);
    EncoderParams& params = *fixture.params;
    params.config.sao = true;
    params.config.wavefront = wavefront;
    params.slice_count = slices;
    params.slices[0] = {0, slices == 1 ? params.ctu_rows() : 1};
    params.slices[1] = {1, params.ctu_rows()};

    for (const int list : {0, 1}) fixture.paint_reference(list, landscape);
    fixture.paint_source([](int x, int y) {
      return uint8_t(landscape(x + 3, y - 2) + (x > 100 ? grain(x, y) : 0));
    });
    FrameContext& frame = *fixture.frame;
    frame.slice.qp = 27;
    frame.slice.lambda_factor = 1;

    RateControl rate_control(params);
    SliceEncoder encoder(frame, rate_control);
    slice_encoder_setup_frame(encoder);
    // The order of the row jobs, and that of the slice loop, which analyses a row ahead.
    RowWorkspace& workspace = *fixture.workspace;
    for (int row = 0; row < params.ctu_rows(); ++row) {
      if (wavefront) {
        slice_encoder_analyze_row_job(encoder, workspace, row);
        slice_encoder_finish_row_job(encoder, workspace, row);
      } else {
        if (row == 0) slice_encoder_analyze_ctu_row(encoder, workspace, 0);
        if (row + 1 < params.ctu_rows()) slice_encoder_analyze_ctu_row(encoder, workspace, row + 1);
        slice_encoder_finish_ctu_row(encoder, workspace, row);
      }
    }
    for (int row = 0; row < params.ctu_rows(); ++row) {
      EXPECT_EQ(
          first_difference(encoder.rows[row].estimator.contexts, encoder.rows[row].writer.contexts),
          -1)
          << "row " << row;
    }
  }
}

}  // namespace
}  // namespace rizid
