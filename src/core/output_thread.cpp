/*
 * Restores coding order among the finished frames and hands them to the host's callback. The frame
 * threads push onto a heap under the lock, and the output thread takes the top only when its
 * number is the next one due, delivers it and releases it to the scheduler.
 */
#include "core/output_thread.h"

#include <algorithm>

namespace rizid {
namespace {

// The standard heap keeps its greatest element on top, so the reversed comparison brings up the
// lowest coding number.
bool coded_later(const Frame* a, const Frame* b) { return a->coding_number > b->coding_number; }

// Null while the frame whose turn it is has not been coded.
Frame* pop_next_frame(OutputThread& output) {
  const std::lock_guard lock(output.lock);
  std::vector<Frame*>& heap = output.heap;
  // If frame 5 arrives before 4, it stays on the heap until 4 has been pushed and popped.
  if (heap.empty() || heap.front()->coding_number != output.next_coding_number) return nullptr;
  Frame* const frame = heap.front();
  std::pop_heap(heap.begin(), heap.end(), coded_later);
  heap.pop_back();
  ++output.next_coding_number;
  return frame;
}

void deliver(OutputSink& sink, const Frame& frame) {
  const std::lock_guard lock(sink.lock);
  if (sink.callback) {
    sink.callback(sink.context, frame.output.data.get(), static_cast<uint32_t>(frame.output.length),
                  frame.user_value, frame.type == SliceType::kI);
  }
  ++sink.frames_delivered;
}

bool pipeline_output_thread_step(OutputThread& output) {
  Frame* const frame = pop_next_frame(output);
  if (!frame) return false;
  if (!output.stream_broken) deliver(output.sink, *frame);
  // Only now may the frame be reused, since the callback reads its output buffer. Frames of a
  // broken stream are released too, or the host would wait for a free one forever.
  frame_queue_release(output.scheduler, *frame);
  return true;
}

}  // namespace

OutputThread::OutputThread(FrameScheduler& frame_scheduler, OutputSink& output_sink)
    : scheduler(frame_scheduler), sink(output_sink) {
  // With room for the whole pool, a push never has to allocate.
  heap.reserve(scheduler.pool.size());
}

void output_thread_start(OutputThread& output) {
  worker_thread_start(output.worker, [&output] { return pipeline_output_thread_step(output); });
}

void output_thread_push(OutputThread& output, Frame& frame) {
  {
    const std::lock_guard lock(output.lock);
    output.heap.push_back(&frame);
    std::push_heap(output.heap.begin(), output.heap.end(), coded_later);
  }
  output.worker.wake.set();
}

}  // namespace rizid
