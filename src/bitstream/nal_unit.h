// Frames payloads as the NAL units of a byte stream (7.3.1, Annex B).
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/bit_writer.h"
#include "records/bitstream_buffer.h"
#include "records/slice_state.h"

namespace rizid {

// Where one frame thread writes its access units.
struct OutputBitstream {
  BitstreamBuffer* target = nullptr;
  bool long_start_code = true;  // the next NAL unit opens the access unit
  BitstreamBuffer rbsp{1024};   // the parameter set or slice header being written
};

// Begins an access unit in `target`, which it empties.
void output_bitstream_start(OutputBitstream& stream, BitstreamBuffer& target);

// A writer for the payload of the next NAL unit.
BitWriter begin_rbsp(OutputBitstream& stream);

// Appends start code, NAL unit header and the payload written since begin_rbsp, escaped. Parameter
// sets and the first NAL unit of an access unit get the four-byte start code.
void write_nal_unit(OutputBitstream& stream, NalUnitType type);

// The two bytes of nal_unit_header() in layer 0 and sub-layer 0.
constexpr uint32_t nal_unit_header(NalUnitType type) {
  return static_cast<uint32_t>(type) << 9 | 1;
}

// Appends `rbsp` to `output` with a 3 between two zeros and any byte below 4.
void insert_emulation_prevention(BitstreamBuffer& output, std::span<const uint8_t> rbsp);

}  // namespace rizid
