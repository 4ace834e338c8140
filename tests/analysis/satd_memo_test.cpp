#include "analysis/satd_memo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace rizid::test {
namespace {

// A source picture and a reference one of noise; a motion's prediction of a block is the reference
// at the block moved by its first vector, in full samples.
class MemoFixture {
 public:
  static constexpr int kSize = 256;
  static constexpr Position kCtu = {64, 128};

  MemoFixture() : source_(kSize * kSize), reference_(kSize * kSize) {
    std::minstd_rand random(7);
    for (uint8_t& sample : source_) sample = static_cast<uint8_t>(random() >> 8);
    for (uint8_t& sample : reference_) sample = static_cast<uint8_t>(random() >> 8);
    memo.start_ctu(kCtu);
  }

  ConstPlane source(const Rect& block) const {
    return ConstPlane{source_.data(), kSize}.at(block.x, block.y);
  }
  ConstPlane prediction(const Rect& block, Mv mv) const {
    return ConstPlane{reference_.data(), kSize}.at(block.x + mv.x, block.y + mv.y);
  }
  uint32_t expected(const Rect& block, Mv mv) const {
    return satd_wxh(source(block), prediction(block, mv), block.width, block.height);
  }

  // The memo's answer, and whether it had to predict.
  std::pair<uint32_t, bool> measure(const Rect& block, const Motion& motion) {
    bool predicted = false;
    const uint32_t satd = memo.satd(source(block), block, motion, [&] {
      predicted = true;
      return prediction(block, motion.mv[motion.first_list()]);
    });
    return {satd, predicted};
  }

  SatdMemo memo;

 private:
  std::vector<uint8_t> source_, reference_;
};

Rect in_ctu(int x, int y, int w, int h) {
  return {MemoFixture::kCtu.x + x, MemoFixture::kCtu.y + y, w, h};
}

TEST(SatdMemo, PredictsOnlyWhatNoEarlierBlockCovered) {
  MemoFixture fixture;
  const Motion motion = Motion::uni(0, {3, -5});
  struct Case {
    Rect block;
    bool predicts;
  };
  const Case cases[] = {
      {in_ctu(16, 16, 16, 16), true},   // new
      {in_ctu(16, 16, 16, 8), false},   // inside the first
      {in_ctu(24, 24, 8, 8), false},    // inside the first
      {in_ctu(0, 0, 32, 32), true},     // partly new
      {in_ctu(8, 8, 24, 24), false},    // inside the last
      {in_ctu(0, 0, 64, 64), true},     // partly new
      {in_ctu(32, 48, 32, 16), false},  // inside the last
      {in_ctu(16, 20, 16, 12), true},   // not whole cells: measured as it is
      {in_ctu(4, 8, 8, 8), true},       // off the cells
  };
  for (const auto& [block, predicts] : cases) {
    SCOPED_TRACE(testing::Message()
                 << block.x << "," << block.y << " " << block.width << "x" << block.height);
    const auto [satd, predicted] = fixture.measure(block, motion);
    EXPECT_EQ(satd, fixture.expected(block, motion.mv[0]));
    EXPECT_EQ(predicted, predicts);
  }
}

TEST(SatdMemo, KeepsMotionsApartAndForgetsAtTheNextCtu) {
  MemoFixture fixture;
  const Rect block = in_ctu(32, 0, 32, 16);
  const Mv mv = {2, 1};
  const auto predicts = [&](const Motion& motion) {
    const auto [satd, predicted] = fixture.measure(block, motion);
    EXPECT_EQ(satd, fixture.expected(block, motion.mv[motion.first_list()]));
    return predicted;
  };
  // The search names a vector by its list; the candidates give the motion whole.
  EXPECT_EQ(fixture.memo.satd(fixture.source(block), block, 1, mv,
                              [&] { return fixture.prediction(block, mv); }),
            fixture.expected(block, mv));
  EXPECT_FALSE(predicts(Motion::uni(1, mv)));
  EXPECT_TRUE(predicts(Motion::uni(0, mv)));
  EXPECT_TRUE(predicts(Motion::uni(1, {mv.x, mv.y + 1})));
  EXPECT_TRUE(predicts(Motion::bi(mv, mv)));
  EXPECT_FALSE(predicts(Motion::bi(mv, mv)));

  fixture.memo.start_ctu(MemoFixture::kCtu);
  EXPECT_TRUE(predicts(Motion::uni(1, mv)));

  // The same cells of the next CTU hold other source samples.
  const Rect next = {block.x + 64, block.y, block.width, block.height};
  fixture.memo.start_ctu({MemoFixture::kCtu.x + 64, MemoFixture::kCtu.y});
  EXPECT_EQ(fixture.measure(next, Motion::uni(1, mv)).first, fixture.expected(next, mv));
}

TEST(SatdMemo, MeasuresAnewOnceFull) {
  MemoFixture fixture;
  const Rect block = in_ctu(0, 0, 8, 8);
  for (int i = 0; i < 300; ++i) {
    const Motion motion = Motion::uni(0, {i % 17, i / 17});
    EXPECT_TRUE(fixture.measure(block, motion).second) << i;
  }
  // The first motions are kept; those that came after the memo was full are not.
  EXPECT_FALSE(fixture.measure(block, Motion::uni(0, {0, 0})).second);
  const auto [satd, predicted] = fixture.measure(block, Motion::uni(0, {299 % 17, 299 / 17}));
  EXPECT_TRUE(predicted);
  EXPECT_EQ(satd, fixture.expected(block, {299 % 17, 299 / 17}));
}

}  // namespace
}  // namespace rizid::test
