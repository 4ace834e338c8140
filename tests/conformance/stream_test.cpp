// What holds between streams, and between a stream and its parts.
#include <algorithm>
#include <future>

#include "conformance/conformance.h"
#include "support/decoders.h"

namespace rizid::test {
namespace {

// Small CTUs and many threads, so that the work is shared out differently every time.
const Settings kBusy{.width = 104,
                     .height = 72,
                     .frames = 8,
                     .content = {Pattern::kScene, {21, 14}},
                     .gop = "IPBBBPBP",
                     .pyramid = true,
                     .threads = 8,
                     .sao = true,
                     .sizes = {32, 8, 4, 32}};

// Uses a new Recorder for each call, so the result cannot depend on earlier encodes. The tests
// below rely on that when they take it as the baseline.
Bytes encoded_bytes(const Settings& settings) {
  return bytes_of(Recorder().encode(settings).value().stream);
}

// The baseline is taken anew for each pair of fast and wavefront, since only all_planes is claimed
// to leave the bytes alone. One of the two inner encodes has exactly the baseline's settings, so
// plain repeatability is checked as well.
TEST(Determinism, EveryRunGivesTheSameBytesWithFourPlanesOrSixteen) {
  for (const bool fast : {false, true}) {
    for (const bool wavefront : {true, false}) {
      Settings settings = kBusy;
      settings.fast = fast;
      settings.wavefront = wavefront;
      const Bytes first = encoded_bytes(settings);
      for (const bool all_planes : {true, false}) {
        settings.all_planes = all_planes;
        // Comparing inside EXPECT_TRUE makes a failure print the settings rather than two whole
        // streams.
        EXPECT_TRUE(encoded_bytes(settings) == first) << settings;
      }
    }
  }
}

// Any decision decodes, so only this notices when a change that was meant to keep them all does
// not.
TEST(Determinism, TheDecisionsAreThoseOnRecord) {
  // Members that an entry does not set come from the defaults of Settings, so changing a default
  // can change a checksum just as a changed decision can. After an intended change, the new values
  // have to be recorded here.
  const struct {
    Settings settings;
    uint32_t checksum;
  } kRecord[] = {
      {{.fast = true}, 0xb506c46c},
      {{.fast = false}, 0xa6aa3661},
      {{.qp = {18, 19, 20}, .fast = true, .sao = true, .sizes = {16, 8, 4, 16}}, 0x2beb1eea},
      {{.qp = {36, 37, 38}, .sao = true, .scaling_lists = true, .sizes = {64, 16, 8, 16}},
       0xacb74c44},
  };
  for (const auto& [settings, checksum] : kRecord) {
    // The product is meant to wrap modulo 2^32, which unsigned arithmetic guarantees. FNV-1a takes
    // the XOR before the multiplication; swapping them gives other checksums.
    uint32_t hash = 2166136261;  // FNV-1a
    for (const uint8_t byte : encoded_bytes(settings)) hash = (hash ^ byte) * 16777619;
    EXPECT_EQ(hash, checksum) << settings;
  }
}

TEST(Determinism, TwoEncodersAtOnceDoNotDisturbEachOther) {
  Settings with_lists = kBusy;
  with_lists.scaling_lists = true;
  // Both baselines are made before anything runs in parallel, so they show what each encoder does
  // when alone.
  const Bytes plain_alone = encoded_bytes(kBusy);
  const Bytes with_lists_alone = encoded_bytes(with_lists);

  // The explicit launch policy matters: by default std::async may put the call off until get(),
  // and the two encoders would then run one after the other. The encoders differ only in scaling
  // lists, so state shared between them would tend to show.
  auto other = std::async(std::launch::async, encoded_bytes, with_lists);
  EXPECT_TRUE(encoded_bytes(kBusy) == plain_alone);
  EXPECT_TRUE(other.get() == with_lists_alone);
}

// Rate control is repeatable only on one thread.
TEST(Determinism, ALaterOpenKeepsNothingOfEarlierEncodes) {
  // Neighbouring entries differ in picture size, block sizes and tools. Size goes up and down, and
  // rate control and scaling lists are each followed by an encode that does not ask for them, so
  // leftovers have a chance to matter.
  const Settings kEncodes[] = {
      {.width = 64, .height = 96, .bitrate = 30'000, .threads = 1, .sizes = {16, 8, 4, 16}},
      kBusy,
      {.width = 40, .height = 24, .fast = true, .wavefront = false, .scaling_lists = true},
      {.width = 96, .height = 96, .bitrate = 400'000, .threads = 1, .sizes = {32, 16, 8, 16}},
  };
  Recorder reused;
  for (const Settings& settings : kEncodes) {
    EXPECT_TRUE(bytes_of(encode_and_decode(reused, settings).stream) == encoded_bytes(settings))
        << settings;
  }
}

TEST(RandomAccess, AStreamDecodesFromEveryCraPicture) {
  Stream stream =
      encode_and_decode({.width = 56, .height = 40, .frames = 22, .gop = "IBBPBB"}).stream;
  const auto is_cra = [](const CodedPicture& p) { return p.nal_unit_type == NalUnitType::kCra; };
  ASSERT_EQ(std::count_if(stream.begin(), stream.end(), is_cra), 3);
  for (int cut = 0; cut < 3; ++cut) {
    // The search starts at the second picture because after the first cut the stream already
    // begins with a CRA picture, which would otherwise be found again and nothing erased. The cuts
    // therefore land on pictures 6, 12 and 18.
    stream.erase(stream.begin(), std::find_if(stream.begin() + 1, stream.end(), is_cra));
    SCOPED_TRACE(testing::Message() << "from picture " << stream.front().display_number);
    expect_decodes(stream);
  }
}

// Agreement with the decoders means little for tools that were never used.
TEST(Coverage, TheContentBringsOutEveryCodingTool) {
  const Statistics scene =
      encode_and_decode({.width = 256, .height = 192, .qp = {24, 25, 26}, .sao = true}).statistics;
  for (const Feature feature :
       {kSkip, kMerge, kBiPrediction, kIntraInP, kIntraInB, kSaoBand, kSaoEdge, kSaoMerge}) {
    EXPECT_TRUE(scene.features.contains(feature)) << "never coded " << feature;
  }
  EXPECT_TRUE(scene.part_modes.all()) << scene.part_modes;
  EXPECT_TRUE(scene.merge_indices.all()) << scene.merge_indices;
  EXPECT_TRUE(scene.luma_phases.all()) << scene.luma_phases;

  // Intra pictures only, so that every block has to pick an intra mode.
  const Statistics stripes =
      encode_and_decode(
          {.width = 192, .height = 128, .frames = 6, .content = {Pattern::kStripes}, .gop = "I"})
          .statistics;
  EXPECT_TRUE(stripes.luma_modes.all()) << stripes.luma_modes;
  EXPECT_TRUE(stripes.chroma_modes.all()) << stripes.chroma_modes;
  EXPECT_TRUE(stripes.intra_tu_sizes.all()) << stripes.intra_tu_sizes;

  const Statistics smooth =
      encode_and_decode({.height = 128, .content = {Pattern::kTexture}}).statistics;
  // A size counts when either content used it, but a failure prints only what the smooth content
  // coded.
  EXPECT_TRUE((scene.cu_sizes | smooth.cu_sizes).all()) << smooth.cu_sizes;
  EXPECT_TRUE((scene.inter_tu_sizes | smooth.inter_tu_sizes).all()) << smooth.inter_tu_sizes;
}

TEST(Coverage, TheComparisonNoticesOneWrongSample) {
  Stream stream = Recorder().encode({.width = 24, .height = 16, .frames = 4}).value().stream;
  // Flips the lowest bit, the smallest possible error. With chroma at half the resolution, the 24
  // x 16 picture has a 12 x 8 Cr plane, and (11, 7) is its last sample, so a comparison that
  // stopped a row or column early would miss it. The index 2 counts in coding order; that picture
  // is shown as number 1.
  stream[2].output.planes()[kCr](11, 7) ^= 1;
  const std::string fault = check_with_decoders(stream).value_or("");
  EXPECT_TRUE(fault.starts_with("libde265: picture 1 (B, coding number 2): Cr at (11, 7)"))
      << fault;
  EXPECT_EQ(fault.find("agrees"), std::string::npos) << fault;
}

}  // namespace
}  // namespace rizid::test
