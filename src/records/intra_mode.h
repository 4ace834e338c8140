// Intra prediction modes, numbered as in the standard (8.4.2).
#pragma once

#include <array>
#include <cstdint>

namespace rizid {

inline constexpr int kIntraPlanar = 0;
inline constexpr int kIntraDc = 1;
inline constexpr int kIntraFirstAngular = 2;
inline constexpr int kIntraHorizontal = 10;
inline constexpr int kIntraDiagonal = 18;  // the first mode that predicts from the row above
inline constexpr int kIntraVertical = 26;
inline constexpr int kIntraLastAngular = 34;
inline constexpr int kIntraModeCount = 35;

using MostProbableModes = std::array<uint8_t, 3>;

// A luma mode and the way it is signalled.
struct IntraLumaMode {
  uint8_t mode = kIntraDc;
  bool most_probable = false;  // prev_intra_luma_pred_flag
  uint8_t index = 0;           // mpm_idx if so, else rem_intra_luma_pred_mode

  static constexpr IntraLumaMode signalled(int mode, const MostProbableModes& candidates) {
    int remainder = mode;
    for (uint8_t i = 0; i < 3; ++i) {
      if (candidates[i] == mode) return {static_cast<uint8_t>(mode), true, i};
      remainder -= candidates[i] < mode;
    }
    return {static_cast<uint8_t>(mode), false, static_cast<uint8_t>(remainder)};
  }
};

// The modes that intra_chroma_pred_mode 0 to 3 name; 4 takes over the luma mode.
inline constexpr std::array<uint8_t, 4> kChromaModeCandidates = {kIntraPlanar, kIntraVertical,
                                                                 kIntraHorizontal, kIntraDc};
inline constexpr int kChromaModeFromLuma = 4;

// The mode that predicts chroma (8.4.3).
constexpr int derive_chroma_mode(int intra_chroma_pred_mode, int luma_mode) {
  if (intra_chroma_pred_mode == kChromaModeFromLuma) return luma_mode;
  const int mode = kChromaModeCandidates[intra_chroma_pred_mode];
  return mode == luma_mode ? kIntraLastAngular : mode;
}

}  // namespace rizid
