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

// On the host's thread, once no frame follows: flushes the held B frames. In a steady stream, the
// frames that an anchor follows free a set of phase planes before it is acquired. The last frame
// becomes an anchor sooner, and rather than take a set that was never used while frames in flight
// still hold one, it waits for them to free theirs.
void frame_queue_end(FrameScheduler& scheduler);

// The next frame in coding order, or null.
Frame* frame_queue_pop(FrameScheduler& scheduler);

// Every popped frame gives up its references once it is coded, and itself once it is delivered.
// What has been given up must not be touched again.
void frame_queue_release_references(FrameScheduler& scheduler, const Frame& frame);
void frame_queue_release(FrameScheduler& scheduler, Frame& frame);

}  // namespace rizid
