// Writes the fuzzer's first inputs: headers that are accepted and reach the encode.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fuzz/input.h"
#include "support/random_headers.h"

namespace rizid::test {
namespace {

constexpr int kSeedCount = 48;

bool write_seed(const std::filesystem::path& folder, uint8_t selector) {
  Dice dice(kSeedCount + selector);
  const bool room_for_tiles = selector % 12 == 0;
  const int width = room_for_tiles ? 256 : dice.between(1, 64);
  const int height = room_for_tiles ? dice.between(128, 192) : dice.between(1, 64);
  const HeaderBytes headers =
      random_foreign_headers(dice, fuzzed_settings(selector, width, height));

  std::ofstream file(folder / ("seed-" + std::to_string(selector)), std::ios::binary);
  for (const Bytes& bytes : {Bytes{selector}, headers.vps, headers.sps, headers.pps}) {
    std::copy(bytes.begin(), bytes.end(), std::ostreambuf_iterator<char>(file));
  }
  return file.flush().good();
}

}  // namespace
}  // namespace rizid::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: rizid-fuzz-seeds FOLDER\n";
    return 2;
  }
  for (uint8_t selector = 0; selector < rizid::test::kSeedCount; ++selector) {
    if (!rizid::test::write_seed(argv[1], selector)) {
      std::cerr << "Cannot write into " << argv[1] << '\n';
      return 1;
    }
  }
}
