/*
 * Holds the sub-sample interpolation kernels to their scalar forms: whole blocks at each phase,
 * the rounding and averaging stages, and the planes of all luma phases at once. Source blocks
 * carry just the border that the filter taps reach. A last test picks samples that drive the
 * filter sums to their extremes, where 16 bits run short.
 */
#include "kernels/interpolation.h"

#include "kernels/scalar_kernels.h"
#include "kernels/test_blocks.h"

namespace rizid::test {
namespace {

// A block with just the surroundings that `taps_x` by `taps_y` taps cover.
class Reference {
 public:
  // Eight taps need 3 samples before the block and 4 after it, so the view starts at (8 - 1) / 2 =
  // 3. One tap needs no border at all.
  Reference(int w, int h, int taps_x, int taps_y, Pattern pattern)
      : block_(w + taps_x - 1, h + taps_y - 1, pattern),
        view_(block_.view().at((taps_x - 1) / 2, (taps_y - 1) / 2)) {}

  Plane view() const { return view_; }

 private:
  // Must stay before view_: members are initialized in this order, and the view points into the
  // block.
  Block<uint8_t> block_;
  Plane view_;
};

using BlockKernel = void (*)(Plane16, ConstPlane, int fx, int fy, int w, int h);

void check_all_phases(BlockKernel kernel, BlockKernel scalar_form, int taps, int phases, int w,
                      int h) {
  for (Pattern pattern : {Pattern::kRandom, Pattern::kRandomExtremes, Pattern::kHighest}) {
    for (int fy = 0; fy < phases; ++fy) {
      for (int fx = 0; fx < phases; ++fx) {
        // Phase 0 copies in its direction, so the source gets no border there and a kernel that
        // filters anyway would read outside it.
        const Reference src(w, h, fx ? taps : 1, fy ? taps : 1, pattern);
        ASSERT_TRUE(writes_the_same<int16_t>(w, h, kernel, scalar_form, src.view(), fx, fy, w, h))
            << ", phase (" << fx << ", " << fy << "), " << pattern;
      }
    }
  }
}

TEST(Interpolation, BlocksMatchScalarForms) {
  for (int w : kLumaSizes) {
    for (int h : {0, 4, 8, 12, 64}) {
      // Luma has quarter-sample phases and 8 taps, chroma eighth-sample phases and 4 taps at half
      // the width and height.
      check_all_phases(interp_luma_block, scalar::interp_luma_block, 8, 4, w, h);
      check_all_phases(interp_chroma_block, scalar::interp_chroma_block, 4, 8, w / 2, h / 2);
    }
  }
}

TEST(Interpolation, OutputStagesMatchScalarForms) {
  for (int w : {2, 4, 6, 8, 12, 16, 24, 32, 48, 64}) {
    for (int h : {0, 1, 2, 7, 16}) {
      for (Pattern pattern : kPatterns) {
        SCOPED_TRACE(pattern);
        Block<int16_t> a(w, h, pattern), b(w, h, Pattern::kRandom);
        EXPECT_TRUE(
            writes_the_same(w, h, interp_round_16_to_8, scalar::interp_round, a.view(), w, h));
        EXPECT_TRUE(writes_the_same(w, h, interp_bi_average_16_to_8, scalar::interp_bi_average_16,
                                    a.view(), b.view(), w, h));
        Block<uint8_t> c(w, h, pattern), d(w, h, Pattern::kRandom);
        EXPECT_TRUE(writes_the_same(w, h, interp_bi_average_8, scalar::interp_bi_average_8,
                                    c.view(), d.view(), w, h));
      }
    }
  }
}

// One pair of outputs for each of the fractions 1 to 3, kept as arrays because the kernels write
// all three in one call.
template <class T>
struct PhaseOutputs {
  PhaseOutputs(int w, int h) : phases{{{w, h}, {w, h}, {w, h}}} {}

  std::array<PlaneView<T>, 3> actual() {
    return {phases[0].actual(), phases[1].actual(), phases[2].actual()};
  }
  std::array<PlaneView<T>, 3> expected() {
    return {phases[0].expected(), phases[1].expected(), phases[2].expected()};
  }
  void check(const char* name) const {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(phases[i].match()) << name << ", fraction " << i + 1;
  }

  std::array<Outputs<T>, 3> phases;
};

// Builds the 15 phase planes of a block both ways.
void check_phase_planes(ConstPlane src, int w, int h) {
  PhaseOutputs<int16_t> first_pass(w, h + 7);
  PhaseOutputs<uint8_t> rounded(w, h + 7), vertical(w, h);
  interp_luma_h_all_phases(first_pass.actual(), rounded.actual(), src.at(0, -3), w, h + 7);
  scalar::interp_luma_h_all_phases(first_pass.expected(), rounded.expected(), src.at(0, -3), w,
                                   h + 7);
  first_pass.check("first pass");
  rounded.check("horizontal");

  interp_luma_v_8_to_8_all_phases(vertical.actual(), src, w, h);
  scalar::interp_luma_v_all_phases(vertical.expected(), src, w, h);
  vertical.check("vertical");

  // Both forms start from the scalar first pass, so a fault there is not reported again here. The
  // step of 3 rows skips those above the block.
  for (ConstPlane16 rows : first_pass.expected()) {
    interp_luma_v_16_to_8_all_phases(vertical.actual(), rows.at(0, 3), w, h);
    scalar::interp_luma_v_all_phases(vertical.expected(), rows.at(0, 3), w, h);
    vertical.check("second pass");
  }
}

TEST(Interpolation, PhasePlanesMatchScalarForms) {
  for (int w : {8, 16, 24, 200}) {
    for (int h : {1, 2, 37}) {
      for (Pattern pattern : kPatterns) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << pattern);
        check_phase_planes(Reference(w, h, 8, 8, pattern).view(), w, h);
      }
    }
  }
}

TEST(Interpolation, SamplesThatFollowTheSignsOfTheTapsDoNotWrapAround) {
  for (const bool highest : {true, false}) {
    const Reference src(8, 4, 8, 8, Pattern::kRandom);
    // These 64 samples are the ones behind the output at (0, 0).
    scalar::generate(src.view().at(-3, -3), 8, 8, [=](int x, int y) {
      return (scalar::kLumaFilter[2][x] * scalar::kLumaFilter[2][y] > 0) == highest ? 255 : 0;
    });
    Outputs<int16_t> block(8, 4);
    interp_luma_block(block.actual(), src.view(), 2, 2, 8, 4);
    // The positive half-sample taps add up to 88, the negative ones to -24. With 255 wherever the
    // product of two taps is positive, the sum is (88 * 88 + 24 * 24) * 255 = 2121600, and divided
    // by 64 that is 33150, too large for 16 bits, so it must stop at 32767. The opposite choice
    // gives -2 * 88 * 24 * 255 / 64 = -16830, which fits.
    EXPECT_EQ(block.actual()(0, 0), highest ? 32767 : -16830);
    check_phase_planes(src.view(), 8, 4);
  }
}

}  // namespace
}  // namespace rizid::test
