// Finding the levels that are not zero, as bit masks.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "cabac/scan_order.h"
#include "records/plane.h"

namespace rizid {

// Sub-blocks are numbered x + 8 * y in TUs of every size.
inline constexpr int kSubBlockStride = 8;

// The OR of four rows of eight levels, which is two sub-blocks.
inline __m128i merge_rows(ConstPlane16 levels) {
  const auto row = [&](int y) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels.row(y)));
  };
  return _mm_or_si128(_mm_or_si128(row(0), row(1)), _mm_or_si128(row(2), row(3)));
}

// A bit for each of the four sub-blocks in two results of merge_rows that is not empty.
inline uint64_t occupied_sub_blocks(__m128i left, __m128i right) {
  const __m128i empty = _mm_cmpeq_epi32(_mm_packs_epi16(left, right), _mm_setzero_si128());
  return _mm_movemask_ps(_mm_castsi128_ps(empty)) ^ 15;
}

// A bit for each sub-block of a TU that is not empty. The TU as a whole is not.
template <int kSize>
uint64_t find_coded_sub_blocks(ConstPlane16 levels) {
  if constexpr (kSize == 4) return 1;
  uint64_t coded = 0;
  for (int y = 0; y < kSize; y += 4) {
    for (int x = 0; x < kSize; x += 16) {
      const __m128i right = kSize > 8 ? merge_rows(levels.at(x + 8, y)) : _mm_setzero_si128();
      coded |= occupied_sub_blocks(merge_rows(levels.at(x, y)), right)
               << (x + kSubBlockStride * y) / 4;
    }
  }
  return coded;
}

// Levels are coded against the scan. So bit n of these masks stands for scan position 15 - n, and
// the lowest bit that is set is the next level to code.
using LevelMask = uint32_t;

// For each scan, the LevelMask of the low and of the high byte of a mask in raster order.
inline constexpr auto kLevelMaskOfRasterByte = [] {
  std::array<std::array<std::array<uint16_t, 256>, 2>, 3> masks{};
  for (const Scan scan : kScans) {
    for (int cell = 0; cell < 16; ++cell) {
      for (int byte = 0; byte < 256; ++byte) {
        if (byte >> cell % 8 & 1)
          masks[scan][cell / 8][byte] |= 0x8000 >> kScanOrders<4, 4>[scan].index[cell];
      }
    }
  }
  return masks;
}();

// The sixteen levels of a sub-block, addressed like the bits of a LevelMask.
class SubBlock {
 public:
  SubBlock(ConstPlane16 levels, Scan scan) : scan_(scan) {
    const __m128i upper = two_rows(levels, 0);
    const __m128i lower = two_rows(levels, 2);
    saturated_ = _mm_packs_epi16(upper, lower);
    _mm_store_si128(reinterpret_cast<__m128i*>(levels_), upper);
    _mm_store_si128(reinterpret_cast<__m128i*>(levels_ + 8), lower);
  }

  int operator[](int n) const { return levels_[kScanOrders<4, 4>[scan_].cell[15 - n]]; }

  LevelMask greater_than(char magnitude) const {
    const __m128i positive = _mm_cmpgt_epi8(saturated_, _mm_set1_epi8(magnitude));
    const __m128i negative =
        _mm_cmplt_epi8(saturated_, _mm_set1_epi8(static_cast<char>(-magnitude)));
    const unsigned raster = _mm_movemask_epi8(_mm_or_si128(positive, negative));
    const auto& masks = kLevelMaskOfRasterByte[scan_];
    return masks[0][raster & 255] | masks[1][raster >> 8];
  }

 private:
  static __m128i two_rows(ConstPlane16 levels, int y) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels.row(y))),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels.row(y + 1))));
  }

  __m128i saturated_;  // to 8 bits
  alignas(16) int16_t levels_[16];
  Scan scan_;
};

}  // namespace rizid
