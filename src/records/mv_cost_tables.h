#pragma once

#include <array>
#include <cstdint>

namespace rizid {

// What one component of a motion vector costs, by its distance from the predictor in quarter
// samples: one table for each distinct motion lambda. Read-only while an encode runs.
struct MvCostTables {
  static constexpr int kMaxDistance = 16384;
  using Table = std::array<uint16_t, kMaxDistance + 1>;

  std::array<Table, 29> tables;
};

}  // namespace rizid
