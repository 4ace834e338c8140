// Bytes as readable text, and back.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bitstream/nal_unit.h"

namespace rizid {

using Bytes = std::vector<uint8_t>;

inline Bytes to_vector(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

inline Bytes operator+(Bytes a, const Bytes& b) {
  for (const uint8_t byte : b) a.push_back(byte);
  return a;
}

// "00 1f" gives two bytes.
inline Bytes hex(const std::string& text) {
  std::istringstream in(text);
  Bytes bytes;
  for (int byte = 0; in >> std::hex >> byte;) bytes.push_back(static_cast<uint8_t>(byte));
  return bytes;
}

inline std::string bits_of(std::span<const uint8_t> bytes) {
  std::string bits;
  for (const uint8_t byte : bytes) bits += std::bitset<8>(byte).to_string();
  return bits;
}

// Zeros and ones, grouped by spaces at will, and closed with the trailing bits.
inline Bytes rbsp_of(std::string bits) {
  std::erase(bits, ' ');
  bits += '1';
  bits.resize((bits.size() + 7) / 8 * 8, '0');
  Bytes bytes;
  for (size_t i = 0; i < bits.size(); i += 8) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  }
  return bytes;
}

inline Bytes escaped(const Bytes& rbsp) {
  BitstreamBuffer buffer;
  insert_emulation_prevention(buffer, rbsp);
  return to_vector(buffer.bytes());
}

// What `write(stream, arguments...)` puts into a new access unit.
template <class Write, class... Arguments>
Bytes written_by(Write write, const Arguments&... arguments) {
  BitstreamBuffer buffer;
  OutputBitstream stream;
  output_bitstream_start(stream, buffer);
  write(stream, arguments...);
  return to_vector(buffer.bytes());
}

}  // namespace rizid
