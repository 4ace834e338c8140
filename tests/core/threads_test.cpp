#include <gtest/gtest.h>

#include <atomic>
#include <tuple>

#include "core/thread_count.h"
#include "core/thread_pool.h"
#include "core/worker_thread.h"

namespace rizid {
namespace {

TEST(ThreadPool, JobsMayWaitForEarlierOnesAndMayThrow) {
  for (const int workers : {1, 3, 16}) {
    std::vector<PoolJob> jobs(200);
    std::vector<int> runs_by_worker(workers);
    Progress finished;
    ThreadPool pool(workers);
    thread_pool_start(pool);
    for (int i = 0; i < std::ssize(jobs); ++i) {
      jobs[i].function = [&, i](int worker) {
        finished.wait_until(i);
        ++runs_by_worker.at(worker);
        finished.publish(i + 1);
        if (i % 2) throw i;
      };
      thread_pool_post(pool, jobs[i]);
    }
    for (PoolJob& job : jobs) job.done.wait();
    EXPECT_EQ(finished.position(), std::ssize(jobs));
  }
}

TEST(WorkerThread, FinishesWorkProvidedJustBeforeItsStop) {
  std::atomic<int> pending{0};
  WorkerThread worker;
  for (int round = 0; round < 500; ++round) {
    worker_thread_start(worker, [&] { return pending > 0 && pending-- > 0; });
    pending = 3;
    worker_thread_stop(worker);
    ASSERT_EQ(pending, 0);
  }
}

TEST(ThreadCount, SplitsIntoFrameThreadsRowWorkersAndFrames) {
  const struct {
    int count;
    bool wavefront;
    std::tuple<int, int, int> expected;
  } cases[] = {{1, true, {1, 1, 4}},   {2, true, {2, 6, 4}},     {3, true, {3, 6, 5}},
               {5, true, {3, 10, 7}},  {6, true, {4, 12, 10}},   {7, true, {4, 14, 10}},
               {8, true, {4, 16, 10}}, {32, true, {16, 64, 34}}, {8, false, {8, 1, 18}}};
  for (const auto& c : cases) {
    const ThreadSplit split = core_split_thread_count(c.count, c.wavefront);
    const int frames = frame_pool_size(c.count, split.frame_threads);
    EXPECT_EQ(std::tuple(split.frame_threads, split.row_workers, frames), c.expected) << c.count;
  }
}

TEST(ThreadCount, IsTheLargestThatStaysBelowTheMemoryLimit) {
  const auto fit = [](uint32_t limit_mb, int width, int height) {
    const MemoryFit result = fit_thread_count_to_memory(limit_mb, width, height, true, 8);
    return std::tuple(result.fits, result.thread_count, result.estimate_mb);
  };
  EXPECT_EQ(fit(670, 1920, 1080), std::tuple(true, 8, 669));
  EXPECT_EQ(fit(669, 1920, 1080), std::tuple(true, 5, 491));
  EXPECT_EQ(fit(450, 1920, 1080), std::tuple(true, 3, 400));
  EXPECT_EQ(fit(100, 1920, 1080), std::tuple(false, 1, 273));
  EXPECT_FALSE(std::get<0>(fit(100'000, 65536, 65536)));  // an area of 0 in 32 bits
  EXPECT_EQ(fit(UINT32_MAX, INT32_MAX, INT32_MAX), std::tuple(false, 1, INT32_MAX));
}

}  // namespace
}  // namespace rizid
