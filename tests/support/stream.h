#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "records/slice_state.h"
#include "support/picture.h"

namespace rizid::test {

using Bytes = std::vector<uint8_t>;

struct CodedPicture {
  int display_number = 0;
  SliceType type = SliceType::kI;
  NalUnitType nal_unit_type = NalUnitType::kIdrNLp;
  Bytes access_unit;
  Picture output;  // the encoder's own final picture, cropped
};

// Pictures in coding order, the first of them an I picture.
using Stream = std::vector<CodedPicture>;

Bytes bytes_of(const Stream& stream);

// Continues `stream` with a later encode.
void append_stream(Stream& stream, const Stream& more);

// Whether `decoded` is exactly what a decoder has to output: all pictures in display order, but for
// those that lead the first one and cannot be decoded without what came before.
Fault compare_output(const Stream& stream, std::span<const Picture> decoded);

}  // namespace rizid::test
