// Workers that start jobs in the order they were posted, so a job may wait for an earlier one.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ring.h"
#include "platform/sync.h"

namespace rizid {

// Owned by its poster, who may post it again after waiting for `done`.
struct PoolJob {
  std::function<void(int worker)> function;
  Event done;
};

using JobRing = Ring<PoolJob>;

struct ThreadPool {
  // As many jobs can be queued as there are workers. No thread runs yet.
  explicit ThreadPool(int worker_count);
  // Lets the workers finish the queued jobs, and joins them.
  ~ThreadPool();

  const int size;
  std::vector<std::thread> workers;

  Semaphore items;  // one for each queued job and, at the end, one for each worker
  Semaphore free_places;
  std::mutex lock;  // guards `jobs`
  JobRing jobs;
};

// Throws std::system_error when a thread cannot be created.
void thread_pool_start(ThreadPool& pool);

// Blocks while the queue is full. An exception that leaves the job is dropped.
void thread_pool_post(ThreadPool& pool, PoolJob& job);

}  // namespace rizid
