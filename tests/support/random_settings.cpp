/*
 * Draws a complete test case from one Dice. The size comes first, because the number of pictures
 * and the usual bitrates scale with it; the remaining fields are drawn in the order of the
 * initialiser, which the language guarantees. Ordinary values are frequent and extreme ones rare.
 */
#include "support/random_settings.h"

#include <algorithm>
#include <limits>

#include "records/geometry.h"

namespace rizid::test {
namespace {

struct Size {
  int width, height;
};

Size random_size(Dice& dice) {
  // Each line is reached only if those above it missed, so its real chance is lower than it reads:
  // the second has 7/8 of 1/16, about 5 %.
  if (dice.one_in(8)) return {dice.between(1, 18), dice.between(1, 18)};
  if (dice.one_in(16)) return {dice.between(256, 1500), dice.between(1, 70)};
  if (dice.one_in(8)) return {dice.between(1, 70), dice.between(200, 900)};
  if (dice.one_in(12)) return {dice.between(256, 280), dice.between(128, 320)};  // fit for tiles
  if (dice.one_in(20)) return {dice.between(250, 280), dice.between(700, 770)};  // four slices
  if (dice.one_in(200)) return {256, dice.between(1980, 2050)};                  // eight
  return {dice.between(1, 160), dice.between(1, 160)};
}

int random_frame_count(Dice& dice, Size size) {
  constexpr int kSamplesPerEncode = 200'000;
  const int area = round_up(size.width, kMaxCtuSize) * round_up(size.height, kMaxCtuSize);
  // Keeps the cost of an encode roughly level. A rounded area of 36,864 samples gives 1 to 6
  // pictures; even the largest sizes may get 4.
  return dice.between(1, std::max(3, kSamplesPerEncode / area) + 1);
}

Content random_content(Dice& dice) {
  // Has to name the last enumerator, or the patterns after it are never drawn.
  const int last = static_cast<int>(Pattern::kChromaBursts);
  const int speed = dice.pick({0, 8, 8, 60, 600});
  return {dice.one_in(3) ? Pattern::kScene : static_cast<Pattern>(dice.between(0, last)),
          {dice.between(-speed, speed), dice.between(-speed, speed)}};
}

float random_frame_rate(Dice& dice) {
  using Limits = std::numeric_limits<float>;
  if (!dice.one_in(5)) return dice.pick({23.976f, 25.f, 29.97f, 60.f});
  return dice.pick({Limits::denorm_min(), 1e-9f, 0.01f, 1.f, 1000.f, 1e9f, Limits::max()});
}

// From starved to lavish for these pictures, or of any magnitude at all.
uint32_t random_bitrate(Dice& dice, Size size) {
  // For 100 x 100 this runs from 5,001 to 1,280,001. The added 1 keeps it above 0, which
  // random_settings uses when it draws no rate.
  if (!dice.one_in(4)) return 1 + (size.width * size.height << dice.between(0, 8)) / 2;
  const int shift = dice.edgy(0, 31);
  // With the top bit set, the shift alone decides the magnitude: 31 gives exactly 1, and 0 gives
  // at least 2^31.
  return (dice.word() | 1u << 31) >> shift;
}

// Open has to make many of these legal.
Settings::Sizes random_block_sizes(Dice& dice) {
  if (dice.one_in(4)) return Settings().sizes;
  return {dice.pick({8, 16, 32, 64}), dice.pick({8, 8, 16, 32, 64}), dice.pick({4, 4, 8, 16, 32}),
          dice.pick({4, 8, 16, 32, 32})};
}

}  // namespace

std::string random_gop_pattern(Dice& dice) {
  const int b_weight = dice.pick({0, 1, 2, 4, 12});
  std::string pattern(
      dice.one_in(20) ? dice.edgy(13, kGopPatternCapacity - 1) : dice.between(1, 12), 'B');
  for (char& letter : pattern) {
    // A weight of 0 replaces every B, and one of 4 replaces about one in five.
    if (dice.one_in(b_weight + 1)) letter = dice.one_in(6) ? 'I' : 'P';
  }
  // Guarantees at least one I, three times in four or more at the front, so that some patterns
  // begin with another letter.
  pattern[dice.one_in(4) ? dice.word() % pattern.size() : 0] = 'I';
  return pattern;
}

Settings random_settings(Dice& dice) {
  const Size size = random_size(dice);
  return {.width = size.width,
          .height = size.height,
          .frames = random_frame_count(dice, size),
          .content = random_content(dice),
          .gop = random_gop_pattern(dice),
          .pyramid = dice.flag(),
          .idr_interval = dice.pick({0, 300, 3000, std::numeric_limits<int>::max()}),
          .scene_length = dice.one_in(6) ? dice.between(1, 12) : 0,
          .qp = {dice.edgy(0, 51), dice.between(0, 51), dice.between(0, 51)},
          .bitrate = dice.flag() ? random_bitrate(dice, size) : 0,
          .max_bitrate = dice.one_in(3) ? random_bitrate(dice, size) : 0,
          .frame_rate = random_frame_rate(dice),
          .fast = dice.flag(),
          .threads = dice.one_in(12) ? dice.edgy(9, kMaxThreadCount) : dice.between(1, 8),
          .wavefront = dice.flag(),
          .deblocking = !dice.one_in(4),
          .sao = dice.flag(),
          .scaling_lists = dice.one_in(3),
          .amp = dice.flag(),
          .all_planes = dice.flag(),
          .sizes = random_block_sizes(dice),
          .level_idc = dice.pick<uint8_t>({kLevelAuto, kLevelAuto, 30, 90, 93, 120, 186}),
          .aspect_ratio = dice.pick({0.f, 0.f, 1.33f, 1.78f, 1.5f, 0.001f, 1000.f}),
          .interlaced = dice.one_in(4)};
}

}  // namespace rizid::test
