// Encodes under parameter sets that the parsers accept and the encoder's own set-up never writes.
#include <bit>

#include "conformance/conformance.h"

namespace rizid::test {
namespace {

using enum Pattern;
using std::to_string;

// Every kind of picture and of reference picture set.
Settings all_pictures(Settings settings = {}) {
  // These five fields replace the caller's, while others such as qp and sao survive. A case that
  // needs its own picture size therefore passes plain Settings.
  settings.width = 96;
  settings.height = 64;
  settings.frames = 10;
  settings.gop = "IPBBBPBB";
  settings.pyramid = true;
  return settings;
}

// Just large enough for three tile rows of unequal height.
Settings for_tiles(Settings settings = {}) {
  // At CTBs of 32 this is 7 rows, which uniform spacing splits into 2, 2 and 3. The standard wants
  // tiles at least 256 wide and 64 high, and two rows just reach that. Wavefront is off because
  // the Main profile forbids it together with tiles.
  settings.width = 256;
  settings.height = 224;
  settings.frames = 4;
  settings.gop = "IPBP";
  settings.fast = true;
  settings.wavefront = false;
  return settings;
}

Settings rate_controlled(bool wavefront) {
  return {.width = 96,
          .height = 256,
          .frames = 8,
          .content = {kBursts},
          .gop = "IPPPBPPP",
          .bitrate = 200'000,
          .fast = true,
          .threads = 1,
          .wavefront = wavefront};
}

// The SPS stores each minimum as a log2 and each maximum as a log2 step above it: {32, 8, 4, 32}
// gives 3 and 2 for the CU, 2 and 3 for the TU. Sizes must be powers of two, as countr_zero only
// counts trailing zero bits and would take 24 for 8.
void set_block_sizes(SequenceParameterSet& sps, Settings::Sizes sizes) {
  const auto log2 = [](int size) { return std::countr_zero(static_cast<unsigned>(size)); };
  sps.log2_min_luma_coding_block_size = log2(sizes.min_cu);
  sps.log2_diff_max_min_luma_coding_block_size = log2(sizes.ctu / sizes.min_cu);
  sps.log2_min_luma_transform_block_size = log2(sizes.min_tu);
  sps.log2_diff_max_min_luma_transform_block_size = log2(sizes.max_tu / sizes.min_tu);
}

// With CTBs of 32. Without `heights` the three rows are spaced uniformly.
void set_tile_rows(ParameterSets sets, std::vector<int> heights = {}) {
  set_block_sizes(sets.sps, {32, 8, 4, 32});
  sets.pps.tiles_enabled_flag = true;
  sets.pps.num_tile_rows = 3;
  sets.pps.uniform_spacing_flag = heights.empty();
  // Heights are in CTBs, one for each of the three rows, and have to add up to the picture's
  // height. An empty vector copies nothing.
  std::copy(heights.begin(), heights.end(), sets.pps.row_heights.begin());
}

// Both offsets are in steps of two, so 6 and -3 mean 12 and -6. Without the present flag the PPS
// would carry neither them nor the override flag.
void set_deblocking(PictureParameterSet& pps, int beta_offset_div2, int tc_offset_div2,
                    bool override_enabled) {
  pps.deblocking_filter_control_present_flag = true;
  pps.deblocking_filter_override_enabled_flag = override_enabled;
  pps.pps_beta_offset_div2 = beta_offset_div2;
  pps.pps_tc_offset_div2 = tc_offset_div2;
}

// `delta_pocs` in the record's order.
StRefPicSet explicit_set(std::vector<int> delta_pocs, bool used = true) {
  // num_delta_pocs() is the next free slot, so a count may grow only after both fields are
  // written. Negative deltas have to come first: {-2, 2} fills slots 0 and 1 and leaves one
  // picture in each count.
  StRefPicSet set;
  for (const int delta : delta_pocs) {
    set.delta_poc[set.num_delta_pocs()] = delta;
    set.used_by_curr_pic[set.num_delta_pocs()] = used;
    ++(delta < 0 ? set.num_negative_pics : set.num_positive_pics);
  }
  return set;
}

// The set before it and that set's own picture, all moved by `delta_rps`.
StRefPicSet predicted_set(int delta_rps, int ref_num_delta_pocs) {
  // As all entries are used, each delta of the previous set, and the 0 of that set's own picture,
  // gains delta_rps. So predicted_set(2, 1) after {-4} yields {-2, 2}, and predicted_set(1, 2)
  // after that yields {-1, 1, 3}. ref_num_delta_pocs must equal the previous set's number of
  // deltas, here 1 and then 2.
  StRefPicSet set;
  set.inter_ref_pic_set_prediction_flag = true;
  set.delta_idx = 1;
  set.delta_rps = delta_rps;
  set.ref_num_delta_pocs = ref_num_delta_pocs;
  set.entries.fill(StRefPicSet::Entry::kUsed);
  return set;
}

Case foreign(const std::string& name, HeaderEdit edit, const Settings& settings = all_pictures(),
             std::vector<Feature> must_show = {}) {
  return {name, settings, must_show, edit};
}

// The edit runs long after this call has returned, so it holds its own copy of `sets`. An empty
// list makes the SPS declare no sets; a longer one has to fit the SPS array.
Case rps_case(const char* name, std::vector<StRefPicSet> sets, std::vector<Feature> must_show) {
  return {name, all_pictures(), must_show, [sets](ParameterSets s) {
            s.sps.num_short_term_ref_pic_sets = static_cast<int>(sets.size());
            std::copy(sets.begin(), sets.end(), s.sps.st_ref_pic_sets.begin());
          }};
}

// The sets of Several match the IPBBBPBB of all_pictures read in display order: the P at 5 looks
// back 4 to the P at 1, the middle B reaches -2 and 2, and its neighbours take {-1, 1, 3} and {-1,
// 1}.
const Case kRpsCases[] = {
    rps_case("None", {}, {}),
    rps_case("Several",
             {explicit_set({-4}), explicit_set({-2, 2}), explicit_set({-1}),
              explicit_set({-1, 1, 3}), explicit_set({-1, 1})},
             {kLaterSpsRps}),
    rps_case("PredictedInTheSps", {explicit_set({-4}), predicted_set(2, 1), predicted_set(1, 2)},
             {kLaterSpsRps}),
    rps_case("PredictedInTheSlice", {explicit_set({-1, -2, -3, -4}), explicit_set({-5})},
             {kPredictedRps}),
    rps_case("SamePicturesUnused", {explicit_set({-1}, false), explicit_set({-2, 2}, false)}, {}),
    // Dropping pictures from these gives the wanted sets with a deltaRps of 0.
    rps_case("SupersetsOfTheWantedSets", {explicit_set({-2, -7, 2}), explicit_set({-1, 1, 3, 9})},
             {}),
    // Predicting from this set would give the slice header zeros enough to need escaping.
    foreign("FarLargerThanTheWantedSets",
            [](ParameterSets s) {
              set_block_sizes(s.sps, {32, 8, 4, 32});
              // Fifteen reference pictures and the current one need a buffer of 16, the most the
              // standard allows. VPS and SPS are raised together so that they agree.
              s.vps.ordering.max_dec_pic_buffering = s.sps.ordering.max_dec_pic_buffering = 16;
              s.sps.st_ref_pic_sets[0] =
                  explicit_set({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
            }),
};

// The count is coded minus one, so 1 means two entries, and both are filled for NAL and VCL alike.
HrdParameters full_hrd() {
  HrdParameters hrd;
  hrd.nal_hrd_parameters_present_flag = hrd.vcl_hrd_parameters_present_flag = true;
  hrd.sub_pic_hrd_params_present_flag = true;
  hrd.fixed_pic_rate_within_cvs_flag = true;
  hrd.cpb_cnt_minus1 = 1;
  hrd.nal[0] = hrd.vcl[0] = {20'000, 90'000, 9000, 20'000, false};
  hrd.nal[1] = hrd.vcl[1] = {40'000, 80'000, 8000, 40'000, true};
  return hrd;
}

// Each present flag opens its own fields: without bitstream_restriction_flag the vector limits
// would not be written. Those are log2 values in quarter samples, so 7 allows 128 quarters, or 32
// samples, across and 6 allows 16 samples down.
void set_full_vui(ParameterSets sets) {
  sets.sps.vui_parameters_present_flag = true;
  VuiParameters& vui = sets.sps.vui;
  vui.overscan_info_present_flag = true;
  vui.video_signal = {true, 2, true, true, 1, 1, 1};
  vui.chroma_loc_info_present_flag = true;
  vui.chroma_sample_loc_type_top_field = vui.chroma_sample_loc_type_bottom_field = 2;
  vui.vui_hrd_parameters_present_flag = true;
  vui.hrd = full_hrd();
  vui.bitstream_restriction_flag = true;
  vui.motion_vectors_over_pic_boundaries_flag = true;
  vui.log2_max_mv_length_horizontal = 7;
  vui.log2_max_mv_length_vertical = 6;
}

const Case kSpsCases[] = {
    foreign("OtherIds",
            [](ParameterSets s) {
              // Parameter sets find each other by id, so an id changes together with the field
              // that points to it. 15 is the highest id an SPS may have.
              s.vps.vps_video_parameter_set_id = s.sps.sps_video_parameter_set_id = 5;
              s.sps.sps_seq_parameter_set_id = s.pps.pps_seq_parameter_set_id = 15;
              s.pps.pps_pic_parameter_set_id = 41;
            }),
    foreign("ShortestPoc", [](ParameterSets s) { s.sps.log2_max_pic_order_cnt_lsb = 4; },
            {.width = 32, .height = 32, .frames = 40, .gop = "IBBPBBPBB"}),
    foreign("LongestPoc", [](ParameterSets s) { s.sps.log2_max_pic_order_cnt_lsb = 16; }),
    foreign("LongTermFlag", [](ParameterSets s) { s.sps.long_term_ref_pics_present_flag = true; }),
    foreign("NoTemporalMvp", [](ParameterSets s) { s.sps.sps_temporal_mvp_enabled_flag = false; }),
    foreign("NoStrongSmoothing",
            [](ParameterSets s) { s.sps.strong_intra_smoothing_enabled_flag = false; },
            {.width = 192, .height = 128, .frames = 2, .content = {kRamp, {90, 0}}, .gop = "I"}),
    foreign("ToolsThatTheSettingsLack",
            [](ParameterSets s) {
              // all_pictures() does not ask for SAO, yet the case must show kSaoEdge, so it passes
              // only if the imported flag decides.
              s.sps.scaling_list_enabled_flag = true;
              s.sps.sample_adaptive_offset_enabled_flag = true;
              s.sps.amp_enabled_flag = false;
            },
            all_pictures(), {kSaoEdge}),
    foreign(
        "SaoWithoutWavefront",
        [](ParameterSets s) { s.pps.entropy_coding_sync_enabled_flag = false; },
        all_pictures({.sao = true})),
    foreign("HrdInTheVps",
            [](ParameterSets s) {
              s.vps.vps_num_hrd_parameters = 1;
              s.vps.hrd = full_hrd();
            }),
    foreign("VuiWithHrdAndShortVectors", set_full_vui,
            all_pictures({.content = {kScene, {50, 40}}, .aspect_ratio = 1.5f})),
    foreign("WideConformanceWindow",
            [](ParameterSets s) {
              // In 4:2:0 the window counts in units of two samples: 128 - 2 * 24 is 80 wide and
              // 128 - 2 * 29 is 70 high. That must equal the size in the settings, which
              // encode_and_decode checks.
              s.sps.pic_width_in_luma_samples = s.sps.pic_height_in_luma_samples = 128;
              s.sps.conformance_window = {true, 0, 24, 0, 29};
            },
            {.width = 80, .height = 70}),
};

std::vector<Case> block_size_cases() {
  // The standard limits a depth to the log2 of the CTB over the smallest TU: 64 / 4 allows 4 and
  // 64 / 8 allows 3, and both are reached here.
  const struct {
    Settings::Sizes sizes;
    int inter_depth, intra_depth;
  } kTrees[] = {{{16, 8, 4, 8}, 0, 0},   {{32, 32, 16, 32}, 0, 0}, {{64, 8, 4, 32}, 1, 1},
                {{64, 8, 4, 32}, 4, 4},  {{64, 8, 4, 16}, 2, 0},   {{64, 16, 8, 16}, 0, 3},
                {{32, 16, 4, 32}, 1, 2}, {{16, 16, 8, 16}, 1, 1}};
  std::vector<Case> cases;
  // Two trees share {64, 8, 4, 32}, so only the depths keep their names apart, and googletest
  // refuses duplicates. The edit copies `tree` because kTrees is gone by the time a test runs.
  for (const auto& tree : kTrees) {
    const Settings::Sizes& sizes = tree.sizes;
    cases.push_back(foreign("Cu" + to_string(sizes.min_cu) + "To" + to_string(sizes.ctu) + "Tu" +
                                to_string(sizes.min_tu) + "To" + to_string(sizes.max_tu) +
                                "Depths" + to_string(tree.inter_depth) + "And" +
                                to_string(tree.intra_depth),
                            [tree](ParameterSets s) {
                              set_block_sizes(s.sps, tree.sizes);
                              s.sps.max_transform_hierarchy_depth_inter = tree.inter_depth;
                              s.sps.max_transform_hierarchy_depth_intra = tree.intra_depth;
                            }));
  }
  return cases;
}

void set_switched_off_features(ParameterSets sets) {
  sets.pps.sign_data_hiding_enabled_flag = true;
  sets.pps.transform_skip_enabled_flag = true;
  sets.pps.weighted_pred_flag = sets.pps.weighted_bipred_flag = true;
  sets.pps.pps_cb_qp_offset = 3;
  sets.pps.pps_cr_qp_offset = -2;
}

Case pps_flag_case(const char* name, bool PictureParameterSet::*flag) {
  // `flag` names a member, not one object's bool, so the edit can apply it to whichever PPS it is
  // given later.
  return foreign(name, [flag](ParameterSets s) { s.pps.*flag = true; });
}

const Case kPpsCases[] = {
    pps_flag_case("OutputFlag", &PictureParameterSet::output_flag_present_flag),
    pps_flag_case("CabacInitPresent", &PictureParameterSet::cabac_init_present_flag),
    pps_flag_case("ListModification", &PictureParameterSet::lists_modification_present_flag),
    pps_flag_case("SliceChromaQpOffsets",
                  &PictureParameterSet::pps_slice_chroma_qp_offsets_present_flag),
    pps_flag_case("HeaderExtension",
                  &PictureParameterSet::slice_segment_header_extension_present_flag),
    pps_flag_case("SignDataHiding", &PictureParameterSet::sign_data_hiding_enabled_flag),
    pps_flag_case("TransformSkip", &PictureParameterSet::transform_skip_enabled_flag),
    pps_flag_case("WeightedPrediction", &PictureParameterSet::weighted_pred_flag),
    pps_flag_case("WeightedBiPrediction", &PictureParameterSet::weighted_bipred_flag),
    foreign("UnequalChromaQpOffsets", [](ParameterSets s) { s.pps.pps_cr_qp_offset = -5; }),
    foreign("AdjustedIdWraps",
            [](ParameterSets s) {
              set_switched_off_features(s);
              // 63 is the highest id a PPS may have, so the next one up can't be 64.
              s.pps.pps_pic_parameter_set_id = 63;
            }),
    foreign("ExtraHeaderBits", [](ParameterSets s) { s.pps.num_extra_slice_header_bits = 2; }),
    foreign("OtherReferenceCounts",
            [](ParameterSets s) {
              s.pps.num_ref_idx_default_active = {3, 2};
            }),
    foreign(
        "InitQp0", [](ParameterSets s) { s.pps.init_qp = 0; }, all_pictures({.qp = {51, 30, 40}})),
    foreign(
        "InitQp51", [](ParameterSets s) { s.pps.init_qp = 51; }, all_pictures({.qp = {0, 30, 40}})),
    foreign("DeblockingOffsets", [](ParameterSets s) { set_deblocking(s.pps, 6, -3, false); }),
    foreign(
        "HighestChromaQpWithNegativeTcOffset",
        [](ParameterSets s) {
          // The chroma filter's index is 51 + 12 = 63, which the 4:2:0 mapping turns into 57.
          // Adding 2 for an intra edge and the offset of -8 gives 51, whereas clipping the index
          // to 57 before the mapping would give 45. Without the negative offset both would end at
          // the cap of 53 and look alike.
          set_deblocking(s.pps, 0, -4, false);
          s.pps.pps_cb_qp_offset = s.pps.pps_cr_qp_offset = 12;
        },
        all_pictures({.qp = {51, 51, 51}})),
    foreign("DeblockingOverride", [](ParameterSets s) { set_deblocking(s.pps, -2, 6, true); }),
    foreign(
        "DeblockingOffWithOverride", [](ParameterSets s) { set_deblocking(s.pps, 0, 0, true); },
        all_pictures({.deblocking = false, .sao = true})),
};

std::vector<Case> pps_value_cases() {
  std::vector<Case> cases;
  // -12 and 12 are the ends of the legal range. With QPs of 51 and 4 they push the sum to 63 and
  // -8, past both ends of the chroma table. The name spells out the sign, since googletest takes
  // only letters, digits and underscores.
  for (const int offset : {-12, -3, 7, 12}) {
    cases.push_back(foreign(
        (offset < 0 ? "ChromaQpMinus" : "ChromaQpPlus") + to_string(std::abs(offset)),
        [offset](ParameterSets s) { s.pps.pps_cb_qp_offset = s.pps.pps_cr_qp_offset = offset; },
        all_pictures({.qp = {51, 4, 34}, .sao = true})));
  }
  for (int level = 3; level <= 6; ++level) {
    cases.push_back(foreign("ParallelMergeLevel" + to_string(level),
                            [level](ParameterSets s) { s.pps.log2_parallel_merge_level = level; },
                            all_pictures({.fast = level % 2 == 0}), {kSkip, kMerge}));
  }
  // -1 stands for no QP delta, and std::max then stores a legal depth of 0 beside the cleared
  // flag. Depth 2 is the most these sizes allow, as 32 >> 2 is the minimum CU of 8; it alone runs
  // without wavefront.
  for (int depth = -1; depth <= 2; ++depth) {
    cases.push_back(foreign(
        depth < 0 ? "RateControlWithoutQpDelta" : "RateControlWithQpDeltaDepth" + to_string(depth),
        [depth](ParameterSets s) {
          set_block_sizes(s.sps, {32, 8, 4, 32});
          set_deblocking(s.pps, 2, 2, false);
          s.pps.pps_cb_qp_offset = s.pps.pps_cr_qp_offset = 4;
          s.pps.cu_qp_delta_enabled_flag = depth >= 0;
          s.pps.diff_cu_qp_delta_depth = std::max(depth, 0);
        },
        rate_controlled(depth != 2), depth == 0 ? std::vector{kQpChange} : std::vector<Feature>()));
  }
  return cases;
}

const Case kSliceCases[] = {
    foreign("UniformTileRows", [](ParameterSets s) { set_tile_rows(s); }, for_tiles(),
            {kSeveralSlices}),
    foreign("ExplicitTileRows",
            [](ParameterSets s) {
              // Adds up to the 7 CTB rows of for_tiles, with the tall row first where uniform
              // spacing has it last.
              set_tile_rows(s, {3, 2, 2});
            },
            for_tiles(), {kSeveralSlices}),
    foreign("NoFilteringAcrossSlices",
            [](ParameterSets s) {
              set_tile_rows(s);
              s.pps.pps_loop_filter_across_slices_enabled_flag = false;
            },
            for_tiles(), {kSeveralSlices}),
    foreign("DependentSegmentsAndHeaderOptions",
            [](ParameterSets s) {
              set_tile_rows(s);
              set_deblocking(s.pps, 1, 3, true);
              s.pps.dependent_slice_segments_enabled_flag = true;
              s.pps.slice_segment_header_extension_present_flag = true;
              s.pps.num_extra_slice_header_bits = 1;
            },
            for_tiles(), {kSeveralSlices}),
    foreign("SlicesWithoutTiles",
            [](ParameterSets s) { s.pps.dependent_slice_segments_enabled_flag = true; },
            {.width = 256, .height = 706, .frames = 3, .fast = true, .wavefront = false},
            {kSeveralSlices}),
    // No slice may hold more than half of the picture, so its three CTU rows take a slice each.
    foreign("SlicesWithinTheDeclaredSegmentSize",
            [](ParameterSets s) {
              s.sps.vui_parameters_present_flag = s.sps.vui.bitstream_restriction_flag = true;
              // The standard caps a slice segment at 4 / (idc + 4) of the picture, here 4 / 8. One
              // CTU row of three fits, two would be 2 / 3. Both flags above are needed for the
              // value to be written.
              s.sps.vui.min_spatial_segmentation_idc = 4;
            },
            {.width = 256, .height = 192, .frames = 3, .fast = true, .wavefront = false},
            {kSeveralSlices}),
};

using testing::ValuesIn;
// The prefix opens each test's name and keeps equal case names in different tables apart.
// googletest runs the generators in InitGoogleTest, when the static tables above are already
// built.
INSTANTIATE_TEST_SUITE_P(ForeignRps, Conformance, ValuesIn(kRpsCases), case_name);
INSTANTIATE_TEST_SUITE_P(ForeignSps, Conformance, ValuesIn(kSpsCases), case_name);
INSTANTIATE_TEST_SUITE_P(ForeignSizes, Conformance, ValuesIn(block_size_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(ForeignPps, Conformance, ValuesIn(kPpsCases), case_name);
INSTANTIATE_TEST_SUITE_P(ForeignValues, Conformance, ValuesIn(pps_value_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(ForeignSlices, Conformance, ValuesIn(kSliceCases), case_name);

// One import has to serve two encodes: nothing is imported again before the second, and its bytes
// must match the first's.
TEST(Import, EveryOpenWritesTheAdjustedPps) {
  const Settings settings = all_pictures();
  Recorder recorder;
  import_headers(recorder, write_foreign_headers(settings, set_switched_off_features));
  const Stream first = encode_and_decode(recorder, settings).stream;
  EXPECT_TRUE(bytes_of(encode_and_decode(recorder, settings).stream) == bytes_of(first));
}

// The second recorder knows the first stream only through its headers. Its settings ask for no
// SAO, scaling lists or special block sizes, yet it must write the imported headers. The picture
// size does have to match, as the SPS fixes it. The joined streams are then decoded as one.
TEST(Import, ANewEncodeContinuesAnEarlierStream) {
  Stream stream = encode_and_decode({.width = 100,
                                     .height = 60,
                                     .frames = 8,
                                     .sao = true,
                                     .scaling_lists = true,
                                     .sizes = {32, 16, 4, 16}})
                      .stream;
  // Leaves before first_headers_of would be given an empty stream.
  ASSERT_FALSE(stream.empty());
  const HeaderBytes headers = first_headers_of(stream);

  Recorder recorder;
  const StreamTarget target{100, 60, 25, 0, 0, 0, 5, 3};
  StreamHeaders request = headers.request(&target);
  EXPECT_EQ(recorder.encoder().CheckStreamParameterSets(&request), kResultOk) << request.vps_size;
  import_headers(recorder, headers);
  const Stream more =
      encode_and_decode(recorder, {.width = 100, .height = 60, .content = {kTexture}, .gop = "IBP"})
          .stream;
  ASSERT_FALSE(more.empty());
  EXPECT_TRUE(first_headers_of(more) == headers);

  append_stream(stream, more);
  expect_decodes(stream);
}

}  // namespace
}  // namespace rizid::test
