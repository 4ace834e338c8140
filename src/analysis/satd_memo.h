// The SATDs that a CTU's motion searches and merge candidates have measured, by 8x8 block.
//
// A luma prediction depends only on the motion and on where the block lies: clipping a motion that
// points far outside the picture moves only blocks that see nothing but its repeated edge. So the
// SATD of an 8x8 block under one motion never changes within a CTU, and the parts of a CU and the
// CUs inside it, which meet the same vectors and candidates again, find much of what they measure
// done.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "kernels/distortion.h"
#include "records/geometry.h"
#include "records/motion.h"
#include "records/plane.h"

namespace rizid {

class SatdMemo {
 public:
  // Forgets everything, for the CTU at `origin`. Fast mode never fills the memo, nor do I slices.
  void start_ctu(Position origin) {
    origin_ = origin;
    sources_ready_ = 0;
    if (motion_count_ == 0) return;
    motion_count_ = 0;
    slots_.fill(0);
  }

  // The SATD of `block` of the source against the prediction of `block`, given in the picture,
  // under `motion`. `predict` gives that prediction, and is called only if some of it is needed.
  template <class Predict>
  uint32_t satd(ConstPlane source, const Rect& block, const Motion& motion, Predict predict) {
    return measure(source, block, Key::of(motion), predict);
  }

  // The same for Motion::uni(list, mv).
  template <class Predict>
  uint32_t satd(ConstPlane source, const Rect& block, int list, Mv mv, Predict predict) {
    return measure(source, block, Key::uni(list, mv), predict);
  }

 private:
  static constexpr int kCell = 8;
  static constexpr int kCols = kMaxCtuSize / kCell;  // eight, so that a row of cells is a byte
  static constexpr int kMotions = 256;  // enough for most CTUs; the rest are measured anew
  static constexpr int kSlotBits = 9;   // twice as many slots as motions keeps probes short

  // A motion as two numbers, which compare faster than its fields.
  struct Key {
    uint64_t vectors = 0;
    uint16_t references = 0;

    static uint64_t bits(Mv mv) {
      return uint64_t{static_cast<uint16_t>(mv.x)} | uint64_t{static_cast<uint16_t>(mv.y)} << 16;
    }
    static Key of(const Motion& motion) {
      return {bits(motion.mv[0]) | bits(motion.mv[1]) << 32,
              static_cast<uint16_t>(motion.ref_idx[0] | motion.ref_idx[1] << 8)};
    }
    // Without forming the motion, whose fields, stored one by one, would be loaded as one.
    static Key uni(int list, Mv mv) {
      constexpr uint16_t kUnused = kNoReference;
      return {bits(mv) << 32 * list, static_cast<uint16_t>(list == 0 ? kUnused << 8 : kUnused)};
    }
    bool operator==(const Key&) const = default;

    unsigned slot() const {
      const uint64_t mixed = (vectors ^ uint64_t{references} << 40) * 0x9E37'79B9'7F4A'7C15;
      return static_cast<unsigned>(mixed >> (64 - kSlotBits));
    }
  };

  // The 8x8 cells of the CTU under one motion, row after row.
  struct Cells {
    uint64_t measured;  // a bit for each cell
    std::array<uint32_t, kCols * kCols> satds;
  };

  // The bits of `cols` x `rows` cells at the top left.
  static uint64_t cell_bits(int cols, int rows) {
    constexpr uint64_t kFirstOfEachRow = 0x0101'0101'0101'0101;
    const uint64_t rows_used =
        rows == kCols ? kFirstOfEachRow : kFirstOfEachRow & ((uint64_t{1} << kCols * rows) - 1);
    return ((uint64_t{1} << cols) - 1) * rows_used;
  }

  template <class Predict>
  uint32_t measure(ConstPlane source, const Rect& block, const Key& key, Predict predict) {
    const int left = block.x - origin_.x, top = block.y - origin_.y;
    const bool on_grid = (left | top | block.width | block.height) % kCell == 0 && left >= 0 &&
                         top >= 0 && left + block.width <= kMaxCtuSize &&
                         top + block.height <= kMaxCtuSize;
    Cells* const cells = on_grid ? cells_of(key) : nullptr;
    if (!cells) return satd_wxh(source, predict(), block.width, block.height);

    const int cols = block.width / kCell, rows = block.height / kCell;
    const int first = top / kCell * kCols + left / kCell;
    uint32_t* const satds = &cells->satds[first];
    const uint64_t covered = cell_bits(cols, rows) << first;
    const uint64_t missing = covered & ~cells->measured;
    cells->measured |= covered;
    if (missing == 0) return sum_of_cells(satds, cols, rows);  // the common case, kept plain

    const SatdSource8x8* const sources = prepare_sources(source, first, missing);
    const ConstPlane prediction = predict();
    if (missing == covered) {
      return satd_by_8x8(sources, kCols, prediction, block.width, block.height, satds, kCols);
    }
    uint32_t total = 0;
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < cols; ++col) {
        uint32_t& value = satds[row * kCols + col];
        if (missing >> (first + row * kCols + col) & 1) {
          value = sources[row * kCols + col].satd(prediction.at(kCell * col, kCell * row));
        }
        total += value;
      }
    }
    return total;
  }

  // Works out the source's part of the cells in `wanted` that lack it, where `source` holds the
  // samples from cell `first` on; returns that of cell `first`.
  const SatdSource8x8* prepare_sources(ConstPlane source, int first, uint64_t wanted) {
    for (uint64_t lacking = wanted & ~sources_ready_; lacking != 0; lacking &= lacking - 1) {
      const int cell = std::countr_zero(lacking);
      const int x = kCell * (cell % kCols - first % kCols),
                y = kCell * (cell / kCols - first / kCols);
      sources_[cell] = SatdSource8x8(source.at(x, y));
    }
    sources_ready_ |= wanted;
    return &sources_[first];
  }

  static uint32_t sum_of_cells(const uint32_t* satds, int cols, int rows) {
    uint32_t total = 0;
    for (int row = 0; row < rows; ++row, satds += kCols) {
      for (int col = 0; col < cols; ++col) total += satds[col];
    }
    return total;
  }

  // Null if the memo is full.
  Cells* cells_of(const Key& key) {
    unsigned slot = key.slot();
    for (; slots_[slot] != 0; slot = (slot + 1) % slots_.size()) {
      const int entry = slots_[slot] - 1;
      if (keys_[entry] == key) return &cells_[entry];
    }
    if (motion_count_ == kMotions) return nullptr;
    keys_[motion_count_] = key;
    cells_[motion_count_].measured = 0;
    slots_[slot] = static_cast<uint16_t>(++motion_count_);
    return &cells_[motion_count_ - 1];
  }

  Position origin_;
  // The source is the same for every motion, so its part of a cell's SATD is found once.
  uint64_t sources_ready_ = 0;  // a bit for each cell
  std::array<SatdSource8x8, kCols * kCols> sources_;
  int motion_count_ = 0;
  std::array<uint16_t, 1 << kSlotBits> slots_{};  // 0 for none, or 1 + the motion's entry
  std::array<Key, kMotions> keys_;
  std::array<Cells, kMotions> cells_;
};

}  // namespace rizid
