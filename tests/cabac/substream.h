// Both ends of a substream: a writer with its buffer, and the standard's decoding engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cabac/context_state.h"
#include "cabac/engine.h"

namespace rizid {

// The coder holds raw pointers into buffer, so the buffer must not be resized, and a copy of the
// coder can write only while this object lives. Counting with such a copy needs just its contexts.
struct Substream {
  std::vector<uint8_t> buffer;
  CabacCoder coder;

  explicit Substream(SliceType type = SliceType::kI, int qp = 26) : buffer(1 << 20) {
    cabac_init_contexts(coder, type, qp);
    cabac_start_writer(coder, buffer.data(), qp);
  }

  std::vector<uint8_t> finish() {
    cabac_encode_terminate_1_flush(coder);
    return {coder.buffer_start, coder.write_pos};
  }
};

// Also fails the test where escapes are missing or needless (7.4.2).
inline std::vector<uint8_t> unescape(const std::vector<uint8_t>& escaped) {
  std::vector<uint8_t> bytes;
  int zeros = 0;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (zeros == 2 && escaped[i] <= 3) {
      EXPECT_EQ(escaped[i], 3) << "at byte " << i;
      EXPECT_LE(escaped.at(i + 1), 3) << "at byte " << i;
      // The count starts again after an escape, so 0 0 3 0 0 3 1 loses both threes.
      zeros = 0;
      continue;
    }
    bytes.push_back(escaped[i]);
    zeros = escaped[i] == 0 ? zeros + 1 : 0;
  }
  return bytes;
}

// 9.3.4.3, bit by bit.
class ArithmeticDecoder {
 public:
  ArithmeticDecoder(std::vector<uint8_t> bytes, const CabacContexts& contexts)
      : bytes_(std::move(bytes)) {
    for (const uint8_t state : contexts)
      models_.push_back({p_state_idx_of(state), mps_of(state) != 0});
    for (int i = 0; i < 9; ++i) shift_in_bit();
  }

  bool decision(int context) {
    auto& [index, mps] = models_[context];
    // The range is 256 to 510 here, so its bits 7 and 6 pick one of four columns: 510 >> 6 is 7,
    // which gives column 3.
    const int lps_range = kRangeTabLps[index][range_ >> 6 & 3];
    range_ -= lps_range;
    bool bin = mps;
    if (offset_ >= range_) {
      bin = !mps;
      offset_ -= range_;
      range_ = lps_range;
      // Must be tested before index changes: only a less probable bin in state 0 swaps which value
      // is the probable one.
      if (index == 0) mps = !mps;
      index = kTransIdxLps[index];
    } else if (index < 62) {
      ++index;
    }
    renormalise();
    return bin;
  }

  uint32_t bypass(int count = 1) {
    uint32_t bins = 0;
    for (int i = 0; i < count; ++i) {
      // Doubling the offset takes the place of halving the range, so the range stays as it is and
      // no renormalisation is needed.
      shift_in_bit();
      const bool bin = offset_ >= range_;
      if (bin) offset_ -= range_;
      bins = bins << 1 | bin;
    }
    return bins;
  }

  int exp_golomb(int order) {
    int value = 0;
    while (bypass()) value += 1 << order++;
    return value + static_cast<int>(bypass(order));
  }

  bool terminate() {
    range_ -= 2;
    // Returns without renormalising, as no further bins follow a terminating 1.
    if (offset_ >= range_) return true;
    renormalise();
    return false;
  }

  // A terminating 1 whose last bit is the one bit of the alignment, then zeros to the byte's end.
  bool ends_here() {
    if (!terminate() || !bit(position_ - 1)) return false;
    for (; position_ % 8 != 0; ++position_) {
      if (bit(position_)) return false;
    }
    return position_ == 8 * bytes_.size();
  }

  size_t bits_read() const { return position_; }

 private:
  struct Model {
    int p_state_idx;
    bool mps;
  };

  bool bit(size_t i) const { return bytes_.at(i / 8) >> (7 - i % 8) & 1; }
  void shift_in_bit() { offset_ = offset_ << 1 | bit(position_++); }
  void renormalise() {
    for (; range_ < 256; range_ *= 2) shift_in_bit();
  }

  std::vector<uint8_t> bytes_;
  std::vector<Model> models_;
  size_t position_ = 0;
  int range_ = 510;
  int offset_ = 0;
};

}  // namespace rizid
