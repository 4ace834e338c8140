/*
 * Feeds parameter sets to the parsers and checks the reason code that comes back. Sets start as
 * records, mostly the foreign ones; they are changed, written out as NAL units and parsed again,
 * or turned into a string of bits that can be cut, extended or damaged before being packed anew.
 * Two properties are held throughout: an accepted set must write back as it came in, and a refused
 * one must be refused for the expected reason. An SPS is judged against the foreign VPS, and a PPS
 * against a given SPS.
 */
#include <gtest/gtest.h>

#include <random>

#include "bitstream/bit_strings.h"
#include "bitstream/byte_stream.h"
#include "bitstream/parameter_set_parsers.h"
#include "bitstream/parameter_set_writers.h"
#include "bitstream/sample_sets.h"
#include "rizid/rizid.h"

namespace rizid {
namespace {

using Vps = VideoParameterSet;
using Sps = SequenceParameterSet;
using Pps = PictureParameterSet;
using enum StRefPicSet::Entry;

// Built once and shared by the tests, hence const: a test that needs another value changes a copy.
const EncoderParams& foreign() {
  static const auto params = foreign_params();
  return *params;
}

Bytes nal_of(const Vps& vps) { return written_by(write_vps, vps); }
Bytes nal_of(const Sps& sps) { return written_by(write_sps, sps); }
Bytes nal_of(const Pps& pps) { return written_by(write_pps, pps); }

// These overloads let the templates below treat the three kinds alike. The SPS and PPS ones bring
// the foreign set they depend on, so a change that is valid by itself can still be refused for not
// matching it.
uint32_t parse(Vps& vps, const Bytes& bytes) { return parse_vps(vps, bytes); }
uint32_t parse(Sps& sps, const Bytes& bytes) { return parse_sps(sps, bytes, foreign().vps); }
uint32_t parse(Pps& pps, const Bytes& bytes) { return parse_pps(pps, bytes, foreign().sps); }

template <class Set>
uint32_t reason_for(const Bytes& bytes) {
  Set set;
  return parse(set, bytes);
}

// The bits of a set from its NAL unit header up to, but without, the stop bit; and back.
template <class Set>
std::string syntax_of(const Set& set) {
  // The writer opens a parameter set with the four-byte start code, which the subspan skips.
  // Escapes are removed so that each bit can be addressed by its place in the syntax.
  const Bytes nal = nal_of(set);
  const std::string bits = bits_of(*remove_emulation_prevention(std::span(nal).subspan(4)));
  // Only zeros follow the stop bit, so the last 1 is the stop bit itself.
  return bits.substr(0, bits.rfind('1'));
}
// The header is part of `syntax`, so only the start code has to be put in front. Escaping comes
// after the trailing bits are added, as it works on whole bytes.
Bytes nal_from(const std::string& syntax) { return hex("00 00 01") + escaped(rbsp_of(syntax)); }

// `apply` is a plain function pointer, so a change may be a lambda without captures or an instance
// of a function template.
template <class Set>
struct Change {
  ReasonCode reason;
  void (*apply)(Set&);
};

// An accepted set must also come back as it was written.
template <class Set>
void expect_reasons(const Set& base, std::initializer_list<Change<Set>> changes) {
  for (const Change<Set>& change : changes) {
    SCOPED_TRACE(&change - changes.begin());
    Set changed = base;
    change.apply(changed);
    // Starting from `base` shows what a refusal does to the record: it must still write back as
    // `base`, with nothing of the refused set left in it.
    Set parsed = base;
    EXPECT_EQ(parse(parsed, nal_of(changed)), change.reason);
    EXPECT_EQ(nal_of(parsed), nal_of(change.reason == kReasonNone ? changed : base));
  }
}

// Limits are probed from just outside: 17 pictures in the buffer, a layer id of 63, 1024 layer
// sets. Level 121 lies between the known 120 and 123 and is refused rather than rounded.
TEST(Parsers, VpsReasons) {
  expect_reasons(
      foreign().vps,
      {
          {kReasonNone, [](Vps&) {}},
          {kReasonNone, [](Vps& s) { s = params_for(full_hd_config())->vps; }},
          {kReasonNone, [](Vps& s) { s.hrd = full_hrd(); }},
          {kReasonVpsSubLayers, [](Vps& s) { s.vps_max_sub_layers = 2; }},
          {kReasonVpsSubLayers, [](Vps& s) { s.vps_temporal_id_nesting_flag = false; }},
          {kReasonVpsHrdCount, [](Vps& s) { s.vps_num_hrd_parameters = 2; }},
          {kReasonVpsCpbCount, [](Vps& s) { s.hrd = {.cpb_cnt_minus1 = 2}; }},
          {kReasonVpsFrameRate, [](Vps& s) { s.timing.time_scale = 0; }},
          {kReasonProfileSpace, [](Vps& s) { s.profile_tier_level.general_profile_space = 1; }},
          {kReasonProfile, [](Vps& s) { s.profile_tier_level.general_profile_idc = 2; }},
          {kReasonLevelUnknown, [](Vps& s) { s.profile_tier_level.general_level_idc = 121; }},
          {kReasonVpsInvalid, [](Vps& s) { s.vps_reserved_three_2bits = 1; }},
          {kReasonVpsInvalid, [](Vps& s) { s.vps_reserved_0xffff_16bits = 0xFFFE; }},
          {kReasonVpsInvalid, [](Vps& s) { s.vps_max_layers = 2; }},  // with the extension
          {kReasonVpsInvalid, [](Vps& s) { s.ordering.max_dec_pic_buffering = 17; }},
          {kReasonVpsInvalid, [](Vps& s) { s.ordering.max_num_reorder_pics = 6; }},
          {kReasonVpsInvalid, [](Vps& s) { s.ordering.max_latency_increase_plus1 = 1 << 21; }},
          {kReasonVpsInvalid, [](Vps& s) { s.vps_max_layer_id = 63; }},
          {kReasonVpsInvalid, [](Vps& s) { s.vps_num_layer_sets = 1024; }},
          {kReasonVpsInvalid, [](Vps& s) { s.hrd_layer_set_idx = 3; }},
      });
}

// The sizes are template arguments because a Change cannot hold a lambda that captures them.
template <int kLog2MinCb, int kLog2Ctb, int kLog2MinTb, int kLog2MaxTb>
void with_block_sizes(Sps& sps) {
  // 1088 is 17 x 64, a multiple of each minimum CU size used below, so the picture height cannot
  // be what gets the set refused.
  sps.pic_height_in_luma_samples = 1088;
  sps.log2_min_luma_coding_block_size = kLog2MinCb;
  sps.log2_diff_max_min_luma_coding_block_size = kLog2Ctb - kLog2MinCb;
  sps.log2_min_luma_transform_block_size = kLog2MinTb;
  sps.log2_diff_max_min_luma_transform_block_size = kLog2MaxTb - kLog2MinTb;
  // A depth of zero suits any pair of CTB and transform sizes; the depth of the foreign SPS might
  // be too large for the smaller ones and hide the reason under test.
  sps.max_transform_hierarchy_depth_inter = 0;
}

// Some block sizes are legal but not supported and have reasons of their own, such as a CTB of 8
// in <3, 3, 2, 3>. Others break the rules and are plainly invalid: a CTB of 128, a transform of
// 64, a smallest transform as large as the smallest CU, or a transform of 32 in a CTB of 16. The
// width of 65536 + 1920 would pass as 1920 if it were cut to 16 bits. Level 123 is known, but
// differs from the 120 of the VPS.
TEST(Parsers, SpsReasons) {
  expect_reasons(
      foreign().sps,
      {
          {kReasonNone, [](Sps&) {}},
          {kReasonNone, [](Sps& s) { s.log2_max_pic_order_cnt_lsb = 16; }},
          {kReasonNone, with_block_sizes<4, 6, 3, 4>},
          {kReasonSpsSubLayers, [](Sps& s) { s.sps_max_sub_layers = 2; }},
          {kReasonProfile, [](Sps& s) { s.profile_tier_level.general_profile_idc = 2; }},
          {kReasonSpsProfileMismatch, [](Sps& s) { s.profile_tier_level.general_level_idc = 123; }},
          {kReasonSpsChromaFormat, [](Sps& s) { s.chroma_format_idc = 3; }},
          {kReasonSpsBitDepth, [](Sps& s) { s.bit_depth_chroma = 10; }},
          {kReasonSpsPocLength, [](Sps& s) { s.log2_max_pic_order_cnt_lsb = 17; }},
          {kReasonSpsCtbSize, with_block_sizes<3, 3, 2, 3>},
          {kReasonSpsTransformSize, with_block_sizes<3, 6, 2, 3>},
          {kReasonSpsTransformSize, with_block_sizes<5, 6, 2, 4>},
          {kReasonSpsInterTransformDepth,
           [](Sps& s) { s.max_transform_hierarchy_depth_inter = 5; }},
          {kReasonSpsIntraTransformDepth,
           [](Sps& s) { s.max_transform_hierarchy_depth_intra = 5; }},
          {kReasonSpsScalingListData, [](Sps& s) { s.sps_scaling_list_data_present_flag = true; }},
          {kReasonSpsPcm, [](Sps& s) { s.pcm_enabled_flag = true; }},
          {kReasonSpsLongTermPictures, [](Sps& s) { s.num_long_term_ref_pics_sps = 1; }},
          {kReasonSpsInvalid, [](Sps& s) { s.sps_seq_parameter_set_id = 16; }},
          {kReasonSpsInvalid, [](Sps& s) { s.pic_width_in_luma_samples = 0; }},
          {kReasonSpsInvalid, [](Sps& s) { s.pic_width_in_luma_samples = 65536 + 1920; }},
          {kReasonSpsInvalid, [](Sps& s) { s.pic_height_in_luma_samples = 1084; }},
          {kReasonSpsInvalid, [](Sps& s) { s.conformance_window.top_offset = 536; }},
          {kReasonSpsInvalid, with_block_sizes<3, 7, 2, 5>},
          {kReasonSpsInvalid, with_block_sizes<3, 6, 2, 6>},
          {kReasonSpsInvalid, with_block_sizes<3, 6, 3, 5>},
          {kReasonSpsInvalid, with_block_sizes<3, 4, 2, 5>},
      });
}

// The last two changes share a reason although one raises the value and the other sets it to 0:
// zero stands for no latency limit at all, which is more than the limit given by the VPS.
TEST(Parsers, AnSpsMayOutgrowTheVpsOnlyWithoutReferencePictureSets) {
  expect_reasons(
      foreign().sps,
      {
          {kReasonSpsDpbSize, [](Sps& s) { s.ordering.max_dec_pic_buffering = 7; }},
          {kReasonSpsReorderCount, [](Sps& s) { s.ordering.max_num_reorder_pics = 3; }},
          {kReasonSpsLatency, [](Sps& s) { s.ordering.max_latency_increase_plus1 = 10; }},
          {kReasonSpsLatency, [](Sps& s) { s.ordering.max_latency_increase_plus1 = 0; }},
      });
  // Without reference picture sets in the SPS, a buffer of 7 pictures, refused above, is accepted.
  // The second change shows that the other checks still apply to such a set.
  Sps outgrown = foreign().sps;
  outgrown.num_short_term_ref_pic_sets = 0;
  outgrown.ordering.max_dec_pic_buffering = 7;
  expect_reasons(outgrown,
                 {
                     {kReasonNone, [](Sps&) {}},
                     {kReasonSpsLongTermPictures, [](Sps& s) { s.num_long_term_ref_pics_sps = 1; }},
                 });
}

// A set may hold no more pictures than there is room for, and its distances must fit into 16 bits,
// so 32767 is accepted. A predicted set moves the pictures of the set before it by a delta, and
// can also take that set's own picture.
TEST(Parsers, ReferencePictureSetReasons) {
  Sps sps = foreign().sps;  // with room for four reference pictures
  sps.num_short_term_ref_pic_sets = 1;
  sps.st_ref_pic_sets = {explicit_set({-1, -2, -3, 32767})};
  expect_reasons(sps,
                 {
                     {kReasonNone, [](Sps& s) { s.num_short_term_ref_pic_sets = 64; }},
                     {kReasonNone,
                      [](Sps& s) {
                        // The four used entries just fill the room.
                        add_predicted_set(s, -1, {kUsed, kUsed, kUsed, kUsed});
                      }},
                     {kReasonSpsInvalid,
                      [](Sps& s) {
                        // Four moved pictures and the one at the delta itself make five, one too
                        // many.
                        add_predicted_set(s, -1, {kUsed, kUsed, kUsed, kUsed, kUsed});
                      }},
                     {kReasonSpsInvalid,
                      [](Sps& s) {
                        // The entries start from -1 and -2, so that a delta of 2 gives 1 and then
                        // 0, which would be the current picture itself.
                        add_predicted_set(s, 2, {kUsed, kUsed});
                      }},  // lands on 0
                     {kReasonSpsInvalid, [](Sps& s) { add_predicted_set(s, -32768, {kUsed}); }},
                     {kReasonSpsInvalid,
                      [](Sps& s) {
                        // Five pictures again, this time listed explicitly.
                        s.st_ref_pic_sets[0] = explicit_set({-1, -2, 1, 2, 3});
                      }},
                     {kReasonSpsInvalid,
                      [](Sps& s) {
                        // The base set above has 32767 as its farthest picture; this is one step
                        // beyond.
                        s.st_ref_pic_sets[0] = explicit_set({1, 32768});
                      }},
                 });
}

// A cpb_cnt_minus1 of 2 is merely invalid here, while the same change has a reason of its own in
// the VPS.
TEST(Parsers, VuiReasons) {
  expect_reasons(
      foreign().sps,
      {
          {kReasonNone, [](Sps& s) { s.vui_parameters_present_flag = false; }},
          {kReasonNone, [](Sps& s) { s.vui = {}; }},
          {kReasonVuiFixedTiles, [](Sps& s) { s.vui.tiles_fixed_structure_flag = true; }},
          {kReasonVuiMotionOverBoundaries,
           [](Sps& s) { s.vui.motion_vectors_over_pic_boundaries_flag = false; }},
          {kReasonVuiBytesPerPicture, [](Sps& s) { s.vui.max_bytes_per_pic_denom = 3; }},
          {kReasonVuiBitsPerCu, [](Sps& s) { s.vui.max_bits_per_min_cu_denom = 2; }},
          {kReasonVuiFrameRate, [](Sps& s) { s.vui.timing.num_units_in_tick = 0; }},
          {kReasonSpsInvalid, [](Sps& s) { s.vui.hrd.cpb_cnt_minus1 = 2; }},
          {kReasonSpsInvalid, [](Sps& s) { s.vui.hrd.elemental_duration_in_tc_minus1 = 2048; }},
          {kReasonSpsInvalid, [](Sps& s) { s.vui.chroma_sample_loc_type_top_field = 6; }},
          {kReasonSpsInvalid, [](Sps& s) { s.vui.default_display_window.left_offset = 951; }},
          {kReasonSpsInvalid, [](Sps& s) { s.vui.log2_max_mv_length_vertical = 16; }},
      });
}

// The rows pair an accepted value with a refused one where there is a limit to show: 8 uniform
// tile rows pass and 9 do not. A count of 1 is invalid because the foreign PPS has tiles enabled,
// which takes more than one. The initial QP is tried on both sides of 0 to 51.
TEST(Parsers, PpsReasons) {
  expect_reasons(
      foreign().pps,
      {
          {kReasonNone, [](Pps&) {}},
          {kReasonNone, [](Pps& s) { s = {}; }},
          {kReasonNone,
           [](Pps& s) { s.sign_data_hiding_enabled_flag = s.weighted_pred_flag = true; }},
          {kReasonNone,
           [](Pps& s) { s.transform_skip_enabled_flag = true, s.pps_cr_qp_offset = 12; }},
          {kReasonNone, [](Pps& s) { s.uniform_spacing_flag = true, s.num_tile_rows = 8; }},
          {kReasonPpsConstrainedIntra, [](Pps& s) { s.constrained_intra_pred_flag = true; }},
          {kReasonPpsTransquantBypass, [](Pps& s) { s.transquant_bypass_enabled_flag = true; }},
          {kReasonPpsTileLoopFilter,
           [](Pps& s) { s.loop_filter_across_tiles_enabled_flag = false; }},
          {kReasonPpsScalingListData, [](Pps& s) { s.pps_scaling_list_data_present_flag = true; }},
          {kReasonPpsReferenceCount, [](Pps& s) { s.num_ref_idx_default_active[0] = 6; }},
          {kReasonPpsTilesWithWavefront, [](Pps& s) { s.entropy_coding_sync_enabled_flag = true; }},
          {kReasonPpsTileColumns,
           [](Pps& s) { s.uniform_spacing_flag = true, s.num_tile_columns = 2; }},
          {kReasonPpsTileRows, [](Pps& s) { s.uniform_spacing_flag = true, s.num_tile_rows = 9; }},
          {kReasonPpsTileRows,
           [](Pps& s) {
             // The picture has 17 CTU rows, and the height of the last tile row is what the others
             // leave over. 7 + 10 leaves nothing for the third.
             s.row_heights = {7, 10};
           }},
          {kReasonPpsInvalid,
           [](Pps& s) {
             // Cut to 16 bits, 65536 + 1 would be 1, and the heights would look valid.
             s.row_heights = {65536 + 1, 1};
           }},
          {kReasonPpsInvalid, [](Pps& s) { s.num_tile_rows = 1; }},
          {kReasonPpsInvalid, [](Pps& s) { s.pps_pic_parameter_set_id = 64; }},
          {kReasonPpsInvalid, [](Pps& s) { s.pps_seq_parameter_set_id = 16; }},
          {kReasonPpsInvalid, [](Pps& s) { s.init_qp = 52; }},
          {kReasonPpsInvalid, [](Pps& s) { s.init_qp = -1; }},
          {kReasonPpsInvalid, [](Pps& s) { s.diff_cu_qp_delta_depth = 4; }},
          {kReasonPpsInvalid, [](Pps& s) { s.pps_cb_qp_offset = -13; }},
          {kReasonPpsInvalid, [](Pps& s) { s.pps_tc_offset_div2 = 7; }},
          {kReasonPpsInvalid, [](Pps& s) { s.log2_parallel_merge_level = 7; }},
      });
}

// The same PPS is valid or not depending on the SPS it is parsed with.
TEST(Parsers, TilesMustSuitThePicture) {
  const Bytes bytes = nal_of(foreign().pps);
  Pps pps;
  Sps sps = foreign().sps;
  ASSERT_EQ(parse_pps(pps, bytes, sps), kReasonNone);
  // Only the first two heights are coded. The third is derived: 17 - 1 - 10 = 6.
  EXPECT_EQ(pps.row_heights, (std::array<int, 22>{1, 10, 6}));

  // Narrower than the 256 samples that a tile column must have.
  sps.pic_width_in_luma_samples = 192;
  EXPECT_EQ(parse_pps(pps, bytes, sps), kReasonPpsTileColumns);

  sps = foreign().sps;
  sps.log2_diff_max_min_luma_coding_block_size = 2;
  // With a CTB of 32 there are fewer CU depths. A QP group depth of zero suits them, which leaves
  // the tile rows as the only thing to refuse.
  pps.diff_cu_qp_delta_depth = 0;
  EXPECT_EQ(parse_pps(pps, nal_of(pps), sps), kReasonPpsTileRows);  // the first is 32 high
}

// Takes a set that parses and checks that neither less nor more of it does. `invalid` is the
// general reason of its kind, since damage of this sort must not be reported as an unsupported
// feature.
template <class Set>
void expect_only_the_whole_set(Set set, ReasonCode invalid) {
  const std::string syntax = syntax_of(set);
  // Zero bytes after a unit belong to the byte stream, not to the set.
  EXPECT_EQ(parse(set, nal_from(syntax) + hex("00 00")), kReasonNone);
  // Each prefix gets trailing bits of its own, so it is a well-formed NAL unit that merely ends
  // too early; length 0 lacks even the header.
  for (size_t length = 0; length < syntax.size(); ++length) {
    EXPECT_EQ(parse(set, nal_from(syntax.substr(0, length))), invalid) << length;
  }
  EXPECT_EQ(parse(set, nal_from(syntax + "0")), invalid);
  EXPECT_EQ(parse(set, nal_from(syntax) + hex("00 00 03")), invalid);
  EXPECT_EQ(parse(set, rbsp_of(syntax.substr(0, 24))), invalid);  // no start code
  EXPECT_EQ(parse(set, {}), invalid);
  // The first 16 bits are the NAL unit header, and each is flipped in turn. XOR with 1 turns the
  // character '0' into '1' and back.
  for (int bit = 0; bit < 16; ++bit) {  // another type, layer or sub-layer
    std::string other = syntax;
    other[bit] ^= 1;
    EXPECT_EQ(parse(set, nal_from(other)), invalid) << bit;
  }
}

TEST(Parsers, RefuseAnythingButAWholeBaseLayerSet) {
  // Extension data in a VPS is ignored, so with the flag set an extra bit at the end would be
  // accepted, and the check for surplus data would fail.
  Vps vps = foreign().vps;
  vps.vps_extension_flag = false;
  expect_only_the_whole_set(vps, kReasonVpsInvalid);
  expect_only_the_whole_set(foreign().sps, kReasonSpsInvalid);
  expect_only_the_whole_set(foreign().pps, kReasonPpsInvalid);
}

// Whether an extension matters depends on its flag. In the SPS the first flag is refused and the
// eighth accepted; in the PPS the fourth is refused and the fifth accepted. The closing 0110
// stands for data behind an accepted flag.
TEST(Parsers, AcceptOnlyExtensionsThatDecodersIgnore) {
  EXPECT_EQ(reason_for<Vps>(nal_from(syntax_of(foreign().vps) + "0110")), kReasonNone);
  const auto extended = [](const auto& set, const char* bits) {
    const std::string syntax = syntax_of(set);
    // The last 8 bits of the foreign sets are the extension flags. They are replaced by 8 others
    // with data after them; rbsp_of drops the spaces.
    return nal_from(syntax.substr(0, syntax.size() - 8) + bits);
  };
  EXPECT_EQ(reason_for<Sps>(extended(foreign().sps, "0000 0001 0110")), kReasonNone);
  EXPECT_EQ(reason_for<Pps>(extended(foreign().pps, "0000 1000 0110")), kReasonNone);
  EXPECT_EQ(reason_for<Sps>(extended(foreign().sps, "1000 0001 0110")), kReasonSpsInvalid);
  EXPECT_EQ(reason_for<Pps>(extended(foreign().pps, "0001 0001 0110")), kReasonPpsInvalid);
}

// The constraint flags are read in the light of compatibility flag 4, the range extensions.
// Without that claim flag 2 is a reserved bit, so the same 1 is accepted in one case and refused
// in the other.
TEST(Parsers, AcceptOnlyProfileConstraintsThatTheEncoderKeeps) {
  const auto with_flag = [](bool claims_range_extensions, int flag) {
    // Before it come 16 bits of NAL unit header, 32 of VPS fields up to the profile, 40 of profile
    // and compatibility, and 4 source flags: 16 + 32 + 40 + 4 = 92. Inserting a field ahead of
    // these flags would shift it.
    constexpr int kFirstConstraintFlag = 92;
    Vps vps = foreign().vps;
    vps.profile_tier_level.general_profile_compatibility_flag[4] = claims_range_extensions;
    std::string syntax = syntax_of(vps);
    syntax[kFirstConstraintFlag + flag] = '1';
    return nal_from(syntax);
  };
  EXPECT_EQ(reason_for<Vps>(with_flag(true, 2)), kReasonNone);        // at most 8 bits
  EXPECT_EQ(reason_for<Vps>(with_flag(true, 6)), kReasonVpsInvalid);  // intra only
  EXPECT_EQ(reason_for<Vps>(with_flag(true, 20)), kReasonVpsInvalid);
  EXPECT_EQ(reason_for<Vps>(with_flag(false, 2)), kReasonVpsInvalid);
}

TEST(Parsers, AdoptTheBestOfSeveralNalUnits) {
  // The flag decides how well a PPS is received, and the id makes the bytes of each one distinct,
  // so that the adopted unit can be told from the rest.
  const auto variant = [](int id, bool Pps::*flag) {
    Pps pps;
    pps.pps_pic_parameter_set_id = id;
    pps.*flag = true;
    return nal_of(pps);
  };
  const Bytes sei = hex("00 00 01 4e 01 05 00 80");
  const Bytes refused = variant(0, &Pps::constrained_intra_pred_flag);
  const Bytes adjustable = variant(1, &Pps::sign_data_hiding_enabled_flag);
  const Bytes also_adjustable = variant(2, &Pps::weighted_bipred_flag);
  const Bytes clean = variant(3, &Pps::output_flag_present_flag);
  const Bytes also_clean = variant(4, &Pps::cabac_init_present_flag);

  // A PPS without anything to adjust wins even when it comes after an adjustable one. Among equals
  // the first is kept, and units of another type are passed over.
  const std::pair<Bytes, Bytes> cases[] = {{sei + clean + also_clean, clean},
                                           {refused + adjustable + clean + sei, clean},
                                           {refused + adjustable + also_adjustable, adjustable}};
  for (const auto& [bytes, best] : cases) {
    Pps pps;
    std::span<const uint8_t> adopted;
    EXPECT_EQ(parse_pps(pps, bytes, foreign().sps, &adopted), kReasonNone);
    // The adopted bytes include the start code, as `best` does.
    EXPECT_EQ(to_vector(adopted), best);
    EXPECT_EQ(nal_of(pps), best);
  }
  // When no unit can be adopted, the reason is that of the first one. An SEI message is no PPS at
  // all, so with it in front the answer is the general reason.
  EXPECT_EQ(reason_for<Pps>(refused + sei), kReasonPpsConstrainedIntra);
  EXPECT_EQ(reason_for<Pps>(sei + refused), kReasonPpsInvalid);
}

// Had the parser clipped, wrapped or skipped a value, the set would be written back differently.
template <class Set>
void expect_damage_refused_or_kept(const Set& base) {
  // The fixed seed repeats the same damage in each run, so a failing trial can be reproduced.
  std::mt19937 random(1);
  const std::string intact = syntax_of(base);
  for (int trial = 0; trial < 5000; ++trial) {
    std::string syntax = intact;
    // Damage starts before the last 8 bits, which the comparison below leaves out.
    const size_t at = random() % (syntax.size() - 8);
    // Takes out up to 3 bits and puts in up to 7 random ones. The length usually changes too, so
    // the fields behind the spot are read from shifted bits.
    syntax.replace(at, random() % 4, std::bitset<8>(random()).to_string(), 0, random() % 8);
    Set set;
    // Refusal is a correct answer to damage, whatever the reason; only accepted sets go on to be
    // compared.
    if (parse(set, nal_from(syntax)) != kReasonNone) continue;
    const std::string kept = syntax_of(set);
    const size_t compared = kept.size() - 8;  // the records drop what the extension flags say
    ASSERT_EQ(kept.substr(0, compared), syntax.substr(0, compared));
  }
}

TEST(Parsers, DamagedSetsAreRefusedOrReadFaithfully) {
  expect_damage_refused_or_kept(foreign().sps);
  expect_damage_refused_or_kept(foreign().pps);
}

}  // namespace
}  // namespace rizid
