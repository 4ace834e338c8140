// Memory and threads run out. A program of its own, since it replaces the allocation functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include "interface/failing_allocator.h"
#include "interface/recording_host.h"

namespace rizid {
namespace {

TEST(Exhaustion, OpenSurvivesTheFailureOfEachOfItsAllocations) {
  RecordingHost host("IBP");
  host.encoder.SetBitrate(100'000);
  int thrown = 0;
  for (int nth = 1;; ++nth) {
    host.encoder.Close();
    host.encoder.SetThreadCount(2);
    const char* text = nullptr;
    fail_allocation(nth);
    try {
      host.encoder.Open(0);
    } catch (const char* failure) {
      text = failure;
    }
    if (!allocation_has_failed()) break;
    if (!text) continue;  // the profiling settings then count as absent
    ++thrown;
    EXPECT_THAT(text, testing::StartsWith("Could not allocate memory: "));
    EXPECT_EQ(host.submit(), kResultFail);
  }
  EXPECT_GT(thrown, 50);
  host.encode(3);
  EXPECT_EQ(host.order(), "0 2 1 ");
}

TEST(Exhaustion, ABufferThatCannotGrowEndsTheStreamButHangsNothing) {
  const Bytes picture(128 * 128 * 3 / 2, 128);
  for (const bool wavefront : {true, false}) {
    for (int nth = 1; nth <= 4; ++nth) {
      RIZIDVideoEncoder encoder;  // no callback, which would allocate too
      encoder.SetPictureSize(128, 128);
      encoder.SetWpp(wavefront);
      encoder.SetThreadCount(4);
      ASSERT_EQ(encoder.Open(0), kResultOk);
      fail_allocation(nth);  // at constant QP the output buffers start empty
      int accepted = 0;
      while (accepted < 100 && encoder.EncodeFrame(picture.data(), 0, 0, 0, 0, 0) == kResultOk) {
        ++accepted;
      }
      encoder.Flush();
      ASSERT_TRUE(allocation_has_failed());
      EXPECT_LT(accepted, 100);
      EXPECT_LT(encoder.GetFramesDelivered(nullptr), accepted);

      ASSERT_EQ(encoder.Open(0), kResultOk);
      encoder.EncodeFrame(picture.data(), 0, 0, 0, 0, 0);
      encoder.Flush();
      EXPECT_EQ(encoder.GetFramesDelivered(nullptr), 1);
    }
  }
}

TEST(Exhaustion, OpenFailsWhenAThreadCannotStart) {
  RecordingHost host("IP", 8);
  pthread_attr_t usual, impossible;
  pthread_getattr_default_np(&usual);
  pthread_attr_init(&impossible);
  pthread_attr_setstacksize(&impossible, size_t{1} << 60);
  ASSERT_EQ(pthread_setattr_default_np(&impossible), 0);
  EXPECT_EQ(host.encoder.Open(0), kResultFail);
  pthread_setattr_default_np(&usual);
  pthread_attr_destroy(&impossible);
  pthread_attr_destroy(&usual);

  EXPECT_EQ(host.encoder.core().config.thread_count, 8);
  host.encode(2);
  EXPECT_EQ(host.order(), "0 1 ");
}

}  // namespace
}  // namespace rizid
