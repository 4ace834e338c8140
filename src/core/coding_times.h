#pragma once

#include <chrono>
#include <cstdint>

#include "records/slice_type.h"

namespace rizid {

struct CodingTime {
  uint32_t frames = 0;
  // From the start of each picture's set-up to its last byte, waits for references included.
  std::chrono::steady_clock::duration time{};

  CodingTime& operator+=(const CodingTime& more) {
    frames += more.frames;
    time += more.time;
    return *this;
  }
};

using CodingTimes = PerSliceType<CodingTime>;

}  // namespace rizid
