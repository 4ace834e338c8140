// Coding tools, QPs, block sizes, picture sizes and slices.
#include "conformance/conformance.h"

namespace rizid::test {
namespace {

using enum Pattern;
using std::to_string;

// Every combination of the five switches that change the coding of all pictures.
std::vector<Case> switch_cases() {
  // choose both reads a bit and adds its word to the name, so the order of the calls is the order
  // of the words. 5 is binary 00101 and gives "FastDeblocking"; 0 gives "Normal". Bit 0 has a word
  // for either state, so no name stays empty.
  std::vector<Case> cases;
  for (int bits = 0; bits < 32; ++bits) {
    Case c{"", {.frames = 5, .gop = "IBBPPPP", .sizes = {32, 8, 4, 32}}};
    const auto choose = [&](int bit, const char* on, const char* off) {
      const bool chosen = bits >> bit & 1;
      c.name += chosen ? on : off;
      return chosen;
    };
    c.settings.fast = choose(0, "Fast", "Normal");
    c.settings.wavefront = choose(1, "Wavefront", "");
    c.settings.deblocking = choose(2, "Deblocking", "");
    c.settings.sao = choose(3, "Sao", "");
    c.settings.scaling_lists = choose(4, "ScalingLists", "");
    if (c.settings.sao) c.must_show = {kSaoEdge};
    cases.push_back(c);
  }
  return cases;
}

std::vector<Case> qp_cases() {
  std::vector<Case> cases;
  // 2, 3 and 5 share no factor, so all eight mixes of fast, sao and scaling_lists turn up within
  // 30 QPs in a row. QP 0 is normal with both tools, 15 is fast with both, and 30 repeats 0.
  for (int qp = 0; qp <= 51; ++qp) {
    cases.push_back({"Qp" + to_string(qp),
                     {.width = 64,
                      .height = 56,
                      .frames = 3,
                      .gop = "IBP",
                      .qp = {qp, qp, qp},
                      .fast = qp % 2 == 1,
                      .sao = qp % 3 == 0,
                      .scaling_lists = qp % 5 == 0}});
  }
  return cases;
}

// Streams larger than the raw pictures, and the largest levels and residuals.
std::vector<Case> extreme_content_cases() {
  std::vector<Case> cases;
  // `settings` is a copy, so it can be changed for the second variant once the first is stored.
  // The first keeps the caller's fast and wavefront, the second overrides both.
  const auto add = [&](const std::string& name, Settings settings) {
    cases.push_back({name + "Normal", settings});
    settings.fast = true;
    settings.wavefront = false;
    cases.push_back({name + "FastWithoutWavefront", settings});
  };
  add("NoiseAtQp0", {.height = 72, .frames = 3, .content = {kNoise}, .qp = {0, 0, 0}});
  for (const int qp : {0, 30, 51}) {
    add("BlackAndWhiteAtQp" + to_string(qp), {.width = 64,
                                              .height = 64,
                                              .content = {kBlackAndWhite},
                                              .qp = {qp, qp, qp},
                                              .sao = true,
                                              .scaling_lists = qp != 30});
  }
  add("BlackAndWhiteInLargeTus", {.width = 64,
                                  .height = 64,
                                  .content = {kBlackAndWhite},
                                  .qp = {0, 0, 0},
                                  .sizes = {64, 32, 16, 32}});
  add("Flat", {.content = {kFlat}, .sao = true});
  add("QpsFarApart", {.frames = 4, .qp = {51, 0, 51}});
  return cases;
}

// 104 and 72 are multiples of 8 but not of 16, so every legal CTU size is cut off at the right and
// lower edges. Wavefront follows `fast` and scaling_lists its opposite, so two cases per set of
// sizes cover both states of each.
Case block_size_case(Settings::Sizes sizes, bool fast) {
  return {"Cu" + to_string(sizes.min_cu) + "To" + to_string(sizes.ctu) + "Tu" +
              to_string(sizes.min_tu) + "To" + to_string(sizes.max_tu) + (fast ? "Fast" : "Normal"),
          {.width = 104,
           .height = 72,
           .frames = 3,
           .gop = "IBP",
           .fast = fast,
           .wavefront = fast,
           .sao = true,
           .scaling_lists = !fast,
           .sizes = sizes}};
}

std::vector<Case> legal_block_size_cases() {
  std::vector<Case> cases;
  for (const int ctu : {16, 32, 64}) {
    // The largest TU runs from a quarter of the CTU, but at least 8, up to the standard's limit of
    // 32, and the smallest TU must stay below the smallest CU. A CTU of 16 gives 4 sets of sizes,
    // 32 gives 10 and 64 gives 9, so there are 46 cases.
    for (int max_tu = std::max(ctu / 4, 8); max_tu <= std::min(ctu, 32); max_tu *= 2) {
      for (int min_cu = 8; min_cu <= max_tu; min_cu *= 2) {
        for (int min_tu = 4; min_tu < min_cu; min_tu *= 2) {
          cases.push_back(block_size_case({ctu, min_cu, min_tu, max_tu}, false));
          cases.push_back(block_size_case({ctu, min_cu, min_tu, max_tu}, true));
        }
      }
    }
  }
  return cases;
}

std::vector<Case> adjusted_block_size_cases() {
  // Each entry breaks a limit of the loops in legal_block_size_cases: {8, 8, 4, 32} has a CTU
  // under 16, and in {64, 8, 8, 32} the smallest TU is no smaller than the smallest CU. Names show
  // the sizes asked for, whatever the encoder makes of them.
  const Settings::Sizes kSizes[] = {{8, 8, 4, 32},  {8, 8, 4, 4},     {16, 8, 4, 32},
                                    {64, 8, 8, 32}, {32, 16, 32, 32}, {64, 64, 4, 32},
                                    {32, 32, 4, 8}, {64, 8, 4, 4},    {64, 64, 32, 32}};
  std::vector<Case> cases;
  for (const Settings::Sizes sizes : kSizes) cases.push_back(block_size_case(sizes, true));
  return cases;
}

std::vector<Case> picture_size_cases() {
  const struct {
    int width, height, ctu, min_cu;
  } kSizes[] = {// Less than a CTU.
                {1, 1, 64, 8},
                {2, 2, 64, 8},
                {2, 2, 32, 32},
                {8, 8, 16, 8},
                {17, 9, 64, 8},
                {63, 33, 64, 16},
                // One CTU wide.
                {64, 200, 64, 8},
                {2, 130, 32, 8},
                {16, 100, 16, 8},
                // One CTU high.
                {200, 64, 64, 8},
                {130, 2, 32, 8},
                {100, 16, 16, 16},
                // Two CTUs wide; just over a CTU; coded well short of the aligned size.
                {32, 80, 16, 8},
                {65, 65, 64, 8},
                {131, 67, 32, 32},
                {78, 70, 16, 8}};
  std::vector<Case> cases;
  // Odd sizes are expected back rounded up, so 1x1 returns as 2x2. The block sizes in the name
  // keep the two 2x2 entries apart. std::min is there because a CTU may be 64 but a TU no more
  // than 32.
  for (const auto& size : kSizes) {
    for (const bool wavefront : {true, false}) {
      cases.push_back({to_string(size.width) + "x" + to_string(size.height) + "Cu" +
                           to_string(size.min_cu) + "To" + to_string(size.ctu) +
                           (wavefront ? "Wavefront" : ""),
                       {.width = size.width,
                        .height = size.height,
                        .frames = 5,
                        .gop = "IBPPP",
                        .fast = !wavefront,
                        .threads = 4,
                        .wavefront = wavefront,
                        .sao = true,
                        .sizes = {size.ctu, size.min_cu, 4, std::min(size.ctu, 32)}}});
    }
  }
  // Over a thousand entry points.
  cases.push_back({"TallestWithCtu16",
                   {.width = 16,
                    .height = kMaxPictureSide,
                    .frames = 1,
                    .content = {kNoise},
                    .qp = {10, 10, 10},
                    .fast = true,
                    .sizes = {16, 16, 8, 16}}});
  cases.push_back(
      {"Widest",
       {.width = kMaxPictureSide, .height = 8, .frames = 2, .content = {kTexture}, .fast = true}});
  return cases;
}

// The lowest pictures that get four slices by default.
Settings sliced(Settings settings) {
  // 706 is 11 * 64 + 2, the first even height that needs a twelfth row of 64. 256 is the narrowest
  // tile the standard allows. These five fields replace the caller's and the rest stay.
  settings.width = 256;
  settings.height = 706;
  settings.frames = 3;
  settings.fast = true;
  settings.wavefront = false;
  return settings;
}

// level_idc is 30 times the level, so 93 is level 3.1, which allows three tile rows at most; hence
// three slices at a height that otherwise gets four. Eight is 31 * 64 + 2 high and so needs 32
// rows of 64.
const Case kSliceCases[] = {
    {"Four", sliced({}), {kSeveralSlices}},
    {"FourWithSao", sliced({.sao = true}), {kSeveralSlices, kSaoEdge, kSaoMerge}},
    {"ThreeWithSaoAloneAndCtu16",
     sliced({.deblocking = false, .sao = true, .sizes = {16, 8, 4, 16}, .level_idc = 93}),
     {kSeveralSlices, kSaoEdge}},
    {"Eight",
     {.width = 256,
      .height = 1986,
      .frames = 2,
      .content = {kRamp},
      .fast = true,
      .wavefront = false},
     {kSeveralSlices}},
};

TEST(Slices, APictureTooNarrowForTilesIsOneSlice) {
  Settings settings = sliced({.content = {kRamp}});
  // Set after the call because sliced would overwrite it. 248 is 8 short of the narrowest tile,
  // and the height still calls for four slices.
  settings.width = 248;
  EXPECT_FALSE(encode_and_decode(settings).statistics.features.contains(kSeveralSlices));
}

// LongestPattern has 1 + 398 = 399 letters for only 4 frames, so it exercises the pattern's length
// and not the coding of all its pictures.
const Case kHeaderCases[] = {
    {"LowestLevel", {.frames = 4, .level_idc = 30}},
    {"AspectRatioAndInterlacing", {.frames = 4, .aspect_ratio = 1.78f, .interlaced = true}},
    {"OddAspectRatioAndFrameRate", {.frames = 4, .frame_rate = 12.5f, .aspect_ratio = 1.6f}},
    {"LongestPattern", {.frames = 4, .gop = "I" + std::string(398, 'P')}},
};

using testing::ValuesIn;
INSTANTIATE_TEST_SUITE_P(Switches, Conformance, ValuesIn(switch_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Qps, Conformance, ValuesIn(qp_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Extremes, Conformance, ValuesIn(extreme_content_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(BlockSizes, Conformance, ValuesIn(legal_block_size_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Adjusted, Conformance, ValuesIn(adjusted_block_size_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(PictureSizes, Conformance, ValuesIn(picture_size_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Slices, Conformance, ValuesIn(kSliceCases), case_name);
INSTANTIATE_TEST_SUITE_P(Headers, Conformance, ValuesIn(kHeaderCases), case_name);

}  // namespace
}  // namespace rizid::test
