#pragma once

#include <array>
#include <cstdint>

namespace rizid {

// What one component of a motion vector costs: entry `kReach` + d is for a difference of d quarter
// samples from the predictor. One table for each distinct motion lambda; read-only during an
// encode.
struct MvCostTables {
  static constexpr int kReach = 16384;
  using Table = std::array<uint16_t, 2 * kReach + 1>;

  std::array<Table, 29> tables;
};

}  // namespace rizid
