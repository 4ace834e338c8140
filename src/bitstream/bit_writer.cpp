/*
 * Collects bits in a 64-bit word and moves whole bytes to the output, so at most seven stay
 * pending between calls.
 */
#include "bitstream/bit_writer.h"

#include <bit>

namespace rizid {

void write_bits(BitWriter& writer, int count, uint64_t value) {
  // Seven pending bits and 56 new ones still fit in 64.
  writer.pending = writer.pending << count | (value & ((uint64_t{1} << count) - 1));
  writer.pending_bits += count;

  BitstreamBuffer& output = writer.output;
  output.make_room(sizeof writer.pending);
  while (writer.pending_bits >= 8) {
    writer.pending_bits -= 8;
    output.data[output.length++] = static_cast<uint8_t>(writer.pending >> writer.pending_bits);
  }
}

bool write_flag(BitWriter& writer, bool flag) {
  write_bits(writer, 1, flag);
  return flag;
}

void write_ue(BitWriter& writer, uint32_t value) {
  // Widened so that the largest value does not wrap; 4 becomes 101 behind two zeros.
  const uint64_t codeword = uint64_t{value} + 1;
  const int length = static_cast<int>(std::bit_width(codeword));
  write_bits(writer, length - 1, 0);
  write_bits(writer, length, codeword);
}

void write_se(BitWriter& writer, int value) {
  const int64_t doubled = 2 * int64_t{value};
  write_ue(writer, static_cast<uint32_t>(value > 0 ? doubled - 1 : -doubled));
}

void write_rbsp_trailing_bits(BitWriter& writer) {
  write_flag(writer, true);
  // Adds no bits when the one has just filled a byte.
  write_bits(writer, (8 - writer.pending_bits) % 8, 0);
}

}  // namespace rizid
