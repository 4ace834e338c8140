#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/sync.h"

namespace rizid {

// A thread that sleeps while it has nothing to do. Declare it after all that its work touches, so
// that it is stopped before those are destroyed.
struct WorkerThread {
  ~WorkerThread();

  Event wake;  // set it after providing work
  std::atomic<bool> stopping{false};
  std::thread thread;
};

// Starts a thread that calls `step` for as long as that finds work, and again after each wake.
// Throws std::system_error when the thread cannot be created.
void worker_thread_start(WorkerThread& worker, std::function<bool()> step);

// Lets the thread finish the work provided so far, and joins it. Does nothing when none runs.
void worker_thread_stop(WorkerThread& worker);

}  // namespace rizid
