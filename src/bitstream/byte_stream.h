// Takes a byte stream (Annex B) apart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rizid {

struct ByteStreamNalUnit {
  std::span<const uint8_t> framed;  // with its start code and the zero bytes around it
  std::span<const uint8_t> bytes;   // header and payload, still escaped
};

// Takes the first NAL unit, and whatever precedes it, off `stream`. Zero bytes between two units
// count with the second.
std::optional<ByteStreamNalUnit> take_nal_unit(std::span<const uint8_t>& stream);

// Nothing when `escaped` holds a sequence that no NAL unit may contain (7.4.2).
std::optional<std::vector<uint8_t>> remove_emulation_prevention(std::span<const uint8_t> escaped);

}  // namespace rizid
