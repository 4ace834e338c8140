/*
 * Checks the encoder from submission to delivery: coding order, reference sets, QP, calls in
 * unusual states, and the output callback. Most tests drive a RecordingHost and read its units
 * after Flush or Close, when no more deliveries come. Some also hook the picture observer of the
 * core, which sees the slice state of a picture that the bytes alone would not show. Expected
 * orders are strings of display numbers in the order of delivery.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "interface/recording_host.h"

namespace rizid {
namespace {

using testing::ElementsAre;

// Type, POC, NAL unit type and the reference picture set, its unused pictures in brackets.
std::string describe(const SliceState& slice) {
  std::string text = "BPI"[int(slice.type)] + std::to_string(slice.poc) + '/' +
                     std::to_string(int(slice.nal_unit_type));
  for (int i = 0; i < slice.rps.set.num_delta_pocs(); ++i) {
    const std::string poc = std::to_string(slice.poc + slice.rps.set.delta_poc[i]);
    text += slice.rps.set.used_by_curr_pic[i] ? ':' + poc : '(' + poc + ')';
  }
  return text;
}

struct OrderCase {
  const char* pattern;
  bool b_pyramid;
  int idr_interval_ms;
  int pictures;
  const char* order;
  const char* slices;
};

void check_order(const OrderCase& c, int threads, bool wavefront) {
  SCOPED_TRACE(testing::Message() << c.pattern << ", threads " << threads << ", " << wavefront);
  // The lock and the map are declared before the host, so they outlive the encoder whose observer
  // uses them. The lock is needed because pictures may be coded on several threads at once; the
  // map then sorts them by coding number, whichever came first.
  std::mutex lock;
  std::map<int, std::string> by_coding_number;
  RecordingHost host(c.pattern, threads);
  host.encoder.SetWpp(wavefront);
  host.encoder.SetBPyramid(c.b_pyramid);
  host.encoder.SetIdrInterval(c.idr_interval_ms);
  host.encoder.core().picture_observer = [&](FrameContext& context) {
    const std::lock_guard guard(lock);
    by_coding_number[context.frame->coding_number] = describe(context.slice);
  };
  host.encode(c.pictures);

  std::string slices;
  for (const auto& entry : by_coding_number) slices += entry.second + ' ';
  EXPECT_EQ(slices, c.slices);
  EXPECT_EQ(host.order(), c.order);
  for (size_t i = 0; i < host.units.size(); ++i) {
    // Units are indexed by coding number here, so this also checks that delivery follows coding
    // order.
    EXPECT_EQ(host.units[i].intra, by_coding_number[int(i)][0] == 'I');
    // An intra unit has VPS, SPS, PPS and one slice, the others have just the slice.
    EXPECT_EQ(host.units[i].nal_types().size(), host.units[i].intra ? 4u : 1u);
  }
}

TEST(Pipeline, CodesInOrderWithTheRightReferencesAtAnyThreadCount) {
  const OrderCase cases[] = {
      // Plain, and flushed in the middle of a run.
      {"IBBPBBPBBP", false, 3000, 9, "0 3 1 2 6 4 5 8 7 ",
       "I0/20 P3/1:0 B1/1:0:3 B2/1:0:3 P6/1:3 B4/1:3:6 B5/1:3:6 P8/1:6 B7/1:6:8 "},
      // A pyramid, with more B pictures than the pool of one or two threads would hold.
      {"IBBBPBBBBP", true, 3000, 10, "0 4 2 1 3 9 7 5 6 8 ",
       "I0/20 P4/1:0 B2/1:0:4 B1/1:0:2:4 B3/1:2:4 P9/1:4 B7/1:4:9 B5/1:4:7:9 B6/1:4:7:9 B8/1:7:9 "},
      // An open GOP, then a closed one.
      {"IPBB", false, 300, 10, "0 1 4 2 3 5 7 6 8 9 ",
       "I0/20 P1/1:0 I4/21(1) B2/9:1:4 B3/9:1:4 P5/1:4 P7/1:5 B6/1:5:7 I0/19 P1/1:0 "},
      // No I picture at the start of the pattern.
      {"BPI", false, 3000, 5, "0 1 2 4 3 ", "I0/20 P1/1:0 I2/21 P4/1:2 B3/1:2:4 "},
  };
  for (const OrderCase& c : cases) {
    for (const int threads : {1, 2, 3, 5, 8, 32}) {
      for (const bool wavefront : {true, false}) check_order(c, threads, wavefront);
    }
  }
}

TEST(Pipeline, DeliversEveryPictureOfALongEncodeWithRateControl) {
  for (const int threads : {1, 4, 32}) {
    RecordingHost host("IBBBPBBBPBB", threads);
    host.encoder.SetPictureSize(130, 130);
    host.encoder.SetBPyramid(1);
    host.encoder.SetBitrate(100'000);
    host.encode(120);
    std::vector<int> seen(120);
    // Counting by user value finds both lost and repeated pictures; at() throws for a number that
    // was never submitted.
    for (const AccessUnit& unit : host.units) ++seen.at(unit.user_value);
    EXPECT_THAT(seen, testing::Each(1));
  }
}

TEST(Pipeline, SetsQpAndLambdaByPictureType) {
  RecordingHost host("IBP", 1);
  std::vector<std::pair<int, double>> seen;
  host.encoder.core().picture_observer = [&](FrameContext& context) {
    seen.emplace_back(context.slice.qp, context.slice.lambda_factor);
  };
  // Values outside 0 to 51 are clipped, so -5 gives 0 and 99 gives 51. The pictures arrive as I,
  // P, B, the coding order of IBP.
  host.encoder.SetConstantQp(-5, 26, 99);
  host.encode(3);
  // The pairs are compared exactly, so the products are formed in float and then widened.
  EXPECT_THAT(seen, ElementsAre(std::pair(0, 0.75), std::pair(26, double{2.3333333f * 0.62f}),
                                std::pair(51, double{4 * 0.78f})));
}

TEST(Pipeline, HoldsAnyRunOfBPicturesItWasOpenedWithAndBreaksLongerOnes) {
  RecordingHost host(('I' + std::string(40, 'B') + 'P').c_str(), 1);
  host.encode(45);
  // The P at display number 41 is coded second, so all 40 B pictures before it had to be held.
  EXPECT_EQ(host.units.at(1).user_value, 41u);

  host.encoder.SetGopPattern("IBP");
  host.open();
  // The encoder was opened for runs of one B picture, so the run of seven is broken up: every
  // second picture becomes a reference, and the B between is delivered after it.
  host.encoder.SetGopPattern("IBBBBBBBP");
  host.submit(9);
  host.encoder.Flush();
  EXPECT_EQ(host.order(), "0 2 1 4 3 6 5 8 7 ");
}

TEST(Lifecycle, EveryCallIsHarmlessInEveryState) {
  RecordingHost host;
  host.encoder.Flush();
  host.encoder.Close();
  EXPECT_EQ(host.submit(), kResultFail);

  host.open();
  EXPECT_EQ(host.encoder.EncodeFrame(nullptr, 0, 0, 0, 0, 0), kResultFail);
  // Pictures 4 and 5 are B pictures that still wait for picture 6 when Close comes, hence four
  // deliveries out of six.
  host.submit(6);
  host.encoder.Close();
  EXPECT_EQ(host.order(), "0 3 1 2 ");  // the held B pictures are dropped
  EXPECT_EQ(host.encoder.GetFramesDelivered(nullptr), 4);

  host.open();
  host.submit(2);
  host.encode(3);  // opens an open encoder
  host.encoder.Flush();
  // A flushed encoder takes no more pictures until it is opened again.
  EXPECT_EQ(host.submit(), kResultFail);
  EXPECT_EQ(host.order(), "0 2 1 ");
  EXPECT_THAT(host.units[0].nal_types(), ElementsAre(32, 33, 34, 20));

  host.encoder.SetPictureSize(UINT32_MAX, 64);
  EXPECT_EQ(host.encoder.Open(0), kResultFail);
  host.encoder.SetPictureSize(64, 64);
  // A failed Open leaves no encode running, even once the size is valid again.
  EXPECT_EQ(host.submit(), kResultFail);

  // Pictures are counted as delivered even without a callback.
  host.encoder.SetOutputCallback(nullptr, nullptr);
  host.encode(4);
  EXPECT_EQ(host.encoder.GetFramesDelivered(nullptr), 4);

  // This encoder is given up with pictures still under way and without Flush or Close, so its
  // release has to end the encode.
  const EncoderPtr abandoned(new RIZIDVideoEncoder);
  abandoned->SetPictureSize(64, 64);
  ASSERT_EQ(abandoned->Open(0), kResultOk);
  const Bytes picture(64 * 64 * 3 / 2);
  for (int i = 0; i < 5; ++i) abandoned->EncodeFrame(picture.data(), 0, 0, 0, 0, 0);
}

TEST(Lifecycle, SettersDoNotDisturbARunningEncode) {
  RecordingHost plain("IBP", 3);
  plain.encode(9);

  RecordingHost host("IBP", 3);
  host.open();
  host.submit(2);
  // None of these may reach the pictures still to come: the output must equal that of the plain
  // encode byte for byte. They apply once the encoder is closed, when the height of 480 is aligned
  // to 512, the next multiple of 64.
  host.encoder.SetPictureSize(640, 480);
  host.encoder.SetProfileLevelTier(pack_level_and_tier(120, false));
  host.encoder.SetInterlaced(1);
  host.encoder.SetConstantQp(1, 1, 1);
  host.encoder.SetAdaptiveGop(1);
  host.submit(7);  // of the size that GetAlignedPictureSize gives
  host.encoder.Close();
  ASSERT_EQ(host.order(), plain.order());
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(host.units[i].bytes, plain.units[i].bytes) << i;
  uint32_t height = 0;
  host.encoder.GetAlignedPictureSize(nullptr, &height);
  EXPECT_EQ(height, 512u);
}

TEST(Lifecycle, ANewAspectRatioWaitsForTheNextIdrPicture) {
  const auto sps_of = [](const AccessUnit& unit) { return unit.nal_units().at(1); };
  RecordingHost wide("I");
  wide.encoder.SetDisplayAspectRatio(2);
  wide.encode(1);

  RecordingHost host("I");
  // At the default rate of 29.97, 101 ms last 3.03 pictures, so pictures 0 and 3 are IDR pictures.
  // The ratio set after picture 0 therefore first shows in unit 3.
  host.encoder.SetIdrInterval(101);  // every third picture
  host.open();
  host.submit(1);
  host.encoder.SetDisplayAspectRatio(2);
  host.submit(4);
  host.encoder.Flush();
  EXPECT_NE(sps_of(host.units.at(0)), sps_of(wide.units.at(0)));
  for (int i : {1, 2}) EXPECT_EQ(sps_of(host.units.at(i)), sps_of(host.units[0]));
  for (int i : {3, 4}) EXPECT_EQ(sps_of(host.units.at(i)), sps_of(wide.units[0]));
}

TEST(Callback, MayCountDeliveriesAndDoesNotHoldUpCoding) {
  // The host comes last so that it is destroyed first, while the members its callbacks use still
  // exist.
  struct State {
    Progress coded;
    std::vector<int64_t> counts;
    RecordingHost host{"IPPP", 1};
  } state;
  state.host.encoder.core().picture_observer = [&](FrameContext& context) {
    state.coded.publish(context.frame->coding_number + 1);
  };
  state.host.encoder.SetOutputCallback(
      &state, [](void* context, const uint8_t*, uint32_t, uint64_t, int32_t) {
        State& seen = *static_cast<State*>(context);
        // The first delivery waits until all four pictures are coded. If the callback held up
        // coding, the single thread could never get there and the test would hang.
        seen.coded.wait_until(4);
        // A picture counts as delivered after its callback returns, so the first call sees 0.
        seen.counts.push_back(seen.host.encoder.GetFramesDelivered(nullptr));
      });
  state.host.encode(4);
  EXPECT_THAT(state.counts, ElementsAre(0, 1, 2, 3));
}

TEST(Callback, IsNotCalledOnceReplaced) {
  RecordingHost successor;
  RecordingHost host("IP", 4);
  host.open();
  host.submit(20);
  host.encoder.SetOutputCallback(&successor, RecordingHost::record);
  // Read without a lock, which relies on the old callback being finished when the setter returns.
  // The sum then shows that each of the 40 pictures went to one of the two hosts.
  const size_t before = host.units.size();
  host.submit(20);
  host.encoder.Flush();
  EXPECT_EQ(before + successor.units.size(), 40u);
}

}  // namespace
}  // namespace rizid
