/*
 * Checks how the encoder's setters and numbered parameters treat good and bad values, and what
 * Open makes of them. A setter's return value tells whether it took the value, and the stored
 * configuration or a getter shows the effect. Some values are taken but then limited or left
 * without effect, so the tests look at both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interface/recording_host.h"

namespace rizid {
namespace {

// The size passed on is that of T, so the type of the argument matters: an int16_t is refused
// where an int is taken.
template <class T>
int32_t set(IMPEGVideoEncoder& encoder, uint32_t id, T value) {
  return encoder.SetParameter(id, &value, sizeof value);
}

uint32_t thread_count(IMPEGVideoEncoder& encoder) {
  uint32_t count = 0;
  encoder.GetThreadCount(&count);
  return count;
}

TEST(Settings, RefusedValuesChangeNothing) {
  RIZIDVideoEncoder encoder;
  for (const float rate : {0.0f, -25.0f, NAN, INFINITY}) encoder.SetFrameRate(rate);
  EXPECT_EQ(encoder.core().config.frame_rate, 29.97f);

  // Starts as "x" so that an empty result proves the getter wrote to it.
  char pattern[kGopPatternCapacity] = "x";
  encoder.GetGopPattern(pattern);
  EXPECT_STREQ(pattern, "");
  const std::string longest(399, 'I');
  EXPECT_EQ(encoder.SetGopPattern(longest.c_str()), 1);
  // 399 letters are the most that fit; a longer pattern or null leaves the last good one in place.
  EXPECT_EQ(encoder.SetGopPattern((longest + 'P').c_str()), 0);
  EXPECT_EQ(encoder.SetGopPattern(nullptr), 0);
  encoder.GetGopPattern(pattern);
  EXPECT_EQ(pattern, longest);

  // Accepted, but limited to 32. The refused calls that follow must leave that number alone.
  EXPECT_EQ(encoder.SetThreadCount(40), 1);
  EXPECT_EQ(encoder.SetThreadCount(-1), 0);
  EXPECT_EQ(encoder.SetThreadCountForMemory(1, 64, 64, 1, 0, nullptr), kResultNotImplemented);
  EXPECT_EQ(encoder.SetThreadCountForMemory(1, 64, 0, 0, 0, nullptr), kResultFail);
  EXPECT_EQ(thread_count(encoder), 32u);
}

TEST(Settings, ParametersAreListedCheckedAndApplied) {
  RIZIDVideoEncoder encoder;
  int supported = 0, settable = 0;
  // Both calls return 0 or 1, so the sums count the parameters. One of them can be read but not
  // set.
  for (uint32_t id = 0; id < 0x50000; ++id) {
    supported += encoder.IsParameterSupported(id);
    settable += encoder.IsParameterSettable(id);
  }
  EXPECT_EQ(supported, 35);
  EXPECT_EQ(settable, 34);

  EXPECT_EQ(set(encoder, 0x42001, 1), 0);
  EXPECT_EQ(set(encoder, kParameterMinCuSize, int16_t{16}), 0);
  EXPECT_EQ(encoder.SetParameter(kParameterAmp, nullptr, 1), 0);
  // The results are base 2 logarithms, and each step starts from the one before. A size that does
  // not fit the others is accepted without effect: with a smallest CU of 32, a CTU size of 16
  // leaves the CTU at 64, while 32 brings it to 5.
  const struct {
    ParameterId id;
    int32_t size;
    BlockSizes result;
  } steps[] = {
      {kParameterMinCuSize, 12, {6, 3, 2, 5}}, {kParameterMinCuSize, 32, {6, 5, 2, 5}},
      {kParameterCtuSize, 16, {6, 5, 2, 5}},   {kParameterCtuSize, 32, {5, 5, 2, 5}},
      {kParameterMinCuSize, 64, {5, 5, 2, 5}}, {kParameterMaxTuSize, 64, {5, 5, 2, 5}},
      {kParameterMaxTuSize, 16, {5, 5, 2, 4}}, {kParameterMinTuSize, 32, {5, 5, 2, 4}},
      {kParameterMinTuSize, 8, {5, 5, 3, 4}},  {kParameterMaxTuSize, 4, {5, 5, 3, 4}},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(set(encoder, step.id, step.size), 1);
    EXPECT_EQ(encoder.core().config.sizes, step.result) << &step - steps;
  }
}

TEST(Settings, TheVideoSignalTypeWinsButSharesItsColours) {
  RecordingHost host;
  set(host.encoder, kParameterVideoSignalType, VideoSignalTypeParameter{1, 1, 2, 7, 0, 9, 9, 9});
  set(host.encoder, kParameterColourDescription, ColourDescriptionParameter{1, 1, 1, 6, 5});
  host.open();
  const VideoSignalType& signal = host.encoder.core().pipeline->params->sps.vui.video_signal;
  EXPECT_EQ(signal.video_format, 2);
  EXPECT_TRUE(signal.video_full_range_flag && signal.colour_description_present_flag);
  // The 6 comes from the colour description set last, in place of the 9 given with the signal
  // type, while the format 2 stays. The 7 given for the range flag just counts as true.
  EXPECT_EQ(signal.transfer_characteristics, 6);
}

TEST(Settings, OpenChangesNothingButTheThreadCount) {
  RecordingHost host("IP", 8);
  set(host.encoder, kParameterCtuSize, 8);
  host.encoder.SetProfileLevelTier(pack_level_and_tier(kLevelAuto, false));
  host.open();
  const EncoderConfig& settings = host.encoder.core().config;
  // The largest TU stays at 32 here although the CTU is 8. What Open derives from the settings is
  // not written back, so a later change starts from what the user chose.
  EXPECT_EQ(settings.sizes, (BlockSizes{3, 3, 2, 5}));
  EXPECT_EQ(settings.level_idc, kDeriveLevel);
  EXPECT_EQ(host.encoder.SetThreadCount(1), 0);
  EXPECT_EQ(host.encoder.SetThreadCountForMemory(9999, 64, 64, 0, 0, nullptr), kResultFail);
  EXPECT_EQ(thread_count(host.encoder), 4u);
  host.open();
  // Open does write back the thread count, and each Open starts from the last result: 8 became 4,
  // and 4 becomes 3.
  EXPECT_EQ(thread_count(host.encoder), 3u);

  host.encoder.Close();
  int32_t estimate = 0;
  EXPECT_EQ(host.encoder.SetThreadCountForMemory(100, 1920, 1080, 0, 0, &estimate),
            kResultNothingFits);
  // Even when nothing fits, the estimate is filled in and the count drops to one thread.
  EXPECT_EQ(estimate, 273);
  EXPECT_EQ(thread_count(host.encoder), 1u);
}

}  // namespace
}  // namespace rizid
