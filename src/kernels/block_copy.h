// Copies and fills of blocks. They touch nothing outside the block.
#pragma once

#include <bit>
#include <cstdint>

#include "records/plane.h"

namespace rizid {

// Fastest at the widths that partitions produce: 2, 4, 6, 8, 12, 16, 24, 32, 48 and 64.
void copy_block_wxh(Plane dst, ConstPlane src, int w, int h);

// Repeats the four bytes of `pattern` along h rows of `row_bytes` bytes.
void fill_rows(Plane dst, uint32_t pattern, int row_bytes, int h);

inline void fill_block_u8_wxh(Plane dst, uint8_t value, int w, int h) {
  fill_rows(dst, value * 0x01010101u, w, h);
}

inline void fill_block_u8_nxn(Plane dst, uint8_t value, int n) {
  fill_block_u8_wxh(dst, value, n, n);
}

template <class T>
void fill_block_u32_wxh(PlaneView<T> dst, T value, int w, int h) {
  const Plane bytes{reinterpret_cast<uint8_t*>(dst.data), dst.stride * 4};
  fill_rows(bytes, std::bit_cast<uint32_t>(value), w * 4, h);
}

}  // namespace rizid
