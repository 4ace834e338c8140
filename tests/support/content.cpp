#include "support/content.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>

namespace rizid::test {
namespace {

// One sample of the video. The position counts luma samples in all planes.
struct Point {
  int x;
  int y;
  int time;
  Component component;
};

uint32_t hash(int a, int b, int c) {
  uint32_t h = uint32_t(a) * 0x9E3779B1u ^ uint32_t(b) * 0x85EBCA77u ^ uint32_t(c) * 0xC2B2AE3Du;
  h = (h ^ h >> 15) * 0x2C1B3C6Du;
  h = (h ^ h >> 12) * 0x297A2D39u;
  return h ^ h >> 15;
}

int random_below(int limit, int a, int b, int c) { return int(hash(a, b, c) % uint32_t(limit)); }

// 0 to 255 and back over 512 steps.
int triangle_wave(int phase) { return std::min(phase & 511, 511 - (phase & 511)); }

// Random values on a grid, interpolated.
int smooth_noise(Position at, int log2_spacing, int seed) {
  const int spacing = 1 << log2_spacing;
  const auto blend = [&](int from, int to, int coordinate) {
    return from + (to - from) * (coordinate & (spacing - 1)) / spacing;
  };
  const auto grid_row = [&](int y) {
    const int x = at.x >> log2_spacing;
    return blend(random_below(256, x, y, seed), random_below(256, x + 1, y, seed), at.x);
  };
  const int y = at.y >> log2_spacing;
  return blend(grid_row(y), grid_row(y + 1), at.y);
}

// In quarter samples.
Position panned(const Point& p, Position pan) {
  return {4 * p.x + p.time * pan.x, 4 * p.y + p.time * pan.y};
}

int texture(const Point& p, Position pan, int seed = 0) {
  const Position at = panned(p, pan);
  seed = 3 * seed + p.component;
  return (2 * smooth_noise(at, 7, seed) + smooth_noise(at, 4, seed)) / 3;
}

// Level beyond the first picture's edge, as a reference picture's padding is. The grooves along it
// make intra prediction the worse choice.
int ramp(const Point& p, Position pan, const Picture& picture) {
  const Position at = panned(p, pan);
  const bool sideways = std::abs(pan.x) > std::abs(pan.y);
  const int rise = sideways ? 57 * at.x / picture.width : 57 * at.y / picture.height;
  return std::min(rise, 224) + random_below(32, sideways ? p.y : p.x, p.component, 0);
}

int noise(const Point& p) { return random_below(256, p.x, p.y, 3 * p.time + p.component); }

int stripes(const Point& p, int seed) {
  const int slope = random_below(65, seed, 0, 1) - 32;
  const int across = random_below(2, seed, 0, 2) ? 32 * p.x + slope * p.y : 32 * p.y + slope * p.x;
  return triangle_wave(across * (2 + random_below(4, seed, p.component, 3)) / 3);
}

int striped_tiles(const Point& p, int log2_tile) {
  return stripes(p, random_below(1 << 16, p.x >> log2_tile, p.y >> log2_tile, p.time));
}

// The size of a patch puts its edges at every quarter of a CU.
int scene(const Point& p, Position pan) {
  const int col = p.x / 28;
  const int row = p.y / 20;
  const int seed = random_below(1 << 16, col, row, 4);
  const Position velocity{random_below(41, seed, 0, 5) - 20, random_below(41, seed, 0, 6) - 20};
  switch ((col + 3 * row) % 10) {
    case 0:
    case 3:
    case 8:
      return texture(p, velocity, seed);
    case 1:
      return stripes(p, seed + p.time);
    case 4:  // a fade, best predicted from both sides
      return texture(p, {}, seed) + triangle_wave(48 * p.time) / 4 - 32;
    case 5:
      return random_below(256, seed, p.component, 7);
    case 7:
      return texture(p, pan) + noise(p) / 8 - 16;
    default:
      return texture(p, pan);
  }
}

bool in_burst(const Point& p) { return p.time % 4 == 3 || p.time % 8 == 6; }

int bursts(const Point& p, Position pan) {
  if (p.y / 32 % 3 == 2) return 128;
  return texture(p, pan) + (in_burst(p) ? noise(p) / 3 - 42 : 0);
}

// The stripes end halfway down every other row of 16 x 16 blocks, which four intra modes predict
// without a luma residual. The blank first column leaves it to such a block to send the row's QP.
int chroma_bursts(const Point& p) {
  if (p.x < 16) return 128;
  if (p.component == kLuma) return p.y % 32 >= 24 ? 128 : p.x & 4 ? 64 : 192;
  return 128 + (noise(p) - 128) / (in_burst(p) ? 1 : 16);
}

int sample(const Content& content, const Point& p, const Picture& picture) {
  switch (content.pattern) {
    case Pattern::kScene:
      return scene(p, content.pan);
    case Pattern::kTexture:
      return texture(p, content.pan);
    case Pattern::kRamp:
      return ramp(p, content.pan, picture);
    case Pattern::kFlat:
      return 100 + 20 * p.component;
    case Pattern::kStripes:
      return striped_tiles(p, 3 + p.time % 4);
    case Pattern::kNoise:
      return noise(p);
    case Pattern::kBlackAndWhite:
      return 255 * random_below(2, p.x >> p.time % 6, p.y >> p.time % 6, 3 * p.time + p.component);
    case Pattern::kBursts:
      return bursts(p, content.pan);
    case Pattern::kChromaBursts:
      return chroma_bursts(p);
  }
  std::abort();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Content& content) {
  constexpr std::array kNames = {"scene", "texture",         "ramp",   "flat",         "stripes",
                                 "noise", "black and white", "bursts", "chroma bursts"};
  return out << kNames[static_cast<size_t>(content.pattern)] << ", pan (" << content.pan.x << ", "
             << content.pan.y << ")";
}

void draw_content(const Content& content, int number, Picture& picture) {
  for (const Component c : kComponents) {
    const Plane plane = picture.planes()[c];
    const int shift = subsampling(c);
    for (int y = 0; y < picture.height >> shift; ++y) {
      for (int x = 0; x < picture.width >> shift; ++x) {
        const int value = sample(content, {x << shift, y << shift, number, c}, picture);
        plane(x, y) = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
}

}  // namespace rizid::test
