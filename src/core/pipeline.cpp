#include "core/pipeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "bitstream/nal_unit.h"
#include "core/worker_thread.h"
#include "encoder/slice_encoder.h"
#include "encoder/wavefront.h"
#include "ratecontrol/half_resolution.h"

namespace rizid {

namespace {

// Handing the rows to a lone worker would gain nothing, so the frame thread then codes them itself.
bool uses_row_workers(const EncoderConfig& config) {
  return config.wavefront && config.row_workers > 1;
}

}  // namespace

// A thread that codes whole pictures, one at a time.
struct FrameThread {
  FrameThread(const EncoderParams& params, RateControl& rate_control, int thread_index)
      : index(thread_index),
        context(params),
        slice_encoder(context, rate_control),
        row_jobs(uses_row_workers(params.config) ? params.ctu_rows() : 0) {}

  const int index;
  FrameContext context;
  SliceEncoder slice_encoder;
  OutputBitstream stream;
  std::vector<PoolJob> row_jobs;
  WorkerThread worker;
};

namespace {

void pipeline_row_job(SliceEncoder& encoder, RowWorkspace& workspace, int row) {
  slice_encoder_analyze_row_job(encoder, workspace, row);
  slice_encoder_finish_row_job(encoder, workspace, row);
}

void bind_row_jobs(Pipeline& pipeline, FrameThread& thread) {
  for (int row = 0; row < std::ssize(thread.row_jobs); ++row) {
    thread.row_jobs[row].function = [&pipeline, &thread, row](int worker) {
      pipeline_row_job(thread.slice_encoder, *pipeline.workspaces[worker], row);
    };
  }
}

// These two give the bits of the slice data.
int64_t pipeline_encode_wavefront(Pipeline& pipeline, FrameThread& thread) {
  for (int row = 0; row < std::ssize(thread.row_jobs); ++row) {
    slice_encoder_wait_row_start(thread.slice_encoder, row);
    thread_pool_post(pipeline.row_workers, thread.row_jobs[row]);
  }
  for (PoolJob& job : thread.row_jobs) job.done.wait();
  return slice_encoder_finish_slice(thread.slice_encoder, thread.stream);
}

int64_t pipeline_encode_slices(Pipeline& pipeline, FrameThread& thread) {
  RowWorkspace& workspace = *pipeline.workspaces[thread.index];
  int64_t bits = 0;
  for (int slice = 0; slice < pipeline.params->slice_count; ++slice) {
    bits += slice_encoder_encode_slice(thread.slice_encoder, workspace, slice, thread.stream);
  }
  return bits;
}

void pipeline_encode_frame(Pipeline& pipeline, FrameThread& thread) {
  FrameContext& context = thread.context;
  output_bitstream_start(thread.stream, context.frame->output);
  if (context.frame->with_parameter_sets) {
    pipeline_write_parameter_sets(thread.stream, context, pipeline.imported);
  }
  slice_encoder_setup_frame(thread.slice_encoder);
  const int64_t bits = uses_row_workers(pipeline.params->config)
                           ? pipeline_encode_wavefront(pipeline, thread)
                           : pipeline_encode_slices(pipeline, thread);
  if (pipeline.rate_control.enabled) rate_control_end_frame(pipeline.rate_control, context, bits);
}

void count_coded_frame(Pipeline& pipeline, SliceType type,
                       std::chrono::steady_clock::duration time) {
  const std::lock_guard lock(pipeline.times_lock);
  pipeline.times[type] += {1, time};
}

// Runs `step` unless the stream is broken, and breaks it when `step` runs out of memory. The frames
// of a broken stream still pass through the pipeline, so that nobody waits for them in vain.
template <class Step>
void attempt(Pipeline& pipeline, Step step) {
  if (pipeline.output.stream_broken) return;
  try {
    step();
  } catch (...) {
    pipeline.output.stream_broken = true;
  }
}

bool pipeline_frame_thread_step(Pipeline& pipeline, FrameThread& thread) {
  Frame* const frame = frame_queue_pop(pipeline.scheduler);
  if (!frame) return false;

  pipeline.frames_set_up.wait_until(frame->coding_number);
  const auto start = std::chrono::steady_clock::now();
  attempt(pipeline, [&] {
    pipeline_setup_frame(thread.context, *frame, pipeline.access_points, pipeline.rate_control);
  });
  pipeline.frames_set_up.publish(frame->coding_number + 1);

  attempt(pipeline, [&] {
    pipeline_encode_frame(pipeline, thread);
    count_coded_frame(pipeline, frame->type, std::chrono::steady_clock::now() - start);
    if (pipeline.picture_observer) pipeline.picture_observer(thread.context);
  });
  frame->reconstructed_line.publish(Frame::kAllLines);  // a frame that failed has not done so

  frame_queue_release_references(pipeline.scheduler, *frame);
  output_thread_push(pipeline.output, *frame);
  return true;
}

void wake_frame_threads(Pipeline& pipeline) {
  for (const auto& thread : pipeline.frame_threads) thread->worker.wake.set();
}

}  // namespace

Pipeline::Pipeline(std::unique_ptr<const EncoderParams> encoder_params, int pool_size,
                   const ImportedParameterSets* imported_sets, OutputSink& sink,
                   PictureObserver observer)
    : params(std::move(encoder_params)),
      imported(imported_sets),
      picture_observer(std::move(observer)),
      rate_control(*params),
      scheduler(*params, pool_size),
      output(scheduler, sink),
      row_workers(params->config.row_workers) {
  const EncoderConfig& config = params->config;
  for (int index = 0; index < config.frame_threads; ++index) {
    frame_threads.push_back(std::make_unique<FrameThread>(*params, rate_control, index));
    bind_row_jobs(*this, *frame_threads.back());
  }
  workspaces.resize(uses_row_workers(config) ? config.row_workers : config.frame_threads);
  // A workspace is some 300 KB of scratch blocks that the analysis writes before it reads them, and
  // 8 threads have 16. Left as the allocator gives them, rather than zeroed here, their pages are
  // first touched by the workers that use them, side by side, and not by the host's thread.
  for (auto& workspace : workspaces) {
    workspace = std::make_unique_for_overwrite<RowWorkspace>();
    workspace->phase_rows = PhaseRows(params->coded_width());
  }
}

Pipeline::~Pipeline() { pipeline_stop(*this); }

void pipeline_start(Pipeline& pipeline) {
  if (uses_row_workers(pipeline.params->config)) thread_pool_start(pipeline.row_workers);
  for (const auto& owner : pipeline.frame_threads) {
    FrameThread& thread = *owner;
    worker_thread_start(thread.worker, [&pipeline, &thread] {
      return pipeline_frame_thread_step(pipeline, thread);
    });
  }
  output_thread_start(pipeline.output);
  pipeline.running = true;
}

void pipeline_submit(Pipeline& pipeline, const Submission& submission) {
  Frame& frame = frame_queue_acquire_free_frame(pipeline.scheduler);
  StorablePicture& picture = *frame.picture;
  std::copy_n(submission.samples, size_t(picture.width) * size_t(picture.height) * 3 / 2,
              picture.source_frame.get());
  if (pipeline.rate_control.enabled) build_half_resolution_luma(picture);

  // The SPS may change only where a new coded video sequence begins.
  if (submission.idr) pipeline.display_aspect_ratio = submission.display_aspect_ratio;
  frame.display_aspect_ratio = pipeline.display_aspect_ratio;
  frame.type = submission.type;
  frame.idr = submission.idr;
  frame.with_parameter_sets = submission.type == SliceType::kI;
  frame.user_value = submission.user_value;
  if (submission.idr && pipeline.frame_threads.size() == 1) {
    frame_queue_flush_before_idr(pipeline.scheduler, [&] { wake_frame_threads(pipeline); });
  }
  frame_queue_submit(pipeline.scheduler, frame);
  if (submission.type != SliceType::kB) wake_frame_threads(pipeline);
}

void pipeline_stop(Pipeline& pipeline) {
  pipeline.running = false;
  wake_frame_threads(pipeline);  // all of them share the frames that a flush has just released
  for (const auto& thread : pipeline.frame_threads) worker_thread_stop(thread->worker);
  worker_thread_stop(pipeline.output.worker);
}

}  // namespace rizid
