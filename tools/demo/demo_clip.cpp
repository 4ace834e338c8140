// rizid-demo-clip [--screen [--seed N]] WIDTH HEIGHT [FRAMES]: writes a Y4M clip to standard
// output, of balls that bounce in front of drifting clouds, or of a desktop at work (see
// screen_scene.h). It uses integers only, so it is the same clip on every machine.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "screen_scene.h"

namespace {

using Colour = std::array<int, 3>;  // Y, Cb, Cr

struct Ball {
  Colour colour;
  int speed_x, speed_y;  // samples per frame
};

constexpr Ball kBalls[] = {{{100, 100, 220}, 7, 3}, {{200, 40, 150}, 4, 9}, {{130, 90, 70}, 11, 5}};

// 0 to 255.
int noise(uint32_t x, uint32_t y) {
  const uint32_t mixed = x * 0x9E3779B1u + y * 0x85EBCA77u;
  return static_cast<int>((mixed ^ mixed >> 15) * 0xC2B2AE3Du >> 24);
}

// Noise at the corners of square cells, interpolated between them.
int smooth_noise(int x, int y, int log2_cell) {
  const auto blend = [log2_cell](int from, int to, int position) {
    return from + ((to - from) * (position % (1 << log2_cell)) >> log2_cell);
  };
  const int column = x >> log2_cell, row = y >> log2_cell;
  return blend(blend(noise(column, row), noise(column + 1, row), x),
               blend(noise(column, row + 1), noise(column + 1, row + 1), x), y);
}

Colour sky(int x, int y) {
  const int cloud =
      (8 * smooth_noise(x, y, 7) + 5 * smooth_noise(x, y, 5) + 3 * smooth_noise(x, y, 2)) / 16;
  return {70 + cloud * 5 / 8, 180 - cloud / 5, 100 + cloud / 9};
}

// Where one is after travelling `distance` to and fro between 0 and `limit`.
int bounce(int distance, int limit) { return std::abs(distance % (2 * limit) - limit); }

struct Scene {
  int width, height, frame;

  Colour at(int x, int y) const {
    const int radius = std::min(width, height) / 8;
    for (const Ball& ball : kBalls) {
      const int dx = x - radius - bounce(ball.speed_x * (frame + 40), width - 2 * radius);
      const int dy = y - radius - bounce(ball.speed_y * (frame + 40), height - 2 * radius);
      if (dx * dx + dy * dy < radius * radius) {
        return {ball.colour[0] - (dx + dy) * 24 / radius, ball.colour[1], ball.colour[2]};
      }
    }
    return sky(x + 3 * frame, y + frame);
  }
};

void draw_balls(const Scene& scene, std::string& samples) {
  samples.clear();
  for (size_t component = 0; component < 3; ++component) {
    const int step = component == 0 ? 1 : 2;
    for (int y = 0; y < scene.height; y += step) {
      for (int x = 0; x < scene.width; x += step) {
        samples.push_back(static_cast<char>(scene.at(x, y)[component]));
      }
    }
  }
}

struct Options {
  bool screen = false;
  uint32_t seed = 1;
  int width = 0, height = 0, frames = 150;
};

// False when the arguments are wrong.
bool parse(int argc, char** argv, Options& options) {
  int sizes[3] = {0, 0, options.frames}, count = 0;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--screen") {
      options.screen = true;
    } else if (argument == "--seed" && index + 1 < argc) {
      options.seed = static_cast<uint32_t>(std::strtoul(argv[++index], nullptr, 10));
    } else if (count < 3 && !argument.empty() && argument[0] != '-') {
      sizes[count++] = std::atoi(argv[index]);
    } else {
      return false;
    }
  }
  options.width = sizes[0], options.height = sizes[1], options.frames = sizes[2];
  return count >= 2 && std::min({options.width, options.height, options.frames}) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: rizid-demo-clip [--screen [--seed N]] WIDTH HEIGHT [FRAMES] > clip.y4m\n"
                 "  Bouncing balls, or with --screen a desktop with text and windows; 150 frames\n"
                 "  unless FRAMES is given.\n";
    return EXIT_FAILURE;
  }
  std::cout << "YUV4MPEG2 W" << options.width << " H" << options.height << " F30:1 Ip A1:1 C420\n";
  std::string samples;
  for (int frame = 0; frame < options.frames && std::cout; ++frame) {
    if (options.screen) {
      rizid::demo::draw_screen({options.width, options.height, options.seed}, frame, samples);
    } else {
      draw_balls({options.width, options.height, frame}, samples);
    }
    std::cout << "FRAME\n" << samples;
  }
  return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}
