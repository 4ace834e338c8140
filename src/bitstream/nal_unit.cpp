/*
 * Builds an access unit in the caller's buffer. After output_bitstream_start has set the target,
 * each NAL unit takes a begin_rbsp, the writing of its payload, and a write_nal_unit that frames
 * and escapes it.
 */
#include "bitstream/nal_unit.h"

namespace rizid {

void output_bitstream_start(OutputBitstream& stream, BitstreamBuffer& target) {
  target.length = 0;
  stream.target = &target;
  stream.long_start_code = true;
}

BitWriter begin_rbsp(OutputBitstream& stream) {
  stream.rbsp.length = 0;
  return BitWriter(stream.rbsp);
}

void write_nal_unit(OutputBitstream& stream, NalUnitType type) {
  const bool is_parameter_set = type >= NalUnitType::kVps;
  BitWriter writer(*stream.target);
  write_bits(writer, stream.long_start_code || is_parameter_set ? 32 : 24, 1);
  write_bits(writer, 16, nal_unit_header(type));
  insert_emulation_prevention(*stream.target, stream.rbsp.bytes());
  stream.long_start_code = false;
}

void insert_emulation_prevention(BitstreamBuffer& output, std::span<const uint8_t> rbsp) {
  // At worst, in a run of zeros, every second byte brings one more.
  output.make_room(rbsp.size() + rbsp.size() / 2);
  int zeros = 0;
  for (const uint8_t byte : rbsp) {
    if (zeros == 2 && byte <= 3) {
      output.data[output.length++] = 3;
      // The byte written next starts a new count.
      zeros = 0;
    }
    output.data[output.length++] = byte;
    zeros = byte == 0 ? zeros + 1 : 0;
  }
}

}  // namespace rizid
