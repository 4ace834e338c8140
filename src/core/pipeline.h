// One encode: its buffers, and the threads that take a picture from the scheduler to the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/coding_times.h"
#include "core/frame_scheduler.h"
#include "core/frame_setup.h"
#include "core/output_thread.h"
#include "core/stream_import.h"
#include "core/thread_pool.h"
#include "platform/sync.h"
#include "ratecontrol/rate_control.h"
#include "records/encoder_params.h"
#include "records/frame_context.h"

namespace rizid {

struct FrameThread;
struct RowWorkspace;

// Called on the frame thread when a picture is coded and its references are still held, and so
// from several threads at once.
using PictureObserver = std::function<void(FrameContext&)>;

// A picture on its way in.
struct Submission {
  const uint8_t* samples = nullptr;  // planes of the aligned size
  SliceType type = SliceType::kI;
  bool idr = false;
  uint64_t user_value = 0;
  float display_aspect_ratio = 0;  // read with IDR pictures
};

struct Pipeline {
  // Allocates all that the encode needs. `imported_sets` (or null) and `sink` must outlive it.
  Pipeline(std::unique_ptr<const EncoderParams> encoder_params, int pool_size,
           const ImportedParameterSets* imported_sets, OutputSink& sink, PictureObserver observer);
  ~Pipeline();

  const std::unique_ptr<const EncoderParams> params;
  const ImportedParameterSets* const imported;
  const PictureObserver picture_observer;
  RateControl rate_control;
  FrameScheduler scheduler;

  // Only the host's thread uses these.
  bool running = false;
  float display_aspect_ratio = 0;  // of the coded video sequence being submitted

  // A frame is set up when this has reached its coding number. That turn also guards
  // `access_points` and keeps rate control's frame starts in order.
  Progress frames_set_up;
  RandomAccessPoints access_points;

  std::mutex times_lock;
  CodingTimes times;

  OutputThread output;
  std::vector<std::unique_ptr<FrameThread>> frame_threads;
  std::vector<std::unique_ptr<RowWorkspace>> workspaces;  // one for each thread that analyses CTUs
  ThreadPool row_workers;                                 // started only for row jobs
};

// Throws std::system_error when a thread cannot be created.
void pipeline_start(Pipeline& pipeline);

// Copies the picture in; blocks while no frame is free.
void pipeline_submit(Pipeline& pipeline, const Submission& submission);

// Codes and delivers all frames but the held B frames, and ends the frame and output threads.
void pipeline_stop(Pipeline& pipeline);

}  // namespace rizid
