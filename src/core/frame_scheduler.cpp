/*
 * Takes frames in display order, releases them in coding order and recycles a fixed pool of them.
 * B frames are held until the next anchor arrives, which is made ready before them. Reference
 * counts keep a frame from being reused while it is held, coded or referred to. Phase planes are
 * lent to referenced frames only and return once the frame is free. The lock covers just the ready
 * queue, so submitting, acquiring and flushing must not run at the same time as each other.
 */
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
  // A raw 4:2:0 picture of 8 bits takes 1.5 bytes a sample. At 5,000,000 bits a second and 25
  // frames a second, ten pictures come to 250,000 bytes.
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
  std::vector<PaddedPlanes>& idle = scheduler.idle_phase_planes;
  // The idle sets form a stack, so the set returned last is lent first and untouched ones stay at
  // the bottom. It cannot be empty here: there is one set for each frame, and this frame holds
  // none.
  picture.phase_planes = std::move(idle.back());
  idle.pop_back();
  // The count falls only when a loan digs into the untouched sets. With 5 idle and 3 untouched,
  // two loans leave it at 3 and a third makes it 2.
  scheduler.untouched_phase_planes = std::min(scheduler.untouched_phase_planes, idle.size());
}

void take_back_phase_planes(FrameScheduler& scheduler, StorablePicture& picture) {
  // A frame that was not referenced holds no planes, and an empty set must not get into the stack.
  if (picture.phase_planes.count() == 0) return;
  scheduler.idle_phase_planes.push_back(std::exchange(picture.phase_planes, {}));
}

bool is_free(const FrameScheduler& scheduler, const Frame& frame) {
  // The latest anchor stays even with a count of zero, because frames yet to come may refer to it.
  return frame.reference_count == 0 && &frame != scheduler.latest_anchor;
}

// Every free frame gives its planes back, so that the next reference is lent a set that has been
// used before rather than one whose pages were never touched. Returns the first free frame, or
// null.
Frame* take_back_from_free_frames(FrameScheduler& scheduler) {
  Frame* first = nullptr;
  for (Frame& frame : scheduler.pool) {
    if (!is_free(scheduler, frame)) continue;
    take_back_phase_planes(scheduler, *frame.picture);
    if (!first) first = &frame;
  }
  return first;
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
  // Each reference is counted once per list entry, to match frame_queue_release_references, which
  // goes through the same three.
  for (Frame* const reference : references_of(frame)) {
    if (reference) ++reference->reference_count;
  }
  if (frame.is_referenced()) lend_phase_planes(scheduler, *frame.picture);
  // The push comes last: from then on a frame thread may pop the frame, so its number, references
  // and planes must be in place.
  const std::lock_guard lock(scheduler.lock);
  scheduler.ready.push(frame);
}

// The middle B frame is coded first and serves as a reference for the others. With anchors 0 and 4
// and B frames 1 to 3, the coding order is 4, 2, 1, 3. In an even run the middle is the later of
// the two, so four frames split into two before it and one after.
void release_pyramid(FrameScheduler& scheduler, Frame* previous, Frame* following) {
  const std::span<Frame* const> run = scheduler.held;
  const size_t half = run.size() / 2;
  Frame* const middle = run[half];
  // Must be set before make_ready, which asks whether the frame is referenced and lends it planes
  // if so.
  middle->reference_b = true;
  make_ready(scheduler, *middle, previous, following);
  for (Frame* const b : run.first(half)) make_ready(scheduler, *b, previous, middle, following);
  for (Frame* const b : run.subspan(half + 1)) make_ready(scheduler, *b, middle, following);
}

// Releases an anchor and, after it, the B frames that it follows.
void release_anchor(FrameScheduler& scheduler, Frame& anchor) {
  // Null before the first anchor.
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
    // New pictures give up their planes at once, so every set starts out idle and untouched.
    take_back_phase_planes(*this, *frame.picture);
  }
  untouched_phase_planes = idle_phase_planes.size();
}

Frame& frame_queue_acquire_free_frame(FrameScheduler& scheduler) {
  for (;;) {
    if (Frame* const frame = take_back_from_free_frames(scheduler)) {
      frame_reset(*frame);
      return *frame;
    }
    // The search starts again after a wait, because the frame released may be the latest anchor,
    // which is not free.
    scheduler.frame_released.wait();
  }
}

void frame_queue_submit(FrameScheduler& scheduler, Frame& frame) {
  // This count belongs to the frame itself and keeps it out of the pool while nothing refers to it
  // yet.
  ++frame.reference_count;
  frame.display_number = scheduler.next_display_number++;
  if (frame.type == SliceType::kB) {
    scheduler.held.push_back(&frame);
    return;
  }
  // No picture may refer across an IDR, so the held frames are finished with an anchor of their
  // own first.
  if (frame.idr) frame_queue_flush_held(scheduler);
  release_anchor(scheduler, frame);
}

// With no anchor to follow, the last held frame becomes one. After anchor 4, held frames 5 to 7
// turn into a P frame 7 with 5 and 6 between. It leaves the list first, or release_anchor would
// release it twice.
void frame_queue_flush_held(FrameScheduler& scheduler) {
  if (scheduler.held.empty()) return;
  Frame& last = *scheduler.held.back();
  scheduler.held.pop_back();
  last.type = SliceType::kP;
  release_anchor(scheduler, last);
}

// Only frames in flight hold any set of phase planes other than the latest anchor's, and they free
// theirs unaided.
void frame_queue_wait_for_used_phase_planes(FrameScheduler& scheduler) {
  for (;;) {
    take_back_from_free_frames(scheduler);
    // More idle sets than untouched ones means that a used set is on top, ready to be lent next.
    if (scheduler.idle_phase_planes.size() > scheduler.untouched_phase_planes) return;
    const auto in_flight_with_planes = [&](const Frame& frame) {
      return &frame != scheduler.latest_anchor && frame.picture->phase_planes.count() > 0;
    };
    // With no such frame in flight, no planes can come back and a wait might never end.
    if (std::none_of(scheduler.pool.begin(), scheduler.pool.end(), in_flight_with_planes)) return;
    scheduler.frame_released.wait();
  }
}

void frame_queue_end(FrameScheduler& scheduler) {
  // Only a held frame that turns into an anchor will need planes, so without one there is nothing
  // to wait for.
  if (!scheduler.held.empty()) frame_queue_wait_for_used_phase_planes(scheduler);
  frame_queue_flush_held(scheduler);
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
  // Only the release that brings the count to zero wakes the waiting thread.
  if (--frame.reference_count == 0) scheduler.frame_released.set();
}

}  // namespace rizid
