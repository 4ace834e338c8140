/*
 * Reads bits up to the stop bit; once `broken` is set it stays set, and later reads give 0 without
 * moving the position.
 */
#include "bitstream/bit_buffer.h"

#include <bit>

namespace rizid {

BitBuffer::BitBuffer(std::span<const uint8_t> rbsp) : bytes(rbsp) {
  if (rbsp.empty() || rbsp.back() == 0) return;
  // A last byte of 0xA0 has five trailing zeros, so two data bits precede its stop bit.
  end = 8 * rbsp.size() - 1 - std::countr_zero(rbsp.back());
}

uint32_t bitbuffer_read_bits(BitBuffer& buffer, int count) {
  const size_t stop = buffer.position + count;
  if (stop > buffer.end) buffer.broken = true;
  if (buffer.broken) return 0;

  uint32_t value = 0;
  for (; buffer.position < stop; ++buffer.position) {
    value = value << 1 | (buffer.bytes[buffer.position / 8] >> (7 - buffer.position % 8) & 1);
  }
  return value;
}

uint32_t bitbuffer_read_ue(BitBuffer& buffer) {
  int leading_zeros = 0;
  while (!buffer.broken && bitbuffer_read_bits(buffer, 1) == 0) {
    if (++leading_zeros == 32) buffer.broken = true;
  }
  // 00101 has two leading zeros and the suffix 01, which gives 3 + 1 = 4.
  const uint32_t suffix = bitbuffer_read_bits(buffer, leading_zeros);
  return buffer.broken ? 0 : (uint32_t{1} << leading_zeros) - 1 + suffix;
}

int32_t bitbuffer_read_se(BitBuffer& buffer) {
  const uint32_t code = bitbuffer_read_ue(buffer);
  // Codes 1, 2 and 3 give 1, -1 and 2.
  const auto magnitude = static_cast<int32_t>((code + 1) / 2);
  return code % 2 == 1 ? magnitude : -magnitude;
}

bool bitbuffer_more_rbsp_data(const BitBuffer& buffer) {
  return !buffer.broken && buffer.position < buffer.end;
}

}  // namespace rizid
