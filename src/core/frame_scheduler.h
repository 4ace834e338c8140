// Owns the frames, turns display order into coding order and gives each frame its references.
#pragma once

#include <mutex>
#include <vector>

#include "core/ring.h"
#include "platform/sync.h"
#include "records/encoder_params.h"
#include "records/frame.h"

namespace rizid {

// Shorter runs of B frames are coded in display order even with the B pyramid on.
inline constexpr int kShortestPyramid = 3;

// An anchor is an I or P frame. A frame is free when nobody holds a count on it and it is not the
// latest anchor, which frames yet to come will reference.
struct FrameScheduler {
  // `pool_size` must cover the longest run of B frames and the anchors on both sides of it.
  FrameScheduler(const EncoderParams& params, int pool_size);

  const bool b_pyramid;

  // Only the host's thread uses these.
  std::vector<Frame> pool;
  std::vector<Frame*> held;  // B frames that wait for their following anchor, in display order
  Frame* latest_anchor = nullptr;
  int next_display_number = 0;
  int next_coding_number = 0;
  // Phase planes are most of a picture's memory, and only references need them. They are lent from
  // this stack, so that the sets at its bottom stay untouched and never take up any pages. Those
  // below `untouched_phase_planes` have never been lent.
  std::vector<PaddedPlanes> idle_phase_planes;
  size_t untouched_phase_planes = 0;

  Event frame_released;
  std::mutex lock;    // guards `ready`
  Ring<Frame> ready;  // in coding order
};

// On the host's thread. Waits for a free frame and resets it.
Frame& frame_queue_acquire_free_frame(FrameScheduler& scheduler);

// On the host's thread. Takes the acquired frame, with its type and flags set, as the next in
// display order. The first frame must be an I frame.
void frame_queue_submit(FrameScheduler& scheduler, Frame& frame);

// On the host's thread. Makes the last held B frame a P frame, and so releases them all.
void frame_queue_flush_held(FrameScheduler& scheduler);

// On the host's thread: returns once an idle set of phase planes has been used before, or no frame
// in flight holds a set that it could free. In a steady stream, the frames that an anchor follows
// free a set before it is acquired; where anchors come sooner, this spares the memory of a set that
// was never used. Every frame that is ready must have been handed to the frame threads.
void frame_queue_wait_for_used_phase_planes(FrameScheduler& scheduler);

// On the host's thread, once no frame follows: flushes the held B frames. Their last becomes an
// anchor, and first waits for used phase planes.
void frame_queue_end(FrameScheduler& scheduler);

// On the host's thread, before an IDR frame is submitted, where one frame thread codes the frames
// in coding order. The held B frames' last becomes a P frame, so that it and the IDR frame both
// take a set of phase planes while the frames before them still hold theirs. Since nothing is
// coded out of order, waiting costs no time: this waits for used planes before the flush, and
// again once `wake` has handed the flushed frames to the frame thread, since the IDR frame's set
// is freed by the last of them.
template <class Wake>
void frame_queue_flush_before_idr(FrameScheduler& scheduler, Wake wake) {
  if (scheduler.held.empty()) return;
  frame_queue_wait_for_used_phase_planes(scheduler);
  frame_queue_flush_held(scheduler);
  wake();
  frame_queue_wait_for_used_phase_planes(scheduler);
}

// The next frame in coding order, or null.
Frame* frame_queue_pop(FrameScheduler& scheduler);

// Every popped frame gives up its references once it is coded, and itself once it is delivered.
// What has been given up must not be touched again.
void frame_queue_release_references(FrameScheduler& scheduler, const Frame& frame);
void frame_queue_release(FrameScheduler& scheduler, Frame& frame);

}  // namespace rizid
