#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/memory.h"

namespace rizid {

// A growable run of coded bytes: an access unit, a CABAC substream or an RBSP.
struct BitstreamBuffer {
  AlignedArray<uint8_t> data;
  size_t capacity = 0;
  size_t length = 0;

  BitstreamBuffer() = default;
  explicit BitstreamBuffer(size_t initial_capacity)
      : data(get_mem1Dnew<uint8_t>(initial_capacity)), capacity(initial_capacity) {}

  std::span<const uint8_t> bytes() const { return {data.get(), length}; }

  // Makes sure that more than `needed` bytes are free. May move the data, or throw.
  void make_room(size_t needed) {
    if (length + needed < capacity) return;
    BitstreamBuffer larger(std::max(2 * capacity, capacity + needed));
    larger.length = length;
    std::copy_n(data.get(), length, larger.data.get());
    *this = std::move(larger);
  }

  void append(std::span<const uint8_t> more) {
    make_room(more.size());
    std::copy(more.begin(), more.end(), data.get() + length);
    length += more.size();
  }
};

}  // namespace rizid
