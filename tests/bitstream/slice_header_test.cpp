/*
 * Compares whole slice NAL units with headers spelled out bit by bit. slice_of builds a slice
 * state against the given parameter sets, a test adjusts it, and expect_header writes it with
 * made-up substreams and checks every byte. The bit strings follow the H.265 syntax order, so a
 * change to the sample parameter sets can add, drop or widen fields in them.
 */
#include "bitstream/slice_header.h"

#include <gtest/gtest.h>

#include "bitstream/bit_strings.h"
#include "bitstream/sample_sets.h"

namespace rizid {
namespace {

SliceState slice_of(const EncoderParams& params, NalUnitType nal_unit_type, SliceType type,
                    const StRefPicSet& references = {}) {
  SliceState slice;
  slice.nal_unit_type = nal_unit_type;
  slice.type = type;
  // Above 255 on purpose: the eight bits of the LSB must keep just the 5.
  slice.poc = 256 + 5;
  slice.qp = 30;
  slice.num_ref_idx_active = {references.num_negative_pics, references.num_positive_pics};
  slice.rps = choose_slice_rps(params.sps, references);
  slice.flags.loop_filter_across_slices = true;
  return slice;
}

// The whole NAL unit must be `header` and then the substreams, unchanged.
void expect_header(const EncoderParams& params, const SliceState& slice, int slice_index,
                   const std::vector<size_t>& substream_lengths, const std::string& header) {
  std::vector<BitstreamBuffer> substreams;
  Bytes data;
  for (const size_t length : substream_lengths) {
    // Each substream starts with bytes that are already escaped, so escaping them a second time
    // would show. A length under 4 would wrap around in the subtraction.
    const Bytes substream = hex("00 00 03 01") + Bytes(length - 4, 0x55);
    substreams.emplace_back().append(substream);
    data = std::move(data) + substream;
  }
  // The NAL unit type sits above the lowest bit of the first header byte. The second byte, 1,
  // stands for layer 0 and temporal id 0.
  const auto first_byte = static_cast<uint8_t>(static_cast<int>(slice.nal_unit_type) << 1);
  EXPECT_EQ(written_by(write_slice_nal_unit, params, slice, slice_index, substreams),
            (Bytes{0, 0, 0, 1, first_byte, 1} + escaped(rbsp_of(header)) + data));
}

TEST(SliceHeader, PictureTypesUnderTheEncodersOwnSets) {
  const auto params = params_for(full_hd_config());
  const struct {
    NalUnitType nal_unit_type;
    SliceType type;
    StRefPicSet references;
    std::string bits;  // up to slice_qp_delta
  } cases[] = {
      {NalUnitType::kIdrNLp, SliceType::kI, {}, "1 0 1 011"},
      {NalUnitType::kCra, SliceType::kI, {}, "1 0 1 011 00000101 0 0 1 1 1"},
      {NalUnitType::kTrailR, SliceType::kP, explicit_set({-1}), "1 1 010 00000101 1 1 0 1"},
      {NalUnitType::kRaslR, SliceType::kB, explicit_set({-1, 1, 3}),
       "1 1 1 00000101 0 0 010 011 1 1 1 1 010 1 1  1 1 010 0 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // 0001000 is a slice_qp_delta of +4. The two ones after it are the filtering across slices and
    // an entry point count of 0.
    expect_header(*params, slice_of(*params, c.nal_unit_type, c.type, c.references), 0, {4},
                  c.bits + "0001000 1 1");
  }
}

TEST(SliceHeader, EntryPoints) {
  const auto params = params_for(full_hd_config());
  const SliceState slice = slice_of(*params, NalUnitType::kIdrWRadl, SliceType::kI);
  const std::string start = "1 0 1 011 0001000 1";
  // Three entry points, each sent as length minus one in 10 bits: 299, 999 and 19. The last
  // substream has no entry, so its 7000 must not widen the field.
  expect_header(*params, slice, 0, {300, 1000, 20, 7000},
                start + "00100 0001010 0100101011 1111100111 0000010011");

  // The rows of the tallest picture, and a length whose zeros have to be escaped.
  std::vector<size_t> lengths(1056, 4);
  // The width is expected to be that of the length itself: 1 << 23 takes 24 bits, so the entry,
  // one less, is a zero and 23 ones.
  lengths[0] = 1 << 23;
  std::string entries = "0000000000 10000100000 000011000 0" + std::string(23, '1');
  for (int row = 1; row < 1055; ++row) entries += std::bitset<24>(3).to_string();
  expect_header(*params, slice, 0, lengths, start + entries);
}

TEST(SliceHeader, FilteringAcrossSlicesIsSentOnlyWithAFilter) {
  EncoderConfig config = full_hd_config();
  // Without wavefronts the header has no entry point count, so the filter flag is its last bit.
  config.wavefront = false;
  config.deblocking_disabled = true;
  config.sao = true;
  const auto params = params_for(config);
  SliceState slice = slice_of(*params, NalUnitType::kIdrWRadl, SliceType::kI);
  slice.flags.deblocking_disabled = true;
  // loop_filter_across_slices is still true from slice_of. The bit is missing because deblocking
  // and both SAO flags are off.
  expect_header(*params, slice, 0, {4}, "1 0 1 011 0 0 0001000");
  slice.flags.sao_chroma = true;
  expect_header(*params, slice, 0, {4}, "1 0 1 011 0 1 0001000 1");
}

TEST(SliceHeader, EverythingThatForeignSetsAskFor) {
  const auto params = foreign_params();
  const auto expect_slice = [&](SliceType type, const StRefPicSet& set, const std::string& bits) {
    SliceState slice = slice_of(*params, NalUnitType::kTrailR, type, set);
    // Replaces the counts from slice_of. The PPS defaults are 1 and 5, so a B slice with 1 and 1
    // must override them, while a P slice, which has no second list, matches.
    slice.num_ref_idx_active = {1, type == SliceType::kB};
    slice.flags.deblocking_override = true;
    slice.flags.beta_offset_div2 = 6;
    slice.flags.tc_offset_div2 = -1;
    expect_header(*params, slice, 2, {4},
                  "0 0000001000000 0 101001010 00" +  // independent, at CTU 330
                      bits + "00000101011 1 1" +      // QP
                      "1 0 0001100 011 1" +           // loop filters
                      "1 1");                         // no entry points, no extension
  };
  // The first SPS set, {-1, -3, 2}, moved by 1 gives 0, -2 and 3, and its last entry 1. Keeping -2
  // and 1 makes the entry bits 00 1 00 1.
  expect_slice(SliceType::kB, explicit_set({-2, 1}),
               "1 1 00000101"
               "0 1 011 0 1 00 1 00 1"  // predicted from the first SPS set
               "1 1 0 0"
               "1 1 1 0 0"  // the lists: overridden, not modified
               "0 0 1 1");
  // Whether the lists could be modified hangs on the pictures in use, not on the active ones.
  expect_slice(SliceType::kP, explicit_set({-1, -3, 2}), "010 1 00000101 1 00 1 1 0 0 0 0 0 1");
  // With a single picture there is nothing to reorder, so the modification flag is gone, one zero
  // fewer than in the case above.
  expect_slice(SliceType::kP, explicit_set({-1}), "010 1 00000101 0 0 010 1 1 1 1 1 0 0 0 0 1");
}

}  // namespace
}  // namespace rizid
