/*
 * Splits a byte stream into NAL units at their start codes and undoes the escaping of their bytes.
 * take_nal_unit() moves `stream` past the unit it returns, so repeated calls walk the stream until
 * no start code is left.
 */
#include "bitstream/byte_stream.h"

#include <algorithm>
#include <array>

namespace rizid {
namespace {

using Cursor = std::span<const uint8_t>::iterator;

constexpr std::array<uint8_t, 3> kStartCodePrefix{0, 0, 1};

Cursor find_start_code(Cursor first, Cursor end) {
  return std::search(first, end, kStartCodePrefix.begin(), kStartCodePrefix.end());
}

// Where the run of zero bytes that ends at `end` begins.
Cursor before_zeros(Cursor first, Cursor end) {
  while (end != first && end[-1] == 0) --end;
  return end;
}

}  // namespace

std::optional<ByteStreamNalUnit> take_nal_unit(std::span<const uint8_t>& stream) {
  const Cursor start_code = find_start_code(stream.begin(), stream.end());
  if (start_code == stream.end()) return std::nullopt;

  const Cursor header = start_code + kStartCodePrefix.size();
  const Cursor next_start_code = find_start_code(header, stream.end());
  const Cursor payload_end = before_zeros(header, next_start_code);
  // Zeros before a next start code stay in the stream and are framed with that unit; at the end of
  // the stream they go to this one.
  const Cursor framed_end = next_start_code == stream.end() ? stream.end() : payload_end;
  const ByteStreamNalUnit unit{.framed = {before_zeros(stream.begin(), start_code), framed_end},
                               .bytes = {header, payload_end}};
  stream = {framed_end, stream.end()};
  return unit;
}

std::optional<std::vector<uint8_t>> remove_emulation_prevention(std::span<const uint8_t> escaped) {
  std::vector<uint8_t> bytes;
  bytes.reserve(escaped.size());
  int zeros = 0;
  bool after_escape = false;
  for (const uint8_t byte : escaped) {
    // Refuses two zeros followed by 0, 1 or 2, and an escape followed by more than 3.
    if ((zeros == 2 && byte < 3) || (after_escape && byte > 3)) return std::nullopt;
    // 00 00 03 01 gives 00 00 01: the 3 is dropped and restarts the count.
    after_escape = zeros == 2 && byte == 3;
    if (!after_escape) bytes.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return bytes;
}

}  // namespace rizid
