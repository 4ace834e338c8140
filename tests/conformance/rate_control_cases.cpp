// A QP that changes inside the picture: cu_qp_delta, QP prediction and the deblocking filter's QPs.
#include <limits>

#include "conformance/conformance.h"

namespace rizid::test {
namespace {

using enum Pattern;

// Tall, so that rows start after others have ended, with bursts that the plan does not foresee.
Settings steered(Settings settings) {
  // Reads settings.sizes, so a case has to choose them in the call. A CTU of 16 gives 48x160, or 3
  // CTUs by 10 rows, and 8 * 48 * 160 = 61440 bits per second. Tying the rate to the area keeps
  // the bits per sample equal for all CTU sizes.
  settings.width = 3 * settings.sizes.ctu;
  settings.height = 10 * settings.sizes.ctu;
  settings.frames = 12;
  settings.content = {kBursts};
  settings.gop = "IPPPBBPPPPPP";
  settings.bitrate = 8 * settings.width * settings.height;
  return settings;
}

constexpr Settings::Sizes kCtu16{16, 8, 4, 16};
constexpr Settings::Sizes kCtu32{32, 8, 4, 32};
// Fills all 32 bits, so even doubling it in 32-bit arithmetic would wrap.
constexpr uint32_t kHighestRate = std::numeric_limits<uint32_t>::max();

// kSilentRow is demanded only of cases with one thread, and those with eight threads demand no
// feature at all. The extreme rates at the end need only decode exactly; the rate they reach is
// not checked. In OnePicturePerMinute, 1000 bits per second leave 60000 bits for each picture.
const Case kCases[] = {
    {"Wavefront", steered({.threads = 1, .sizes = kCtu16}), {kQpChange, kSilentRow}},
    {"WithoutWavefront",
     steered({.threads = 1, .wavefront = false, .sizes = kCtu16}),
     {kQpChange, kSilentRow}},
    {"Sao", steered({.fast = true, .sao = true, .sizes = kCtu32}), {kQpChange, kSaoEdge}},
    {"SaoWithoutWavefront",
     steered({.fast = true, .wavefront = false, .sao = true, .sizes = kCtu32}),
     {kQpChange, kSaoEdge}},
    {"Ctu64", steered({.fast = true, .threads = 1}), {kQpChange}},
    {"MinimumCu16", steered({.scaling_lists = true, .sizes = {32, 16, 4, 16}}), {kQpChange}},
    {"EightThreads", steered({.threads = 8, .sizes = kCtu16})},
    {"EightThreadsWithoutWavefront", steered({.threads = 8, .wavefront = false, .sizes = kCtu16})},
    {"ChromaOnlyResidualInLargeNxN",
     {.width = 48,
      .height = 160,
      .frames = 8,
      .content = {kChromaBursts},
      .gop = "I",
      .bitrate = 100'000,
      .threads = 1,
      .sizes = {16, 16, 4, 16}},
     {kQpChange, kChromaOnlyNxN}},
    {"Slices",
     {.width = 256,
      .height = 706,
      .frames = 5,
      .content = {kBursts},
      .gop = "IPPPP",
      .bitrate = 1'000'000,
      .fast = true,
      .threads = 1,
      .wavefront = false,
      .sao = true,
      .sizes = kCtu32,
      .level_idc = 120},
     {kSeveralSlices, kQpChange, kSilentRow}},
    {"Pyramid",
     {.frames = 13, .gop = "IBBBPBBB", .pyramid = true, .bitrate = 100'000, .sizes = kCtu16}},
    {"NoInnerCtu", {.bitrate = 100'000}},
    {"OneBitPerSecond", {.bitrate = 1, .sizes = kCtu16}},
    {"HighestRate", {.bitrate = kHighestRate, .sizes = kCtu16}},
    {"MaximumBelowTarget", {.bitrate = 500'000, .max_bitrate = 20'000, .sizes = kCtu16}},
    {"OnePicturePerMinute", {.bitrate = 1000, .frame_rate = 1 / 60.f, .sizes = kCtu16}},
};

INSTANTIATE_TEST_SUITE_P(RateControl, Conformance, testing::ValuesIn(kCases), case_name);

// The coded grid of CTUs is smaller than that of the aligned size.
TEST(RateControl, StreamLandsNearItsTarget) {
  const Settings settings{.width = 80,
                          .height = 80,
                          .frames = 125,
                          .bitrate = 120'000,
                          .fast = true,
                          .threads = 1,
                          .sizes = kCtu16};
  // Bits times frame_rate over frames is the rate reached. Divided by the target it must lie
  // between 0.85 and 1.15, that is from 102000 to 138000 bits per second.
  const double bits = 8.0 * bytes_of(encode_and_decode(settings).stream).size();
  EXPECT_NEAR(bits * settings.frame_rate / settings.frames / settings.bitrate, 1, 0.15);
}

}  // namespace
}  // namespace rizid::test
