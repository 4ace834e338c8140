#include "core/worker_thread.h"

#include <utility>

namespace rizid {
namespace {

void worker_thread_main(WorkerThread& worker, const std::function<bool()>& step) {
  for (;;) {
    // Read first: work provided just before the stop is then certain to be seen.
    const bool stopping = worker.stopping;
    if (step()) continue;
    if (stopping) return;
    worker.wake.wait();
  }
}

}  // namespace

WorkerThread::~WorkerThread() { worker_thread_stop(*this); }

void worker_thread_start(WorkerThread& worker, std::function<bool()> step) {
  worker.stopping = false;
  worker.thread = std::thread(worker_thread_main, std::ref(worker), std::move(step));
}

void worker_thread_stop(WorkerThread& worker) {
  if (!worker.thread.joinable()) return;
  worker.stopping = true;
  worker.wake.set();
  worker.thread.join();
}

}  // namespace rizid
