#pragma once

#include <cstdint>
#include <span>

#include "bitstream/bit_buffer.h"
#include "rizid/rizid.h"

namespace rizid {

// Reads the elements of one untrusted parameter set and keeps the first reason to refuse it.
// Reading goes on harmlessly after a refusal, and no element ever comes back outside the range it
// was read with, so a parser can follow the syntax without testing for failure at every step.
class SyntaxReader {
 public:
  // `invalid` is the reason for bytes that are no legal set at all.
  SyntaxReader(std::span<const uint8_t> rbsp, ReasonCode invalid)
      : buffer_(rbsp), invalid_(invalid) {}

  bool flag() { return bits(1) != 0; }
  int bits(int count) { return static_cast<int>(bitbuffer_read_bits(buffer_, count)); }
  uint32_t u32() { return bitbuffer_read_bits(buffer_, 32); }

  int ue(int highest) { return ue(highest, invalid_); }
  int ue(int highest, ReasonCode otherwise) {
    return within(bitbuffer_read_ue(buffer_), 0, highest, otherwise);
  }
  int se(int lowest, int highest) {
    return within(bitbuffer_read_se(buffer_), lowest, highest, invalid_);
  }

  void require(bool condition) { require(condition, invalid_); }
  void require(bool condition, ReasonCode otherwise) {
    if (!condition && !refused()) reason_ = otherwise;
  }

  void skip_extension_data() { buffer_.position = buffer_.end; }
  void require_trailing_bits() { require(!bitbuffer_more_rbsp_data(buffer_)); }

  ReasonCode reason() const {
    return reason_ == kReasonNone && buffer_.broken ? invalid_ : reason_;
  }
  bool refused() const { return reason() != kReasonNone; }

 private:
  int within(int64_t value, int lowest, int highest, ReasonCode otherwise) {
    const bool in_range = value >= lowest && value <= highest;
    require(in_range, otherwise);
    return in_range ? static_cast<int>(value) : lowest;
  }

  BitBuffer buffer_;
  ReasonCode invalid_;
  ReasonCode reason_ = kReasonNone;
};

}  // namespace rizid
