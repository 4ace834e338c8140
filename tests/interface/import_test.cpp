/*
 * Encodes with parameter sets that come from elsewhere. One encoder is opened just to take its
 * parameters, which are changed and written out as VPS, SPS and PPS; a second host takes these
 * bytes before it opens. The tests then look for the bytes, and for what the encoder adds to them,
 * in the access units delivered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bitstream/parameter_set_parsers.h"
#include "bitstream/parameter_set_writers.h"
#include "interface/recording_host.h"

namespace rizid {
namespace {

using testing::ElementsAre;

// The headers of another stream: the encoder's own, after a change.
struct ForeignHeaders {
  explicit ForeignHeaders(void (*change)(EncoderParams&)) {
    RecordingHost host("IBBP");
    host.open();
    // A copy, so that the change does not reach the encoder that is open here.
    const auto params = std::make_unique<EncoderParams>(*host.encoder.core().pipeline->params);
    change(*params);
    OutputBitstream stream;
    output_bitstream_start(stream, buffer);
    write_vps(stream, params->vps);
    write_sps(stream, params->sps);
    write_pps(stream, params->pps);
  }

  int32_t import_into(RecordingHost& host) const {
    const uint32_t size = static_cast<uint32_t>(buffer.length);
    const uint8_t* const data = buffer.data.get();
    // The buffer holds all three sets, and each of the three size and pointer pairs names the
    // whole of it.
    StreamHeaders headers{size, data, size, data, size, data, nullptr};
    return host.encoder.UseStreamParameterSets(&headers);
  }

  BitstreamBuffer buffer;
};

TEST(Import, EveryKeyFrameOfEveryEncodeCarriesTheHostsSetsAndTheAdjustedPps) {
  const ForeignHeaders foreign([](EncoderParams& params) {
    params.pps.pps_pic_parameter_set_id = 63;
    params.pps.sign_data_hiding_enabled_flag = true;
  });
  RecordingHost host("IP");
  ASSERT_EQ(foreign.import_into(host), 1);
  for (int round = 0; round < 2; ++round) {
    host.encode(3);
    EXPECT_EQ(foreign.import_into(host), 0);  // flushed, but not closed
    host.encoder.Close();
    for (const int key_frame : {0, 2}) {
      const AccessUnit& unit = host.units.at(key_frame);
      // The pattern IP makes pictures 0 and 2 intra: an IDR picture (20), then a CRA picture (21).
      // The second 34 is the encoder's own PPS.
      ASSERT_THAT(unit.nal_types(), ElementsAre(32, 33, 34, 34, key_frame == 0 ? 20 : 21));
      const auto given = foreign.buffer.bytes();
      EXPECT_TRUE(std::equal(given.begin(), given.end(), unit.bytes.begin()));
      PictureParameterSet pps;
      // The encoder's PPS follows the given bytes directly. It has id 0, beside the given 63.
      ASSERT_EQ(parse_pps(pps, std::span(unit.bytes).subspan(given.size()),
                          host.encoder.core().imported->sps),
                0u);
      EXPECT_EQ(pps.pps_pic_parameter_set_id, 0);
      EXPECT_FALSE(pps.sign_data_hiding_enabled_flag);
    }
  }
}

TEST(Import, AStreamWithoutRoomForReferencesGetsOnlyIntraPictures) {
  const ForeignHeaders foreign([](EncoderParams& params) {
    // A buffer of one picture holds just the current one, so a pattern with a P cannot be opened.
    params.sps.ordering = {.max_dec_pic_buffering = 1};
    params.sps.num_short_term_ref_pic_sets = 0;
  });
  RecordingHost host("IP");
  ASSERT_EQ(foreign.import_into(host), 1);
  EXPECT_EQ(host.encoder.Open(0), kResultFail);

  host.encoder.SetGopPattern("I");
  host.open();
  // A new pattern reaches a running encode, but the picture at its P is still coded as intra, with
  // headers.
  host.encoder.SetGopPattern("IP");
  host.submit(2);
  host.encoder.Flush();
  EXPECT_THAT(host.units.at(1).nal_types(), ElementsAre(32, 33, 34, 21));
}

}  // namespace
}  // namespace rizid
