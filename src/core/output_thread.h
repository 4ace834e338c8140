// Delivers the access units to the host in coding order, whatever order they are finished in.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/frame_scheduler.h"
#include "core/worker_thread.h"
#include "rizid/rizid.h"

namespace rizid {

// The host's end of the output; it outlasts the encodes.
struct OutputSink {
  // Guards the next two, and is held during a call so that a replaced callback is never running.
  // Nothing that keeps the header's rules re-enters it: a callback may call only
  // GetFramesDelivered, which does not lock. It is recursive so that a callback that calls
  // SetOutputCallback all the same, on the output thread, replaces itself instead of hanging that
  // thread.
  std::recursive_mutex lock;
  OutputCallback callback = nullptr;
  void* context = nullptr;

  std::atomic<int64_t> frames_delivered{0};
};

struct OutputThread {
  OutputThread(FrameScheduler& frame_scheduler, OutputSink& output_sink);

  FrameScheduler& scheduler;
  OutputSink& sink;

  // Set once a picture could not be coded. From then on frames are released without delivery.
  std::atomic<bool> stream_broken{false};

  std::mutex lock;           // guards the next two
  std::vector<Frame*> heap;  // coded frames, the lowest coding number on top
  int next_coding_number = 0;

  WorkerThread worker;
};

// Throws std::system_error when the thread cannot be created.
void output_thread_start(OutputThread& output);

// Takes over a coded frame, which the caller must not touch again.
void output_thread_push(OutputThread& output, Frame& frame);

}  // namespace rizid
