/*
 * Checks whether parameter sets from an existing stream are accepted for an encode, and how they
 * are taken over. A Splice starts as a matching pair of stream and host; a test changes one side
 * and looks at the verdict. Rules about sizes and patterns are put to sets_can_carry directly on
 * the structures, while the core functions get the sets written out as bytes. Those functions
 * return false on refusal and leave the reason in vps_size of the headers they were given, so
 * headers have to be built again before each further call.
 */
#include "core/stream_import.h"

#include <gtest/gtest.h>

#include <functional>

#include "bitstream/parameter_set_writers.h"
#include "core/encode_setup.h"
#include "core/encoder_core.h"

namespace rizid {
namespace {

// A stream of 1920 x 1080 at 29.97 pictures per second, and a host that matches it.
struct Splice {
  // The sets are derived from the finished config, so an unchanged Splice is accepted. Later
  // changes to config do not reach the sets, which is how the tests create a mismatch.
  Splice() {
    config.width = 1920;
    config.height = 1080;
    config.frame_rate = 29.97f;
    config.display_aspect_ratio = 1.78f;
    config.level_idc = 120;
    // With CUs of at least 16 lines, 1080 is rounded up to 68 * 16 = 1088.
    config.sizes.log2_min_cu = 4;  // 1088 coded lines
    config.longest_b_run = 2;
    config.pattern_span = 45;
    const auto params = make_encoder_params(config);
    vps = params->vps;
    sps = params->sps;
    pps = params->pps;
  }

  // Passes copies of the sets as they are now, so changes made between two calls take effect.
  bool carried(bool intra_only) const {
    return sets_can_carry({vps, sps, pps, {}}, config, intra_only);
  }

  // Valid until the next call.
  StreamHeaders headers() {
    OutputBitstream stream;
    output_bitstream_start(stream, bytes);
    write_vps(stream, vps);
    write_sps(stream, sps);
    write_pps(stream, pps);
    const uint32_t size = static_cast<uint32_t>(bytes.length);
    // All three pointers and sizes describe the same run of bytes, so the reader has to pick its
    // own set out of the three. The result points into this object, which must outlive it.
    return {size, bytes.data.get(), size, bytes.data.get(), size, bytes.data.get(), &target};
  }

  EncoderConfig config;
  VideoParameterSet vps;
  SequenceParameterSet sps;
  PictureParameterSet pps;
  StreamTarget target{1920, 1080, 29.97f, 8'000'000, 0, 0, 16, 9};
  BitstreamBuffer bytes;
};

using Change = std::function<void(Splice&)>;

TEST(StreamCheck, NamesTheFirstMismatch) {
  // A change may break more than one rule, and then the expected reason fixes the order of the
  // checks: the tier case also sets the target width to 0, yet the tier is what must be reported.
  // A rate of 29.98 still counts as 29.97, but 30 does not. The bitrate of 100,000,000 is refused
  // only when the level is to be derived.
  const std::pair<ReasonCode, Change> cases[] = {
      {kReasonNone, [](Splice&) {}},
      {kReasonNone, [](Splice& s) { s.target.frame_rate = 29.98f; }},
      {kReasonNone, [](Splice& s) { s.target.bitrate = 100'000'000; }},
      {kReasonLevelTooLow,
       [](Splice& s) { s.target.bitrate = 100'000'000, s.config.level_idc = kDeriveLevel; }},
      {kReasonTier, [](Splice& s) { s.config.high_tier = false, s.target.width = 0; }},
      {kReasonSpsVpsId, [](Splice& s) { s.vps.vps_video_parameter_set_id = 1; }},
      {kReasonPpsSpsId, [](Splice& s) { s.pps.pps_seq_parameter_set_id = 1; }},
      {kReasonSpsAspectRatio, [](Splice& s) { s.target.aspect_ratio_denominator = 0; }},
      {kReasonSpsAspectRatio,
       [](Splice& s) {
         s.sps.vui.aspect_ratio_info_present_flag = false;
         s.config.aspect_ratio_required = true;
       }},
      {kReasonVpsFrameRate, [](Splice& s) { s.target.frame_rate = 30; }},
      {kReasonVuiFrameRate, [](Splice& s) { s.sps.vui.timing.time_scale = 25025; }},
      {kReasonSpsPictureSize, [](Splice& s) { s.target.height = 1088; }},
      {kReasonNone,
       [](Splice& s) {
         // The window's offsets count in chroma samples, two luma samples each: 1920 - 2 * (4 + 4)
         // = 1904 and 1080 - 2 * (2 + 2) = 1072.
         s.sps.vui.default_display_window = {true, 4, 4, 2, 2};
         s.target.width = 1904, s.target.height = 1072;
       }},
  };
  int index = 0;
  for (const auto& [reason, change] : cases) {
    SCOPED_TRACE(index++);
    Splice splice;
    change(splice);
    EncoderCore core;
    core.config = splice.config;
    StreamHeaders headers = splice.headers();
    const bool accepted = core_check_stream_parameter_sets(core, headers);
    EXPECT_EQ(accepted, reason == kReasonNone);
    // On success vps_size holds no reason, so it is read only after a refusal.
    EXPECT_EQ(accepted ? kReasonNone : headers.vps_size, reason);
  }
}

TEST(StreamCheck, RefusesMissingPointers) {
  Splice splice;
  const auto reason_without = [&](void (*remove)(StreamHeaders&)) {
    StreamHeaders headers = splice.headers();
    remove(headers);
    EXPECT_FALSE(core_check_stream_parameter_sets(EncoderCore(), headers));
    return headers.vps_size;
  };
  EXPECT_EQ(reason_without([](StreamHeaders& h) { h.vps = nullptr; }), kReasonVpsInvalid);
  EXPECT_EQ(reason_without([](StreamHeaders& h) { h.sps = nullptr; }), kReasonSpsInvalid);
  EXPECT_EQ(reason_without([](StreamHeaders& h) { h.pps = nullptr; }), kReasonPpsInvalid);
  // A missing target is refused too, but without a reason, so callers must look at the returned
  // bool and not only at the code.
  EXPECT_EQ(reason_without([](StreamHeaders& h) { h.target = nullptr; }), kReasonNone);
}

TEST(StreamImport, KeepsEachSetOnceAndARefusalWithdrawsIt) {
  Splice splice;
  EncoderCore core;
  StreamHeaders headers = splice.headers();
  ASSERT_TRUE(core_use_stream_parameter_sets(core, headers));
  const auto given = splice.bytes.bytes();
  // The headers offer the same bytes three times, once per set, but what is kept equals a single
  // copy.
  EXPECT_EQ(core.imported->bytes, std::vector(given.begin(), given.end()));

  // Runs on the core that has just accepted an import, to show that a refusal also drops the
  // earlier one. The changed id reaches the bytes only through the new call to headers().
  splice.pps.pps_seq_parameter_set_id = 1;
  headers = splice.headers();
  EXPECT_FALSE(core_use_stream_parameter_sets(core, headers));
  EXPECT_EQ(headers.vps_size, kReasonPpsSpsId);
  EXPECT_FALSE(core.imported);
}

TEST(StreamImport, TheSpsMustCoverThePicture) {
  Splice splice;
  const auto fits = [&](int width, int height) {
    splice.config.width = width;
    splice.config.height = height;
    return splice.carried(false);
  };
  EXPECT_TRUE(fits(1919, 1079));
  EXPECT_TRUE(fits(1920, 1088));
  EXPECT_FALSE(fits(1920, 1078));
  EXPECT_FALSE(fits(1922, 1080));
  // 32 chroma lines are 64 luma lines, which leaves 1088 - 64 = 1024 visible. The size therefore
  // matches and the refusal must have another cause.
  splice.sps.conformance_window.bottom_offset = 32;
  EXPECT_FALSE(fits(1920, 1024));  // the host's planes would end above the last coded line
}

TEST(StreamImport, TheVpsAndTheSpsMustCarryThePattern) {
  // A pyramid over a run of three needs 4 buffers and a reorder depth of 2; without it 3 and 1 are
  // enough, and a run of two needs no more even with the pyramid on. A latency_plus1 of 0 sets no
  // limit; otherwise the limit is reorder + latency_plus1 - 1, so 1 + 3 - 1 = 3 just admits the
  // three B pictures that a P picture overtakes, and 2 does not.
  const struct {
    int b_run;
    bool pyramid, intra_only;
    int dpb, reorder;
    uint32_t latency_plus1;
    int log2_poc;
    bool fits;
  } cases[] = {
      {0, false, true, 1, 0, 0, 4, true},   {0, false, false, 1, 0, 0, 4, false},
      {0, true, false, 2, 0, 1, 4, true},   {2, true, false, 3, 1, 0, 4, true},
      {2, false, false, 2, 1, 0, 4, false}, {2, false, false, 3, 0, 0, 4, false},
      {3, true, false, 4, 2, 0, 4, true},   {3, true, false, 3, 2, 0, 4, false},
      {3, true, false, 4, 1, 0, 4, false},  {3, false, false, 3, 1, 3, 4, true},
      {3, false, false, 3, 1, 2, 4, false}, {5, false, false, 3, 1, 0, 4, true},
      {6, false, false, 3, 1, 0, 4, false},
  };
  Splice splice;
  for (const auto& c : cases) {
    splice.config.longest_b_run = c.b_run;
    splice.config.b_pyramid = c.pyramid;
    splice.sps.log2_max_pic_order_cnt_lsb = c.log2_poc;
    for (SubLayerOrdering* tighter : {&splice.vps.ordering, &splice.sps.ordering}) {
      // Loosens both orderings before tightening one, so the VPS and the SPS each have to cause
      // the refusal alone. Without the reset, the second round would still have the VPS tightened.
      splice.vps.ordering = splice.sps.ordering = {false, 16, 8, 0};
      *tighter = {false, c.dpb, c.reorder, c.latency_plus1};
      EXPECT_EQ(splice.carried(c.intra_only), c.fits) << &c - cases;
    }
  }
}

TEST(StreamImport, APpsIsAdjustedOnlyWhenItAsksForMissingTools) {
  PictureParameterSet plain;
  // The id shows which path was taken: an untouched PPS keeps 63, an adjusted one gets 0.
  plain.pps_pic_parameter_set_id = 63;
  // Set from the start, because an extension alone must not cause an adjustment, though an
  // adjustment does remove it.
  plain.pps_extension_present_flag = true;
  EXPECT_EQ(adjust_imported_pps(plain).pps_pic_parameter_set_id, 63);

  using Pps = PictureParameterSet;
  for (bool Pps::*tool : {&Pps::sign_data_hiding_enabled_flag, &Pps::transform_skip_enabled_flag,
                          &Pps::weighted_pred_flag, &Pps::weighted_bipred_flag}) {
    Pps pps = plain;
    pps.*tool = true;
    pps = adjust_imported_pps(pps);
    EXPECT_FALSE(pps.*tool || pps.pps_extension_present_flag);
    EXPECT_EQ(pps.pps_pic_parameter_set_id, 0);
  }
  // Cb is still at its default here, so the two offsets differ; that alone causes an adjustment,
  // and Cb takes the value of Cr.
  plain.pps_cr_qp_offset = -3;
  EXPECT_EQ(adjust_imported_pps(plain).pps_cb_qp_offset, -3);
  plain.pps_cb_qp_offset = plain.pps_cr_qp_offset = 7;
  EXPECT_EQ(adjust_imported_pps(plain).pps_pic_parameter_set_id, 63);
  // Equal offsets of 7 were kept just above. The changed deblocking offset now forces an
  // adjustment, and that brings 7 down to 6.
  plain.pps_tc_offset_div2 = -1;
  EXPECT_EQ(adjust_imported_pps(plain).pps_cr_qp_offset, 6);
}

}  // namespace
}  // namespace rizid
