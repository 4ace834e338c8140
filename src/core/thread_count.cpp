/*
 * Splits a thread count into frame threads and row workers, sizes the frame pool from that split,
 * and lowers the count until the memory estimated from both fits a limit.
 */
#include "core/thread_count.h"

#include <algorithm>
#include <cmath>

namespace rizid {
namespace {

// In whole megabytes.
double estimate_memory(int thread_count, double width, double height, bool wavefront) {
  const double area = width * height;
  const double perimeter = width + height;
  const double frame_bytes = 18.875 * area + 448000 + 2720 * perimeter;
  const double frame_thread_bytes = 18.80175781 * area + 204800 + 1280 * perimeter;
  const int frame_threads = core_split_thread_count(thread_count, wavefront).frame_threads;
  // With wavefront, 8 threads give 4 frame threads and so 2 * 4 + 2 = 10 pool frames.
  const double bytes = frame_pool_size(thread_count, frame_threads) * frame_bytes +
                       frame_threads * frame_thread_bytes;
  return std::trunc(bytes / (1 << 20) + 50);
}

}  // namespace

ThreadSplit core_split_thread_count(int thread_count, bool wavefront) {
  if (!wavefront) return {thread_count, 1};
  if (thread_count >= 7) return {(thread_count + 1) / 2, 2 * thread_count};
  // Halving as above would give only 3 frame threads.
  if (thread_count == 6) return {4, 12};
  if (thread_count >= 3) return {3, 2 * thread_count};
  if (thread_count == 2) return {2, 6};
  return {1, 1};
}

int frame_pool_size(int thread_count, int frame_threads) {
  if (thread_count <= 2) return 4;
  if (thread_count == 3) return 5;
  if (thread_count <= 5) return 7;
  return 2 * frame_threads + 2;
}

MemoryFit fit_thread_count_to_memory(uint32_t limit_mb, int width, int height, bool wavefront,
                                     int processors) {
  // Stops at 1 even when that does not fit, so the loop always ends.
  for (int count = processors;; --count) {
    const double estimate = estimate_memory(count, width, height, wavefront);
    // An estimate equal to the limit does not fit.
    const bool fits = estimate < limit_mb;
    if (fits || count <= 1) {
      // Capped first, since converting a double beyond the int32_t range is undefined.
      return {fits, count, static_cast<int32_t>(std::min<double>(estimate, INT32_MAX))};
    }
  }
}

}  // namespace rizid
