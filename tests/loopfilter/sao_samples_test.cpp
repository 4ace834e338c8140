// The SAO statistics and filter against a sample-by-sample form of clause 8.7.3.
#include <algorithm>
#include <vector>

#include "loopfilter/sao_filter.h"
#include "loopfilter/sao_statistics.h"
#include "loopfilter/test_picture.h"

namespace rizid {
namespace {

// can_reach and ctu_at work on luma positions, so a chroma sample is scaled up by its plane's
// subsampling shift first: with a shift of 1, (3, 5) becomes (6, 10).
Position in_luma(Component c, int x, int y) {
  return {x * (1 << subsampling(c)), y * (1 << subsampling(c))};
}

// edgeIdx, or 0 where a neighbour is out of reach.
int edge_category(const TestPicture& test, Component c, int x, int y, int eo_class) {
  constexpr Position kNeighbours[4][2] = {
      {{-1, 0}, {1, 0}}, {{0, -1}, {0, 1}}, {{-1, -1}, {1, 1}}, {{1, -1}, {-1, 1}}};
  const ConstPlane plane = test.frame.deblocked[c];
  int index = 2;
  for (const Position step : kNeighbours[eo_class]) {
    // One missing neighbour leaves the whole sample unclassified. The test comes before the read,
    // since a step from the picture's border leads outside it.
    if (!test.can_reach(in_luma(c, x, y), in_luma(c, x + step.x, y + step.y))) return 0;
    const int difference = plane(x, y) - plane(x + step.x, y + step.y);
    // Moves the index by the sign of the difference. A sample of 10 between 12 and 10 gives 2 - 1
    // + 0 = 1, hence category 2; a valley ends at 0 and a peak at 4. Slopes and flat runs stay at
    // 2, which maps to category 0.
    index += (difference > 0) - (difference < 0);
  }
  constexpr int kCategories[] = {1, 2, 0, 3, 4};
  return kCategories[index];
}

// Calls check(test) with deblocked pictures of every layout, also at both ends of the sample range.
template <class Check>
void for_each_picture(Check check) {
  for (const PictureLayout& layout : kPictureLayouts) {
    for (unsigned seed = 0; seed < 12; ++seed) {
      TestPicture test(layout, seed);
      test.fill_with_blocks(test.frame.deblocked, seed % 4 * 85);
      // A failed ASSERT merely returns from check; this macro passes the failure on and ends the
      // loops too.
      ASSERT_NO_FATAL_FAILURE(check(test)) << "seed " << seed;
    }
  }
}

template <class Visit>
void for_each_coded_sample(TestPicture& test, Visit visit) {
  test.for_each_sample([&](Component c, int x, int y) {
    const Position at = in_luma(c, x, y);
    // With both positions equal the slice condition holds by itself, so this tests the picture
    // bounds alone and drops the rest of the buffers before a CTU is looked up.
    if (test.can_reach(at, at)) visit(test.ctu_at(at), c, x, y);
  });
}

TEST(SaoStatistics, CountEverySampleOnceInEachClass) {
  for_each_picture([](TestPicture& test) {
    // Or flat, with a few lone samples: most strips then have no edge at all, and some have one.
    if (test.random(0, 2) == 0) {
      test.for_each_sample([&](Component c, int x, int y) {
        test.frame.deblocked[c](x, y) = test.random(0, 3000) == 0 ? test.random(0, 255) : 128;
      });
    }
    // Errors of any size, or all within one of the bounds up to which their sums are grouped.
    constexpr int kLargestErrors[] = {7, 15, 31, 63, 255};
    if (const int spread = test.random(-1, 4); spread < 0) {
      test.fill_with_blocks(test.picture->source(), test.random(0, 255));
    } else {
      const int bound = kLargestErrors[spread];
      test.for_each_sample([&](Component c, int x, int y) {
        // With a bound of 7 the draw runs from -7 to 14, and 8 of its 22 values end as 7. Clipping
        // the sum below can shrink an error but never enlarge it.
        const int error = std::min(test.random(-bound, 2 * bound), bound);  // often the largest
        test.picture->source()[c](x, y) =
            TestPicture::clip_sample(test.frame.deblocked[c](x, y) + error);
      });
    }
    std::vector<std::array<SaoStatistics, 3>> expected(test.frame.ctus.size());
    for_each_coded_sample(test, [&](const CtuRecord& ctu, Component c, int x, int y) {
      // The record's distance from the start of frame.ctus is its CTU index, which the comparison
      // below splits into column and row.
      SaoStatistics& statistics = expected[&ctu - test.frame.ctus.data()][c];
      const int sample = test.frame.deblocked[c](x, y);
      const auto add_to = [&](SaoTally& tally) {
        tally = {tally.count + 1, tally.sum + test.picture->source()[c](x, y) - sample};
      };
      add_to(statistics.bands[sample >> 3]);
      for (int eo_class = 0; eo_class < 4; ++eo_class) {
        const int category = edge_category(test, c, x, y, eo_class);
        if (category != 0) add_to(statistics.edges[eo_class][category - 1]);
      }
    });

    const int cols = test.params->ctu_cols();
    for (int ctu = 0; ctu < test.params->ctu_count(); ++ctu) {
      for (const Component c : kComponents) {
        const SaoStatistics actual = sao_collect_stats(test.frame, c, ctu % cols, ctu / cols);
        ASSERT_EQ(actual.edges, expected[ctu][c].edges) << "CTU " << ctu << ", plane " << c;
        ASSERT_EQ(actual.bands, expected[ctu][c].bands) << "CTU " << ctu << ", plane " << c;
      }
    }
  });
}

SaoComponentParams random_params(TestPicture& test) {
  // The draws favour the limits: type value 2 comes three times in five, and band positions 0 and
  // 28 nine times in 45 each.
  SaoComponentParams sao{.type_idx = static_cast<SaoType>(std::min(test.random(0, 4), 2)),
                         .band_position = uint8_t(std::clamp(test.random(-8, 36), 0, 28)),
                         .eo_class = uint8_t(test.random(0, 3))};
  for (uint8_t& magnitude : sao.offset_abs) magnitude = uint8_t(test.random(0, 7));
  for (bool& sign : sao.offset_sign) sign = test.random(0, 1);
  return sao;
}

TEST(SaoFilter, MatchesTheStandard) {
  for_each_picture([](TestPicture& test) {
    for (CtuRecord& ctu : test.frame.ctus) {
      for (SaoComponentParams& sao : ctu.sao.components) sao = random_params(test);
    }
    const Yuv expected = test.picture->source();  // spare: the filter reads no source
    test.copy(expected, test.frame.deblocked);
    for_each_coded_sample(test, [&](const CtuRecord& ctu, Component c, int x, int y) {
      const SaoComponentParams& sao = ctu.sao.components[c];
      uint8_t& sample = expected[c](x, y);
      // Sample 100 lies in band 12, so a band position of 10 gives offset index 2. Edge category 0
      // becomes index -1, which the range test drops. Edges are looked up in frame.deblocked, so
      // samples already corrected in expected do not influence their neighbours.
      const int index = sao.type_idx == SaoType::kBand
                            ? (sample >> 3) - sao.band_position
                            : edge_category(test, c, x, y, sao.eo_class) - 1;
      if (sao.type_idx == SaoType::kOff || index < 0 || index > 3) return;
      sample = TestPicture::clip_sample(sample + sao.offset(index));
    });

    // Starting from the deblocked samples makes those that the filter leaves alone agree with
    // expected. The comparison covers the whole buffers, so a change outside the coded picture
    // fails as well.
    test.copy(test.frame.final_picture, test.frame.deblocked);
    for (int row = 0; row < test.params->ctu_rows(); ++row) sao_filter_ctu_row(test.frame, row);
    ASSERT_TRUE(test.same_samples(test.frame.final_picture, expected));
  });
}

}  // namespace
}  // namespace rizid
