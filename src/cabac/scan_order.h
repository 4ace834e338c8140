// The orders in which levels, and the 4x4 sub-blocks that hold them, are scanned (6.5.3 to 6.5.5).
#pragma once

#include <array>
#include <cstdint>

#include "records/geometry.h"

namespace rizid {

enum Scan : int { kDiagonalScan, kHorizontalScan, kVerticalScan };  // scanIdx
inline constexpr std::array kScans = {kDiagonalScan, kHorizontalScan, kVerticalScan};

// The scan of a TU in an intra CU (7.4.9.11). Inter CUs always use the diagonal one.
constexpr Scan intra_scan(int mode, int log2_size, bool chroma) {
  if (log2_size > (chroma ? 2 : 3)) return kDiagonalScan;
  if (mode >= 6 && mode <= 14) return kVerticalScan;
  if (mode >= 22 && mode <= 30) return kHorizontalScan;
  return kDiagonalScan;
}

// A scan of a square of up to 8x8 cells, numbered x + kStride * y.
template <int kStride>
struct ScanOrder {
  std::array<uint8_t, kStride * kStride> cell{};   // by scan position
  std::array<uint8_t, kStride * kStride> index{};  // the scan position, by cell

  constexpr ScanOrder(Scan scan, int size) {
    int count = 0;
    const auto visit = [&](int x, int y) {
      if (x >= size || y >= size) return;
      cell[count] = static_cast<uint8_t>(x + kStride * y);
      index[x + kStride * y] = static_cast<uint8_t>(count++);
    };
    for (int line = 0; line < 2 * size; ++line) {
      for (int i = 0; i < size; ++i) {
        if (scan == kDiagonalScan && i <= line) visit(i, line - i);
        if (scan == kHorizontalScan) visit(i, line);
        if (scan == kVerticalScan) visit(line, i);
      }
    }
  }

  constexpr Position position(int i) const { return {cell[i] % kStride, cell[i] / kStride}; }
};

template <int kStride, int kSize>
inline constexpr std::array<ScanOrder<kStride>, 3> kScanOrders = {
    {{kDiagonalScan, kSize}, {kHorizontalScan, kSize}, {kVerticalScan, kSize}}};

}  // namespace rizid
