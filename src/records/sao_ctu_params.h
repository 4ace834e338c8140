#pragma once

#include <array>
#include <cstdint>

#include "records/plane.h"

namespace rizid {

enum class SaoType : uint8_t { kOff, kBand, kEdge };  // SaoTypeIdx

struct SaoComponentParams {
  SaoType type_idx = SaoType::kOff;
  uint8_t band_position = 0;
  uint8_t eo_class = 0;
  std::array<uint8_t, 4> offset_abs{};
  std::array<bool, 4> offset_sign{};  // band offsets only; true is negative

  // What is added to band `band_position` + i, or to edge category i + 1.
  constexpr int offset(int i) const {
    const bool negative = type_idx == SaoType::kBand ? offset_sign[i] : i >= 2;
    return negative ? -offset_abs[i] : offset_abs[i];
  }
};

// The sao() syntax of one CTU (7.3.8.3). A merged CTU holds a copy of its neighbour's components.
struct SaoCtuParams {
  bool merge_left = false;
  bool merge_up = false;
  std::array<SaoComponentParams, 3> components{};  // Cb and Cr share their type and edge class
};

}  // namespace rizid
