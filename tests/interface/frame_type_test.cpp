#include "interface/frame_type.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

namespace rizid {
namespace {

using testing::ElementsAre;

struct Sequence {
  explicit Sequence(const char* pattern, bool adaptive = false) {
    gop.accepted_pattern = GopPattern::parse(pattern);
    decider = {.adaptive = adaptive, .longest_b_run = gop.pattern().longest_b_run()};
  }

  // 'D' stands for an IDR picture.
  std::string next(int count) {
    std::string types;
    for (int i = 0; i < count; ++i) {
      const FrameType frame =
          decide_frame_type(decider, gop, frame_rate, scores[decider.frames_submitted]);
      types += frame.idr ? 'D' : "BPI"[int(frame.type)];
    }
    return types;
  }

  std::vector<int> idr_positions(int count) {
    const std::string types = next(count);
    std::vector<int> positions;
    for (int i = 0; i < count; ++i) {
      if (types[i] == 'D') positions.push_back(i);
    }
    return positions;
  }

  GopSettings gop;
  FrameTypeDecider decider;
  float frame_rate = 29.97f;
  std::map<int64_t, int> scores;
};

TEST(GopPattern, IsCheckedAndReadCyclically) {
  for (const std::string& bad : {std::string(), std::string("PB"), std::string("IPX"),
                                 std::string("ipb"), std::string(400, 'I')}) {
    EXPECT_FALSE(GopPattern::parse(bad)) << bad;
  }
  EXPECT_EQ(GopPattern::parse("IPP")->longest_b_run(), 0);
  EXPECT_EQ(GopPattern::parse("BBIPBB")->longest_b_run(), 4);
  EXPECT_EQ(GopPattern::parse('I' + std::string(398, 'B'))->longest_b_run(), 398);
}

TEST(FrameType, FollowsThePatternAfterAFirstIdrPicture) {
  EXPECT_EQ(Sequence("IBBP").next(9), "DBBPIBBPI");
  EXPECT_EQ(Sequence("BBIPBB").next(9), "DBIPBBBBI");
  EXPECT_EQ(Sequence("").next(16), "DBBPBBPBBPBBPBBI");
}

TEST(FrameType, IdrPicturesKeepWithinTheInterval) {
  EXPECT_THAT(Sequence("").idr_positions(160), ElementsAre(0, 75, 150));

  Sequence intra("I");
  intra.gop.idr_interval_ms = 1000;
  EXPECT_THAT(intra.idr_positions(60), ElementsAre(0, 29, 58));

  Sequence endless("PI");
  endless.gop.idr_interval_ms = INT32_MAX;
  endless.frame_rate = std::numeric_limits<float>::max();
  EXPECT_EQ(endless.next(4), "DIPI");
}

TEST(FrameType, ALaterPatternStaysWithinWhatTheEncodeWasOpenedWith) {
  Sequence sequence("IBP");
  sequence.gop.accepted_pattern = GopPattern::parse("IBBBBBP");
  EXPECT_EQ(sequence.next(8), "DBPBPBPI");
  sequence.decider.intra_only = true;
  EXPECT_EQ(sequence.next(3), "III");
}

TEST(FrameType, AdaptiveModeFollowsSceneCuts) {
  Sequence cuts("IBBPBBPBBPBBPBB", true);
  cuts.scores = {{13, 9}, {14, 7}, {50, 6}, {123, 5}, {124, 3}, {200, 2}};
  EXPECT_THAT(cuts.idr_positions(400), ElementsAre(0, 14, 124, 373));

  Sequence no_pattern("", true);
  no_pattern.scores = {{4, 7}, {5, 7}};
  EXPECT_EQ(no_pattern.next(12), "DBBPDDBBPBBP");
  EXPECT_EQ(Sequence("IPB", true).next(5), "DBPBP");
}

}  // namespace
}  // namespace rizid
