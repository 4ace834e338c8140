// Writes the descriptors of 7.2, most significant bit first.
#pragma once

#include <cstdint>

#include "records/bitstream_buffer.h"

namespace rizid {

// Appends to a buffer, which grows as needed. Only whole bytes reach it.
struct BitWriter {
  explicit BitWriter(BitstreamBuffer& buffer) : output(buffer) {}

  BitstreamBuffer& output;
  uint64_t pending = 0;  // the low `pending_bits` bits have yet to fill a byte
  int pending_bits = 0;
};

// u(n): the low `count` bits of `value`, up to 56 of them.
void write_bits(BitWriter& writer, int count, uint64_t value);

// Returns `flag`, so that writing it can head the branch that it announces.
bool write_flag(BitWriter& writer, bool flag);

void write_ue(BitWriter& writer, uint32_t value);
void write_se(BitWriter& writer, int value);

// A one, then zeros up to the byte boundary: rbsp_trailing_bits() and byte_alignment().
void write_rbsp_trailing_bits(BitWriter& writer);

}  // namespace rizid
