#include "core/frame_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/encode_setup.h"

namespace rizid {
namespace {

std::unique_ptr<EncoderParams> tiny_params(bool b_pyramid) {
  EncoderConfig config;
  config.width = config.height = 64;
  config.frame_rate = 25;
  config.b_pyramid = b_pyramid;
  return make_encoder_params(config);
}

void set_type(Frame& frame, char letter) {
  frame.type = letter == 'B' ? SliceType::kB : letter == 'P' ? SliceType::kP : SliceType::kI;
  frame.idr = letter == 'D';
}

// 'D' stands for an IDR frame.
Frame& submit(FrameScheduler& scheduler, char letter) {
  Frame& frame = frame_queue_acquire_free_frame(scheduler);
  set_type(frame, letter);
  frame_queue_submit(scheduler, frame);
  return frame;
}

// Type, display number and references; a reference B frame is starred.
std::string describe(const Frame& frame) {
  std::string text = "BPI"[int(frame.type)] + std::to_string(frame.display_number);
  if (frame.reference_b) text += '*';
  for (const Frame* reference :
       {frame.list0_reference, frame.list1_reference, frame.second_list1_reference}) {
    if (reference) text += ':' + std::to_string(reference->display_number);
  }
  if (const int delta = frame.picture->open_gop_delta) text += std::to_string(delta);
  return text;
}

TEST(FrameScheduler, OrdersFramesAndGivesThemTheirReferences) {
  const struct {
    bool b_pyramid;
    std::string display;
    std::string coding;
  } cases[] = {
      {false, "DBBPBBP", "I0 P3:0 B1:0:3 B2:0:3 P6:3 B4:3:6 B5:3:6 "},
      {true, "DBBPP", "I0 P3:0 B1:0:3 B2:0:3 P4:3 "},
      {true, "DBBBP", "I0 P4:0 B2*:0:4 B1:0:2:4 B3:2:4 "},
      {true, "DBBBBP", "I0 P5:0 B3*:0:5 B1:0:3:5 B2:0:3:5 B4:3:5 "},
      {false, "DBB", "I0 P2:0 B1:0:2 "},
      {true, "DBBBB", "I0 P4:0 B2*:0:4 B1:0:2:4 B3:2:4 "},
      {false, "DBBDP", "I0 P2:0 B1:0:2 I3 P4:3 "},
      {true, "DPBBBIPI", "I0 P1:0 I5-4 B2:1:5 B3:1:5 B4:1:5 P6:5 I7 "},
  };
  for (const auto& c : cases) {
    // The smallest pool that the longest run allows, so that frames are reused.
    FrameScheduler scheduler(*tiny_params(c.b_pyramid), 6);
    std::string coding;
    int coded = 0;
    const auto code_ready_frames = [&] {
      while (Frame* frame = frame_queue_pop(scheduler)) {
        EXPECT_EQ(frame->coding_number, coded++);
        coding += describe(*frame) + ' ';
        frame_queue_release_references(scheduler, *frame);
        frame_queue_release(scheduler, *frame);
      }
    };
    for (const char letter : c.display) {
      submit(scheduler, letter);
      code_ready_frames();
    }
    frame_queue_flush_held(scheduler);
    code_ready_frames();
    EXPECT_EQ(coding, c.coding) << c.display;
    for (const Frame& frame : scheduler.pool) EXPECT_EQ(frame.reference_count, 0) << c.display;
  }
}

TEST(FrameScheduler, ReusesAFrameOnlyWhenNothingReferencesIt) {
  FrameScheduler scheduler(*tiny_params(false), 2);
  Frame& intra = submit(scheduler, 'D');
  Frame& predicted = submit(scheduler, 'P');
  frame_queue_release(scheduler, intra);
  frame_queue_release(scheduler, predicted);  // still the latest anchor

  auto next =
      std::async(std::launch::async, [&] { return &frame_queue_acquire_free_frame(scheduler); });
  EXPECT_EQ(next.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  frame_queue_release_references(scheduler, predicted);
  EXPECT_EQ(next.get(), &intra);
}

TEST(FrameScheduler, TheEndWaitsForPhasePlanesThatFramesInFlightAreAboutToFree) {
  FrameScheduler scheduler(*tiny_params(false), 6);
  const auto finish = [&](Frame& frame) {
    frame_queue_release_references(scheduler, frame);
    frame_queue_release(scheduler, frame);
  };
  for (const char letter : std::string("DBBP")) submit(scheduler, letter);
  Frame* coded[4];
  for (Frame*& frame : coded) frame = frame_queue_pop(scheduler);  // I0 P3 B1 B2
  const uint8_t* const intra_planes = coded[0]->picture->phase_planes[0].data;
  for (int i = 0; i < 3; ++i) finish(*coded[i]);
  submit(scheduler, 'B');  // B2 is still in flight, and references I0

  auto ended = std::async(std::launch::async, [&] { frame_queue_end(scheduler); });
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  finish(*coded[3]);
  ended.get();
  const Frame* const last = frame_queue_pop(scheduler);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(describe(*last), "P4:3");
  EXPECT_EQ(last->picture->phase_planes[0].data, intra_planes);
}

TEST(FrameScheduler, KeepsToAsFewPhasePlanesAsTheReferencesNeed) {
  FrameScheduler scheduler(*tiny_params(false), 10);
  std::set<const uint8_t*> used;
  for (const char letter : std::string("DBBPBBPBBIBBPBBPBBP")) {
    submit(scheduler, letter);
    while (Frame* frame = frame_queue_pop(scheduler)) {
      const PaddedPlanes& planes = frame->picture->phase_planes;
      ASSERT_EQ(planes.count(), frame->is_referenced() ? 16 : 0);
      if (frame->is_referenced()) used.insert(planes[0].data);
      frame_queue_release_references(scheduler, *frame);
      frame_queue_release(scheduler, *frame);
    }
  }
  EXPECT_EQ(used.size(), 2u);
}

TEST(FrameScheduler, OneFrameThreadNeedsNoMorePhasePlanesAtAnIdrFrame) {
  // As the pipeline does: the frame thread codes what is ready, in coding order, once woken.
  FrameScheduler scheduler(*tiny_params(false), 6);
  Event wake;
  std::atomic<bool> submitted{false};
  std::set<const uint8_t*> used;
  std::atomic<int> coded{0};
  auto frame_thread = std::async(std::launch::async, [&] {
    for (;;) {
      const bool last = submitted;
      while (Frame* frame = frame_queue_pop(scheduler)) {
        if (frame->is_referenced()) used.insert(frame->picture->phase_planes[0].data);
        ++coded;
        frame_queue_release_references(scheduler, *frame);
        frame_queue_release(scheduler, *frame);
      }
      if (last) return;
      wake.wait();
    }
  });
  const std::string display = "DBBPBBDBBPBBDBBPBBDP";
  auto host = std::async(std::launch::async, [&] {
    for (const char letter : display) {
      // The frame thread keeps up, as a fast one does. One that lags may leave an anchor a set
      // that was never used, whatever is done at IDR frames, since the frames that it follows have
      // not freed theirs yet.
      while (coded < scheduler.next_coding_number) {
        wake.set();
        std::this_thread::yield();
      }
      Frame& frame = frame_queue_acquire_free_frame(scheduler);
      set_type(frame, letter);
      if (frame.idr) frame_queue_flush_before_idr(scheduler, [&] { wake.set(); });
      frame_queue_submit(scheduler, frame);
      if (letter != 'B') wake.set();
    }
    frame_queue_end(scheduler);
    submitted = true;
    wake.set();
  });
  const bool finished = host.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // A host that waits for frames which the frame thread was never woken for would wait for ever;
  // waking it lets the test end.
  while (host.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) wake.set();
  EXPECT_TRUE(finished);
  frame_thread.get();
  EXPECT_EQ(coded, std::ssize(display));
  EXPECT_EQ(used.size(), 2u);
}

TEST(FrameScheduler, TakesPhasePlanesBackFromEveryFreeFrame) {
  // Frames finish out of order, as they do on the frame threads. A free frame that kept
  // its planes would make a reference take an untouched set, and so more memory.
  FrameScheduler scheduler(*tiny_params(false), 10);
  std::mt19937 random(7);
  std::vector<Frame*> in_flight;
  std::set<const uint8_t*> used;
  for (int gop = 0; gop < 8; ++gop) {
    for (const char letter : std::string(gop == 0 ? "D" : "BBPBBPBBI")) {
      Frame& acquired = frame_queue_acquire_free_frame(scheduler);
      for (const Frame& frame : scheduler.pool) {
        if (frame.reference_count == 0 && &frame != scheduler.latest_anchor) {
          EXPECT_EQ(frame.picture->phase_planes.count(), 0);
        }
      }
      set_type(acquired, letter);
      frame_queue_submit(scheduler, acquired);
      while (Frame* frame = frame_queue_pop(scheduler)) {
        if (frame->is_referenced()) used.insert(frame->picture->phase_planes[0].data);
        in_flight.push_back(frame);
      }
      while (in_flight.size() > 3) {
        const auto finished = in_flight.begin() + random() % 2;
        frame_queue_release_references(scheduler, **finished);
        frame_queue_release(scheduler, **finished);
        in_flight.erase(finished);
      }
    }
  }
  EXPECT_LE(used.size(), 4u);
}

}  // namespace
}  // namespace rizid
