#include "core/frame_scheduler.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace rizid {
namespace {

// Ten pictures at the peak rate, but no more than a raw one. The buffer grows when it has to.
size_t initial_output_capacity(const EncoderConfig& config) {
  const double rate = config.max_bitrate != 0 ? config.max_bitrate : config.bitrate;
  const double raw_bytes = 1.5 * config.aligned_width() * config.aligned_height();
  return static_cast<size_t>(std::min(raw_bytes, 10.0 * rate / (8.0 * config.frame_rate)));
}

void frame_reset(Frame& frame) {
  frame.reference_b = false;
  frame.display_number = frame.coding_number = -1;
  frame.reconstructed_line.reset(-1);
  reset_storable_picture(*frame.picture);
}

void lend_phase_planes(FrameScheduler& scheduler, StorablePicture& picture) {
  picture.phase_planes = std::move(scheduler.idle_phase_planes.back());
  scheduler.idle_phase_planes.pop_back();
}

void take_back_phase_planes(FrameScheduler& scheduler, StorablePicture& picture) {
  if (picture.phase_planes.count() == 0) return;
  scheduler.idle_phase_planes.push_back(std::exchange(picture.phase_planes, {}));
}

std::array<Frame*, 3> references_of(const Frame& frame) {
  return {frame.list0_reference, frame.list1_reference, frame.second_list1_reference};
}

// Hands the frame to the frame threads as the next in coding order.
void make_ready(FrameScheduler& scheduler, Frame& frame, Frame* list0, Frame* list1 = nullptr,
                Frame* second_list1 = nullptr) {
  frame.coding_number = scheduler.next_coding_number++;
  frame.list0_reference = list0;
  frame.list1_reference = list1;
  frame.second_list1_reference = second_list1;
  for (Frame* const reference : references_of(frame)) {
    if (reference) ++reference->reference_count;
  }
  if (frame.is_referenced()) lend_phase_planes(scheduler, *frame.picture);
  const std::lock_guard lock(scheduler.lock);
  scheduler.ready.push(frame);
}

void release_pyramid(FrameScheduler& scheduler, Frame* previous, Frame* following) {
  const std::span<Frame* const> run = scheduler.held;
  const size_t half = run.size() / 2;
  Frame* const middle = run[half];
  middle->reference_b = true;
  make_ready(scheduler, *middle, previous, following);
  for (Frame* const b : run.first(half)) make_ready(scheduler, *b, previous, middle, following);
  for (Frame* const b : run.subspan(half + 1)) make_ready(scheduler, *b, middle, following);
}

// Releases an anchor and, after it, the B frames that it follows.
void release_anchor(FrameScheduler& scheduler, Frame& anchor) {
  Frame* const previous = std::exchange(scheduler.latest_anchor, &anchor);
  std::vector<Frame*>& held = scheduler.held;
  const bool intra = anchor.type == SliceType::kI;
  if (intra && !held.empty()) {
    anchor.picture->open_gop_delta = previous->display_number - anchor.display_number;
  }
  make_ready(scheduler, anchor, intra ? nullptr : previous);

  if (scheduler.b_pyramid && !intra && std::ssize(held) >= kShortestPyramid) {
    release_pyramid(scheduler, previous, &anchor);
  } else {
    for (Frame* const b : held) make_ready(scheduler, *b, previous, &anchor);
  }
  held.clear();
}

}  // namespace

FrameScheduler::FrameScheduler(const EncoderParams& params, int pool_size)
    : b_pyramid(params.config.b_pyramid), pool(pool_size), ready(pool_size) {
  held.reserve(pool_size);
  for (Frame& frame : pool) {
    frame.output = BitstreamBuffer(initial_output_capacity(params.config));
    frame.picture = alloc_storable_picture(params);
    take_back_phase_planes(*this, *frame.picture);
  }
}

Frame& frame_queue_acquire_free_frame(FrameScheduler& scheduler) {
  const auto is_free = [&](const Frame& frame) {
    return frame.reference_count == 0 && &frame != scheduler.latest_anchor;
  };
  for (;;) {
    // Every free frame gives its planes back, not only the one taken, so that the next reference
    // is lent a set that has been used before rather than one whose pages were never touched.
    Frame* found = nullptr;
    for (Frame& frame : scheduler.pool) {
      if (!is_free(frame)) continue;
      take_back_phase_planes(scheduler, *frame.picture);
      if (!found) found = &frame;
    }
    if (found) {
      frame_reset(*found);
      return *found;
    }
    scheduler.frame_released.wait();
  }
}

void frame_queue_submit(FrameScheduler& scheduler, Frame& frame) {
  ++frame.reference_count;
  frame.display_number = scheduler.next_display_number++;
  if (frame.type == SliceType::kB) {
    scheduler.held.push_back(&frame);
    return;
  }
  if (frame.idr) frame_queue_flush_held(scheduler);
  release_anchor(scheduler, frame);
}

void frame_queue_flush_held(FrameScheduler& scheduler) {
  if (scheduler.held.empty()) return;
  Frame& last = *scheduler.held.back();
  scheduler.held.pop_back();
  last.type = SliceType::kP;
  release_anchor(scheduler, last);
}

Frame* frame_queue_pop(FrameScheduler& scheduler) {
  const std::lock_guard lock(scheduler.lock);
  return scheduler.ready.pop();
}

void frame_queue_release_references(FrameScheduler& scheduler, const Frame& frame) {
  for (Frame* const reference : references_of(frame)) {
    if (reference) frame_queue_release(scheduler, *reference);
  }
}

void frame_queue_release(FrameScheduler& scheduler, Frame& frame) {
  if (--frame.reference_count == 0) scheduler.frame_released.set();
}

}  // namespace rizid
