// GOP structures, motion and threads.
#include "conformance/conformance.h"

namespace rizid::test {
namespace {

using enum Pattern;
using std::to_string;

// For cases that need many pictures.
Settings small(Settings settings) {
  // Overwrites whatever width, height and sizes the caller set, and leaves the other settings
  // alone. Both 56 and 40 are multiples of 8 but not of 32, so even these small pictures have
  // incomplete 32-sample blocks at the right and bottom edges.
  settings.width = 56;
  settings.height = 40;
  settings.sizes = {32, 8, 4, 32};
  return settings;
}

// A run that ends at a P picture, one that ends at an I picture, and one that Flush cuts short.
std::vector<Case> b_run_cases() {
  std::vector<Case> cases;
  for (int length = 1; length <= 8; ++length) {
    const std::string run(length, 'B');
    // The pattern is 2 * length + 2 pictures long, and the case codes one pattern and a half. For
    // length 2 that is "IBBPBB" and 9 frames: I0 B1 B2 P3 B4 B5 I6 B7 B8, so the runs end at P3,
    // at I6 and at the end of the stream. A different frame count would lose one of the three
    // endings.
    Settings settings = small({.frames = 3 * length + 3,
                               .gop = "I" + run + "P" + run,
                               .fast = length % 2 == 0,
                               .threads = length});
    cases.push_back({"Of" + to_string(length), settings, {kRasl}});
    // In a run of one or two the pyramid makes no B picture a reference, so kReferenceB could not
    // be met.
    if (length < 3) continue;
    settings.pyramid = true;
    // Flipped so that each length from 3 up is coded both fast and not fast: length 3 is slow
    // without the pyramid and fast with it.
    settings.fast = !settings.fast;
    cases.push_back({"Of" + to_string(length) + "InAPyramid", settings, {kRasl, kReferenceB}});
  }
  return cases;
}

const Case kGopCases[] = {
    {"IntraOnlyNormal", {.frames = 3, .gop = "I", .sao = true}},
    {"IntraOnlyFast", {.frames = 3, .gop = "I", .fast = true, .sao = true}},
    {"IdrOnly", small({.gop = "I", .idr_interval = 0}), {kLaterIdr}},
    {"OnePicture", {.frames = 1}},
    {"ChainOf120PPictures",
     small({.frames = 121, .gop = "I" + std::string(120, 'P'), .threads = 4, .sao = true})},
    {"PocWraps", small({.frames = 70, .gop = "IP", .idr_interval = 60'000, .fast = true})},
    {"RunOf150", small({.frames = 153, .gop = "IP" + std::string(150, 'B') + "P", .fast = true})},
    {"RunOf40InAPyramid",
     small({.frames = 43, .gop = "I" + std::string(40, 'B') + "PP", .pyramid = true}),
     {kReferenceB}},
    {"PyramidWithoutFilters",
     {.frames = 9, .gop = "IBBBPBBBP", .pyramid = true, .deblocking = false},
     {kReferenceB}},
    {"PyramidWithSao", {.frames = 9, .gop = "IBBBPBBBP", .pyramid = true, .sao = true}},
    {"RunsOfMixedLengths", small({.frames = 28, .gop = "IPBPBBBPPBBIB", .pyramid = true})},
    {"NoPPictures", small({.frames = 13, .gop = "IBBB", .pyramid = true}), {kRasl}},
    {"PatternStartsWithB", small({.frames = 13, .gop = "BBIPB"})},
    {"IdrByInterval",
     small({.frames = 26, .gop = "IBBPBB", .idr_interval = 500}),
     {kLaterIdr, kRasl}},
    {"IdrCutsAPyramidShort",
     small({.frames = 19, .gop = "IBBBPBBBB", .pyramid = true, .idr_interval = 0}),
     {kLaterIdr}},
    {"Adaptive", small({.frames = 25, .gop = "IBBP", .scene_length = 8}), {kLaterIdr}},
    {"AdaptiveWithoutPattern", small({.frames = 16, .gop = "", .scene_length = 5}), {kLaterIdr}},
};

// Pans that leave the picture, at sizes that end short of the buffers and at one that fills them.
std::vector<Case> pan_cases() {
  // The diagonal pans go past two edges but list only the horizontal one.
  const struct {
    const char* name;
    Position pan;
    Feature leaves;
  } kPans[] = {{"Left", {-43, 2}, kPastLeft},     {"Right", {45, -1}, kPastRight},
               {"Up", {3, -41}, kPastTop},        {"Down", {-2, 47}, kPastBottom},
               {"UpLeft", {-90, -85}, kPastLeft}, {"DownRight", {87, 54}, kPastRight}};
  std::vector<Case> cases;
  for (const auto& pan : kPans) {
    // Replaces frames, content and pattern in the settings it is given, so a variant can only
    // choose the rest. The variant is appended to the name of the pan: six pans with three
    // variants each make 18 cases, such as "UpLeftAligned".
    const auto add = [&](const char* variant, Settings settings) {
      settings.frames = 6;
      settings.content = {kTexture, pan.pan};
      settings.gop = "IPPBBP";
      cases.push_back({std::string(pan.name) + variant, settings, {pan.leaves}});
    };
    add("", {.width = 72, .height = 70});
    add("FourPlanes", {.width = 90, .height = 72, .fast = true, .threads = 4, .all_planes = false});
    add("Aligned", {.width = 64, .height = 128, .threads = 1, .sizes = {16, 8, 4, 16}});
  }
  return cases;
}

// In the FarOutside cases one step of the pan, 362, exceeds the picture's height of 192 or width
// of 184, so even a block at the opposite edge points outside. In the last case the first P
// picture is 1 picture from its reference and the second is 17 from its own; HEVC clips the scale
// factor to 4095/256, just under sixteen.
const Case kMotionCases[] = {
    {"WithoutAmp", {.amp = false}},
    {"FourPlanes", {.sao = true, .all_planes = false}},
    {"FourPlanesWithoutWavefront", {.fast = true, .wavefront = false, .all_planes = false}},
    {"Still", {.content = {kTexture, {0, 0}}}, {kSkip}},
    {"FarBelowThePicture",
     {.width = 128,
      .height = 192,
      .frames = 3,
      .content = {kRamp, {0, 362}},
      .gop = "IPP",
      .qp = {16, 16, 16},
      .threads = 1},
     {kFarOutside}},
    {"FarRightOfThePicture",
     {.width = 184,
      .height = 64,
      .frames = 3,
      .content = {kRamp, {362, 0}},
      .gop = "IPP",
      .qp = {8, 8, 8},
      .all_planes = false},
     {kFarOutside}},
    // The second P picture scales the first one's vectors by sixteen.
    {"PredictorsScaledFarOut",
     {.width = 448,
      .height = 64,
      .frames = 19,
      .content = {kRamp, {1200, 0}},
      .gop = "IP" + std::string(16, 'B') + "P"},
     {kFarVector}},
};

// Tall enough for pictures to wait for the rows of their references.
std::vector<Case> thread_cases() {
  std::vector<Case> cases;
  // With 16-sample CTUs, 168 lines make 11 rows, so the counts 16 and 32 exceed the number of
  // rows.
  for (const int threads : {1, 2, 3, 6, 8, 16, 32}) {
    for (const bool wavefront : {true, false}) {
      cases.push_back({to_string(threads) + (wavefront ? "Wavefront" : ""),
                       {.width = 56,
                        .height = 168,
                        .frames = 12,
                        .content = {kScene, {3, 37}},
                        .gop = "IPPBBBPPB",
                        .pyramid = true,
                        .fast = true,
                        .threads = threads,
                        .wavefront = wavefront,
                        .sao = threads % 2 == 0,
                        .sizes = {16, 8, 4, 16}}});
    }
  }
  return cases;
}

using testing::ValuesIn;
// The last argument names the cases, and googletest does not accept the same name twice within one
// instantiation.
INSTANTIATE_TEST_SUITE_P(BRuns, Conformance, ValuesIn(b_run_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Gops, Conformance, ValuesIn(kGopCases), case_name);
INSTANTIATE_TEST_SUITE_P(Pans, Conformance, ValuesIn(pan_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Motion, Conformance, ValuesIn(kMotionCases), case_name);
INSTANTIATE_TEST_SUITE_P(Threads, Conformance, ValuesIn(thread_cases()), case_name);

}  // namespace
}  // namespace rizid::test
