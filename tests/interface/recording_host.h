/*
 * Gives the interface tests an encoder with its input and output attached. Pictures are made up in
 * submit, pass through the encoder and come back through the static callback, which appends each
 * access unit to the host it gets as context. Since the encoder holds a pointer to the host, the
 * host must stay where it was built.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interface/rizid_video_encoder.h"

namespace rizid {

using Bytes = std::vector<uint8_t>;

struct AccessUnit {
  Bytes bytes;
  uint64_t user_value = 0;
  bool intra = false;

  // Each from its header on, without trailing zeros.
  std::vector<Bytes> nal_units() const {
    std::vector<Bytes> units;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // In a start code of four bytes, the first zero does not match yet and lands in the unit
      // before; it is removed when the next three bytes match.
      if (i + 2 < bytes.size() && bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
        while (!units.empty() && units.back().back() == 0) units.back().pop_back();
        units.emplace_back();
        i += 2;
      } else if (!units.empty()) {
        units.back().push_back(bytes[i]);
      }
    }
    return units;
  }

  std::vector<int> nal_types() const {
    std::vector<int> types;
    // The type is the six bits below the top bit of the first byte: 0x40 gives 32, a VPS.
    for (const Bytes& unit : nal_units()) types.push_back(unit.at(0) >> 1);
    return types;
  }
};

// Feeds an encoder tiny pictures and keeps what it delivers; read that only after Flush or Close.
struct RecordingHost {
  explicit RecordingHost(const char* pattern = nullptr, int threads = 2) {
    encoder.SetPictureSize(64, 64);
    encoder.SetGopPattern(pattern);
    encoder.SetThreadCount(threads);
    encoder.SetOutputCallback(this, record);
  }

  static void record(void* context, const uint8_t* data, uint32_t size, uint64_t user_value,
                     int32_t intra) {
    RecordingHost& host = *static_cast<RecordingHost*>(context);
    host.units.push_back({Bytes(data, data + size), user_value, intra == 1});
  }

  void open() {
    ASSERT_EQ(encoder.Open(0), kResultOk);
    // Cleared after Open, so that units from an earlier encode that was still open go too.
    units.clear();
    submitted = 0;
  }

  // A moving pattern, with the display number as the user value.
  Result submit() {
    uint32_t width = 0, height = 0;
    encoder.GetAlignedPictureSize(&width, &height);
    Bytes picture(width * height * 3 / 2);
    for (size_t i = 0; i < picture.size(); ++i) {
      // Each picture is the one before moved left by one sample: column 5 of picture 0 and column
      // 4 of picture 1 both start with 15.
      picture[i] = static_cast<uint8_t>((i % width + submitted) * 3 + i / width);
    }
    return encoder.EncodeFrame(picture.data(), 0, 0, submitted++, 0, 0);
  }

  void submit(int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(submit(), kResultOk);
  }

  void encode(int count) {
    open();
    submit(count);
    encoder.Flush();
  }

  // The display numbers in the order of delivery.
  std::string order() const {
    std::string text;
    for (const AccessUnit& unit : units) text += std::to_string(unit.user_value) + ' ';
    return text;
  }

  std::vector<AccessUnit> units;
  uint64_t submitted = 0;
  // Declared last and so destroyed first, while units can still take deliveries.
  RIZIDVideoEncoder encoder;
};

}  // namespace rizid
