// The scales of quantisation, and the tables that follow the QP.
#pragma once

#include <array>
#include <cstdint>

namespace rizid {

inline constexpr int kMaxQp = 51;

// QpC as a function of qPi for 4:2:0 (Table 8-10), for any qPi.
constexpr int chroma_qp_for(int qpi) {
  constexpr std::array kFrom30 = {29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37};
  return qpi < 30 ? qpi : qpi < 44 ? kFrom30[qpi - 30] : qpi - 6;
}

inline constexpr auto chroma_qp_table = [] {
  std::array<int, 58> table{};
  for (int qpi = 0; qpi < 58; ++qpi) table[qpi] = chroma_qp_for(qpi);
  return table;
}();

// 2^(thirds / 3) without the math library, whose last bit differs between platforms.
constexpr double power_of_two_in_thirds(int thirds) {
  constexpr std::array kRoots = {1.0, 1.2599210498948732, 1.5874010519681996};
  double scale = 1.0;
  for (; thirds < 0; thirds += 3) scale /= 2;
  for (; thirds >= 3; thirds -= 3) scale *= 2;
  return scale * kRoots[thirds];
}

constexpr double round_to_thousandths(double positive) {
  return static_cast<double>(static_cast<int64_t>(positive * 1000 + 0.5)) / 1000;
}

// The Lagrange multiplier of each QP, before the picture's lambda factor.
inline constexpr auto lambda_table = [] {
  std::array<double, 54> table{};
  for (int qp = 0; qp < 54; ++qp) {
    table[qp] = round_to_thousandths(0.57 * power_of_two_in_thirds(qp - 12));
  }
  return table;
}();

// The scale of every coefficient position, in raster order, for each TU size, for intra and inter
// TUs and for each QP % 6. One set belongs to one encode and is read-only while it runs.
struct QuantTables {
  static constexpr int kEntries = 4 * 4 + 8 * 8 + 16 * 16 + 32 * 32;

  // Where the block of a TU size starts: the sizes follow each other, smallest first.
  static constexpr int offset(int log2_size) { return ((1 << 2 * log2_size) - 16) / 3; }

  struct Scales {
    alignas(16) std::array<int16_t, kEntries> quant;
    alignas(16) std::array<int16_t, kEntries> dequant;
  };
  std::array<Scales, 6> intra;
  std::array<Scales, 6> inter;
};

}  // namespace rizid
