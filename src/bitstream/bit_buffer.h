// Reads the descriptors of 7.2 from an RBSP, most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rizid {

// Any bytes may be read in any way. What cannot be read gives 0 and sets `broken`.
struct BitBuffer {
  // The data ends before the stop bit of rbsp_trailing_bits(), which must lie in the last byte.
  explicit BitBuffer(std::span<const uint8_t> rbsp);

  std::span<const uint8_t> bytes;
  size_t position = 0;  // in bits
  size_t end = 0;       // the position of the stop bit
  bool broken = false;  // a read went past `end`, or met a code for a value above 2^32 - 2
};

// u(n), up to 32 bits.
uint32_t bitbuffer_read_bits(BitBuffer& buffer, int count);
uint32_t bitbuffer_read_ue(BitBuffer& buffer);
int32_t bitbuffer_read_se(BitBuffer& buffer);

bool bitbuffer_more_rbsp_data(const BitBuffer& buffer);

}  // namespace rizid
