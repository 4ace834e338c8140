// The most threads on the fewest processors, the largest pictures, and a very long encode.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sched.h>

#include <atomic>
#include <limits>
#include <thread>

#include "support/exact_encode.h"

namespace rizid::test {
namespace {

// Null without a sanitizer, whose heap takes the place of the C library's.
const auto sanitizer_heap_bytes =
    reinterpret_cast<size_t (*)()>(dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"));

// mallinfo2 splits its count: uordblks holds the bytes in use inside the arenas, hblkhd those in
// blocks mapped one by one. Large buffers usually land in the second, so the sum is needed to see
// both kinds grow.
size_t live_heap_bytes() {
  if (sanitizer_heap_bytes) return sanitizer_heap_bytes();
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// The threads that this one starts from now on are confined with it.
void confine_to_one_processor() {
  // The mask starts empty and gets only the processor that the caller is running on now. Process
  // id 0 stands for the calling thread, so other threads that already run keep their own masks.
  cpu_set_t processors;
  CPU_ZERO(&processors);
  CPU_SET(sched_getcpu(), &processors);
  ASSERT_EQ(sched_setaffinity(0, sizeof processors, &processors), 0);
}

TEST(Abuse, AllThreadsOnOneProcessorFinish) {
  // The confinement is given to a thread of its own that ends with the test, so the thread that
  // runs the other tests keeps all its processors.
  std::thread([] {
    confine_to_one_processor();
    for (const bool wavefront : {true, false}) {
      Recorder recorder;
      expect_exact_encode(recorder, {.width = 64,
                                     .height = 128,
                                     .frames = 36,
                                     .gop = "IBBBPBBBPPPPBP",
                                     .pyramid = true,
                                     .bitrate = 200'000,
                                     .fast = true,
                                     .threads = kMaxThreadCount,
                                     .wavefront = wavefront,
                                     .sao = true,
                                     .sizes = {16, 8, 4, 16}});
    }
  }).join();
}

TEST(Abuse, TheLargePicturePresetDecodesExactly) {
  if (sanitizer_heap_bytes) GTEST_SKIP() << "too large and too slow under a sanitizer";
  Recorder recorder;
  const Settings settings{.width = 7680,
                          .height = 4320,
                          .frames = 3,
                          .content = {Pattern::kRamp, {40, 0}},
                          .gop = "IBP",
                          .fast = true,
                          .sizes = {16, 8, 4, 16}};
  // Bit 0 would be set by an 8x8 CU and bit 3 by a 64x64 one.
  const std::bitset<4> cu_sizes = expect_exact_encode(recorder, settings).statistics.cu_sizes;
  EXPECT_TRUE(cu_sizes[3] && !cu_sizes[0]) << "the preset's CUs are 16 to 64, whatever is set";
}

TEST(Abuse, MemoryStaysFlatOverALongEncode) {
  constexpr int kWarmUp = 500;
  // The heap may grow by 3 * 10'000 = 30'000 bytes over these pictures, while one 4-byte int kept
  // for each would take 40'000.
  constexpr int kMeasured = 10'000;
  const Settings settings{.width = 16,
                          .height = 16,
                          .gop = "IBBBBBBBBBBBPPBBBBBBBBBB",
                          .idr_interval = std::numeric_limits<int>::max(),
                          .bitrate = 20'000,
                          .fast = true,
                          .all_planes = false,
                          .sizes = {16, 8, 4, 16}};
  // Drawn once and reused in turn, so that the loop below allocates no pictures itself.
  std::vector<Picture> pictures(7, Picture(kMaxCtuSize, kMaxCtuSize));
  for (int n = 0; n < std::ssize(pictures); ++n) draw_content(settings.content, n, pictures[n]);

  // Declared before the encoder, and so destroyed after it, because the observer writes to it by
  // reference.
  std::atomic<bool> poc_lsb_wrapped = false;
  RIZIDVideoEncoder encoder;
  encoder.core().picture_observer = [&](const FrameContext& frame) {
    // The shift leaves zero until the POC needs more bits than the slice header's field has: with
    // 8 bits, 255 gives 0 and 256 gives 1.
    if (frame.slice.poc >> frame.params.sps.log2_max_pic_order_cnt_lsb) poc_lsb_wrapped = true;
  };
  apply_settings(encoder, settings);
  ASSERT_EQ(encoder.Open(0), kResultOk);
  size_t warm_bytes = 0;
  for (int n = 0; n < kWarmUp + kMeasured; ++n) {
    if (n == kWarmUp) warm_bytes = live_heap_bytes();
    const uint8_t* const samples = pictures[n % pictures.size()].samples.data();
    ASSERT_EQ(encoder.EncodeFrame(samples, 0, 0, n, 0, 0), kResultOk);
  }
  // Room for a few small buffers to grow, but not for one int per picture.
  EXPECT_LT(live_heap_bytes(), warm_bytes + 3 * kMeasured);
  // The encoder may still hold pictures back, so the count is complete only after the flush.
  encoder.Flush();
  EXPECT_EQ(encoder.GetFramesDelivered(nullptr), kWarmUp + kMeasured);
  EXPECT_TRUE(poc_lsb_wrapped);
}

}  // namespace
}  // namespace rizid::test
