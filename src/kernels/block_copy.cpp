#include "kernels/block_copy.h"

#include <cstring>
#include <iterator>

#include "kernels/simd.h"
#include "kernels/specialize.h"

namespace rizid {
namespace {

template <int kWidth>
void copy_block(Plane dst, ConstPlane src, int h) {
  const auto copy_row = [&](int y) { std::memcpy(dst.row(y), src.row(y), kWidth); };
  int y = 0;
  for (; y + 2 <= h; y += 2) {
    copy_row(y);
    copy_row(y + 1);
  }
  if (y < h) copy_row(y);
}

// The widths of prediction blocks, luma and chroma, have a copy of their own.
constexpr auto kCopies =
    table_of<2, 4, 6, 8, 12, 16, 24, 32, 48, 64>([](auto width) { return &copy_block<width>; });

// Covers a row of at least kStep bytes; the last store overlaps the one before it as needed.
template <int kStep>
void fill_rows_in_steps(Plane dst, __m128i pattern, int row_bytes, int h) {
  const int last = row_bytes - kStep;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dst.row(y);
    if constexpr (kStep == 16) {
      for (int x = 0; x < last; x += kStep) store16(row + x, pattern);
    } else {
      store<kStep>(row, pattern);
    }
    store<kStep>(row + last, pattern);
  }
}

// Widths that partitions do not produce. Apart, so that the common path saves no registers.
[[gnu::noinline]] void copy_rows(Plane dst, ConstPlane src, int w, int h) {
  for (int y = 0; w > 0 && y < h; ++y) std::memcpy(dst.row(y), src.row(y), w);
}

}  // namespace

void copy_block_wxh(Plane dst, ConstPlane src, int w, int h) {
  if (w >= 0 && w < std::ssize(kCopies) && kCopies[w]) return kCopies[w](dst, src, h);
  copy_rows(dst, src, w, h);
}

void fill_rows(Plane dst, uint32_t pattern, int row_bytes, int h) {
  const __m128i patterns = _mm_set1_epi32(static_cast<int32_t>(pattern));
  if (row_bytes >= 16) return fill_rows_in_steps<16>(dst, patterns, row_bytes, h);
  if (row_bytes >= 8) return fill_rows_in_steps<8>(dst, patterns, row_bytes, h);
  if (row_bytes >= 4) return fill_rows_in_steps<4>(dst, patterns, row_bytes, h);
  if (row_bytes >= 2) return fill_rows_in_steps<2>(dst, patterns, row_bytes, h);
  if (row_bytes == 1) {
    for (int y = 0; y < h; ++y) dst(0, y) = static_cast<uint8_t>(pattern);
  }
}

}  // namespace rizid
