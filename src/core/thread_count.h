// What a thread count turns into: frame threads, row workers, frames and memory.
#pragma once

#include <cstdint>

namespace rizid {

struct ThreadSplit {
  int frame_threads = 1;
  int row_workers = 1;
};

ThreadSplit core_split_thread_count(int thread_count, bool wavefront);

// The frames that keep the threads busy; `frame_threads` comes from the split of `thread_count`.
int frame_pool_size(int thread_count, int frame_threads);

struct MemoryFit {
  bool fits = false;
  int thread_count = 1;  // 1 when nothing fits
  int32_t estimate_mb = 0;
};

// The largest thread count up to `processors` whose estimated memory is below the limit.
MemoryFit fit_thread_count_to_memory(uint32_t limit_mb, int width, int height, bool wavefront,
                                     int processors);

}  // namespace rizid
