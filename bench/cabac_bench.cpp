// Times the estimate of residual_coding() bits, which rate-distortion decisions run for every
// trial of a TU, on levels as dense as sharp text gives and as sparse as camera footage.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cabac/bins.h"
#include "cabac/engine.h"
#include "cabac/residual_coding.h"

namespace rizid {
namespace {

struct Density {
  const char* name;
  double near_dc;  // the chance of a level at DC, falling off towards high frequencies
  double falloff;  // in diagonals, as a share of the TU's size
  double spread;   // the chance that a level grows by one more
};
constexpr Density kDense{"dense", 0.7, 0.6, 0.85}, kSparse{"sparse", 0.5, 0.1, 0.4};

// Sixty-four TUs of levels, with the first level set so that each has one.
std::vector<std::vector<int16_t>> make_levels(int size, const Density& density) {
  std::mt19937 random{7};
  std::uniform_real_distribution<> chance(0, 1);
  std::vector<std::vector<int16_t>> tus(64, std::vector<int16_t>(size * size));
  for (std::vector<int16_t>& levels : tus) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (chance(random) >= density.near_dc * std::exp(-(x + y) / (density.falloff * size))) {
          continue;
        }
        int magnitude = 1;
        while (chance(random) < density.spread) ++magnitude;
        levels[y * size + x] = static_cast<int16_t>(random() & 1 ? magnitude : -magnitude);
      }
    }
    levels[0] |= 1;
  }
  return tus;
}

void add_estimates(int log2_size, const Density& density) {
  const std::string name =
      std::string("residual_bits/") + density.name + '/' + std::to_string(1 << log2_size);
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    const int size = 1 << log2_size;
    const auto tus = make_levels(size, density);
    CabacCoder start;
    cabac_init_contexts(start, SliceType::kP, 27);
    for (auto _ : state) {
      for (const std::vector<int16_t>& levels : tus) {
        CabacCoder coder = start;
        code_residual_coding(BinCounter{coder}, {levels.data(), size}, log2_size, false,
                             kDiagonalScan);
        benchmark::DoNotOptimize(coder.bits_q15);
      }
    }
  });
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const Density& density : {kDense, kSparse}) {
    for (int log2_size = 2; log2_size <= 5; ++log2_size) add_estimates(log2_size, density);
  }
  return true;
}();

}  // namespace
}  // namespace rizid
