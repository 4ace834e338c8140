#include "core/thread_pool.h"

namespace rizid {
namespace {

// Null when the pool is being destroyed.
PoolJob* thread_pool_pop(ThreadPool& pool) {
  pool.items.acquire();
  const std::lock_guard lock(pool.lock);
  return pool.jobs.pop();
}

void thread_pool_worker_main(ThreadPool& pool, int worker) {
  while (PoolJob* const job = thread_pool_pop(pool)) {
    pool.free_places.release();
    try {
      job->function(worker);
    } catch (...) {
      // The poster must not be left waiting, nor the host's process be terminated.
    }
    job->done.set();
  }
}

}  // namespace

ThreadPool::ThreadPool(int worker_count)
    : size(worker_count), items(0, 2 * size), free_places(size, size), jobs(size) {}

ThreadPool::~ThreadPool() {
  for (size_t i = 0; i < workers.size(); ++i) items.release();
  for (std::thread& worker : workers) worker.join();
}

void thread_pool_start(ThreadPool& pool) {
  for (int worker = 0; worker < pool.size; ++worker) {
    pool.workers.emplace_back(thread_pool_worker_main, std::ref(pool), worker);
  }
}

void thread_pool_post(ThreadPool& pool, PoolJob& job) {
  pool.free_places.acquire();
  {
    const std::lock_guard lock(pool.lock);
    pool.jobs.push(job);
  }
  pool.items.release();
}

}  // namespace rizid
