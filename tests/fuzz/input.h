// An input of the fuzzer is one byte that selects the host's settings, and then a byte stream that
// is offered as the VPS, the SPS and the PPS alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "support/random_settings.h"

namespace rizid::test {

// Just enough for three tile rows; a larger SPS is parsed and checked, but Open refuses it.
inline constexpr int kMaxFuzzedArea = 256 * 192;

inline Settings fuzzed_settings(uint8_t selector, int width, int height) {
  constexpr int kSamplesPerEncode = 20'000;
  Dice dice(selector);
  Settings settings = random_settings(dice);
  const int area = round_up(width, kMaxCtuSize) * round_up(height, kMaxCtuSize);
  if (area <= kMaxFuzzedArea) {
    settings.width = width;
    settings.height = height;
  } else {
    settings.width = settings.height = 16;
  }
  settings.frames = 2 + kSamplesPerEncode / area;
  settings.threads = std::min(settings.threads, 2);
  return settings;
}

}  // namespace rizid::test
