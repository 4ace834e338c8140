/*
 * Checks what cabac_init_ctu_maps leaves in a CTU's maps: a ring of 4x4 units copied from the
 * neighbouring CTUs, and defaults elsewhere. The neighbours and the CTU itself are filled with
 * marks beforehand, so a wrong source or a stale unit shows up.
 */
#include "cabac/ctu_maps.h"

#include <gtest/gtest.h>

#include <tuple>

namespace rizid {
namespace {

auto fields(const CuSummary& cu) { return std::tuple(cu.depth, cu.skip, cu.intra, cu.qp); }

// No two units of a record are alike, nor two records.
CtuRecord marked_record(uint8_t mark) {
  CtuRecord ctu;
  ctu.cus.fill({mark, true, false, 0});
  ctu.intra_modes.fill(mark);
  ctu.sao.merge_left = true;
  for (int y = 0; y < kMaxCtuSize; y += 4) {
    for (int x = 0; x < kMaxCtuSize; x += 4) {
      // Runs from 0 to 4 * 60 + 15 = 255, so each 4x4 unit gets its own value and a byte just
      // suffices.
      ctu.cus[{x, y}].qp = ctu.intra_modes[{x, y}] = static_cast<uint8_t>(4 * y + x / 4);
    }
  }
  return ctu;
}

TEST(CtuMaps, RingsRepeatTheAvailableNeighboursAndAllElseIsReset) {
  const CtuRecord left = marked_record(1), above = marked_record(2);
  const CtuRecord above_right = marked_record(3), above_left = marked_record(4);
  for (const int size : {16, 32, 64}) {
    for (const bool available : {false, true}) {
      CtuRecord ctu = marked_record(5);
      const CtuNeighbours all{&left, &above, &above_right, &above_left};
      cabac_init_ctu_maps(ctu, available ? all : CtuNeighbours{}, size);
      EXPECT_FALSE(ctu.sao.merge_left);

      for (int y = -4; y <= size; y += 4) {
        for (int x = -4; x <= size; x += 4) {
          // Maps a ring position to the unit of the neighbour that touches it: for size 16, x = -4
          // becomes 12 and x = 16 becomes 0.
          const Position wrapped{(x + size) % size, (y + size) % size};
          const bool in_left = available && x < 0 && y >= 0 && y < size;
          CuSummary cu = in_left ? left.cus[wrapped] : CuSummary{};
          if (available && y < 0) {
            cu = (x < 0 ? above_left : x < size ? above : above_right).cus[wrapped];
            // The corner takes its other fields from the neighbour, but not the depth.
            if (x < 0) cu.depth = 0;
          }
          // Modes come from the left alone. Above the CTU, DC is expected even when that neighbour
          // is available.
          const int mode = in_left ? left.intra_modes[wrapped] : kIntraDc;
          const Position at{x, y};
          ASSERT_EQ(fields(ctu.cus[at]), fields(cu)) << size << ": " << x << ", " << y;
          ASSERT_EQ(ctu.intra_modes[at], mode) << size << ": " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace rizid
