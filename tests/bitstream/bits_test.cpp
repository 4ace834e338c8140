/*
 * Checks bit-level coding from both ends: values written through a BitWriter must equal bit
 * strings spelled out by hand, and the same strings must read back as those values. Above that,
 * escaping is checked in both directions, and NAL units are framed and split at start codes.
 * rbsp_from closes its output with the trailing bits just as rbsp_of does, so that the two compare
 * whole.
 */
#include <gtest/gtest.h>

#include "bitstream/bit_buffer.h"
#include "bitstream/bit_strings.h"
#include "bitstream/bit_writer.h"
#include "bitstream/byte_stream.h"
#include "bitstream/ceil_log2.h"

namespace rizid {
namespace {

static_assert(ceil_log2(0) == 32 && ceil_log2(1) == 0 && ceil_log2(2) == 1);
static_assert(ceil_log2(256) == 8 && ceil_log2(257) == 9);

template <class Write>
Bytes rbsp_from(Write write) {
  BitstreamBuffer buffer;
  BitWriter writer(buffer);
  write(writer);
  write_rbsp_trailing_bits(writer);
  return to_vector(buffer.bytes());
}

// A signed value v takes the unsigned code 2v - 1 if positive and -2v otherwise, so one string
// serves both: code 3 is +2, code 4 is -2. The last row has 31 leading zeros, and its 32 ones are
// 2^32 - 1, less 1 for the code number.
TEST(ExpGolomb, WritesAndReadsTheCodesOfTheStandard) {
  const struct {
    std::string bits;
    uint32_t ue;
    int se;
  } codes[] = {
      {"1", 0, 0},      {"010", 1, 1},
      {"011", 2, -1},   {"00100", 3, 2},
      {"00101", 4, -2}, {std::string(31, '0') + std::string(32, '1'), UINT32_MAX - 1, -INT32_MAX}};
  for (const auto& code : codes) {
    const Bytes rbsp = rbsp_of(code.bits);
    EXPECT_EQ(rbsp_from([&](BitWriter& writer) { write_ue(writer, code.ue); }), rbsp);
    EXPECT_EQ(rbsp_from([&](BitWriter& writer) { write_se(writer, code.se); }), rbsp);
    BitBuffer as_ue(rbsp), as_se(rbsp);
    EXPECT_TRUE(bitbuffer_more_rbsp_data(as_ue));
    EXPECT_EQ(bitbuffer_read_ue(as_ue), code.ue);
    EXPECT_EQ(bitbuffer_read_se(as_se), code.se);
    EXPECT_FALSE(as_ue.broken || bitbuffer_more_rbsp_data(as_ue));
  }
}

// The offset moves the 44-bit field across each alignment within a byte. Excess high bits must be
// dropped: of 0xFD only the low three, 101, may appear.
TEST(BitWriter, KeepsEachValueInsideItsField) {
  for (int offset = 0; offset < 8; ++offset) {
    const Bytes rbsp = rbsp_from([&](BitWriter& writer) {
      write_bits(writer, offset, UINT64_MAX);
      write_bits(writer, 44, 0);
      write_bits(writer, 3, 0xFD);
    });
    EXPECT_EQ(rbsp, rbsp_of(std::string(offset, '1') + std::string(44, '0') + "101"));
  }
}

// The stop bit is not data. "0010" closed with it begins 00101, which would read as 4 if the stop
// bit were taken for the missing fifth bit; 0x80 followed by a zero byte likewise holds no code.
// The last string has 32 leading zeros, one more than is accepted.
TEST(BitBuffer, BreaksOnACodeThatIsCutShortOrTooLong) {
  for (const Bytes& rbsp : {Bytes{}, Bytes{0x80, 0}, rbsp_of("0000"), rbsp_of("0010"),
                            rbsp_of(std::string(32, '0') + "1" + std::string(32, '0'))}) {
    BitBuffer buffer(rbsp);
    EXPECT_EQ(bitbuffer_read_ue(buffer), 0u);
    EXPECT_TRUE(buffer.broken) << bits_of(rbsp);
  }
}

// A 03 goes between two zeros and a following byte of at most 3. The count of zeros restarts after
// it, so four zeros and a 01 take two such bytes.
TEST(EmulationPrevention, IsInsertedAndRemoved) {
  const std::pair<const char*, const char*> cases[] = {{"00 00 00 00 01", "00 00 03 00 00 03 01"},
                                                       {"00 00 04", "00 00 04"},
                                                       {"07 00 00", "07 00 00"},
                                                       {"00 00 02", "00 00 03 02"},
                                                       {"00 00 03 00 03", "00 00 03 03 00 03"}};
  for (const auto& [rbsp, payload] : cases) {
    EXPECT_EQ(escaped(hex(rbsp)), hex(payload));
    EXPECT_EQ(remove_emulation_prevention(hex(payload)), hex(rbsp));
  }
  // Two zeros may be followed neither by a byte below 3 nor by a 03 that escapes nothing, as
  // before 04.
  for (const char* illegal : {"00 00 00 07", "00 00 02", "00 00 03 04"}) {
    EXPECT_FALSE(remove_emulation_prevention(hex(illegal))) << illegal;
  }
}

TEST(NalUnit, OnlyParameterSetsAndTheFirstUnitHaveTheLongStartCode) {
  const auto write_units = [](OutputBitstream& stream) {
    for (const NalUnitType type : {NalUnitType::kTrailR, NalUnitType::kPps, NalUnitType::kCra}) {
      BitWriter writer = begin_rbsp(stream);
      write_rbsp_trailing_bits(writer);
      write_nal_unit(stream, type);
    }
  };
  EXPECT_EQ(written_by(write_units),
            hex("00 00 00 01 02 01 80  00 00 00 01 44 01 80  00 00 01 2a 01 80"));
}

// Each call moves the span past the unit it returns. Bytes ahead of the first start code are
// dropped, an empty unit still counts, and trailing zeros stay in the framed bytes but not in the
// inner ones.
TEST(ByteStream, SplitsAtStartCodesButNotAtEscapedOnes) {
  const Bytes bytes = hex("ff 00 00 00 01 aa 00 00 03 01  00 00 01  00 00 00 01 bb 00 00");
  std::span<const uint8_t> stream = bytes;
  const std::pair<const char*, const char*> units[] = {
      {"00 00 00 01 aa 00 00 03 01", "aa 00 00 03 01"},
      {"00 00 01", ""},
      {"00 00 00 01 bb 00 00", "bb"}};
  for (const auto& [framed, inner] : units) {
    const auto unit = take_nal_unit(stream);
    ASSERT_TRUE(unit);
    EXPECT_EQ(to_vector(unit->framed), hex(framed));
    EXPECT_EQ(to_vector(unit->bytes), hex(inner));
  }
  EXPECT_FALSE(take_nal_unit(stream));
}

}  // namespace
}  // namespace rizid
