// The probability model of one context: how it splits the range, what a bin costs in it and how it
// adapts (9.3.4.3.2).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace rizid {

inline constexpr uint32_t kOneBitQ15 = 1 << 15;

// A context's state in one byte: valMps in bit 6 and 63 - pStateIdx in the bits below.
constexpr uint8_t context_state(int p_state_idx, bool mps) {
  return static_cast<uint8_t>(mps << 6 | (63 - p_state_idx));
}
constexpr uint32_t mps_of(uint32_t state) { return state >> 6; }  // states lie below 128
constexpr int p_state_idx_of(uint32_t state) { return 63 - static_cast<int>(state & 63); }

// rangeTabLps, by pStateIdx and qRangeIdx.
inline constexpr uint8_t kRangeTabLps[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    {95, 116, 137, 158},  {90, 110, 130, 150},  {85, 104, 123, 142},  {81, 99, 117, 135},
    {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},   {66, 80, 95, 110},
    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
    {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},
    {41, 50, 59, 69},     {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},
    {33, 41, 48, 56},     {32, 39, 46, 53},     {30, 37, 43, 50},     {29, 35, 41, 48},
    {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},     {23, 28, 33, 39},
    {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
    {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},
    {14, 18, 21, 24},     {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},
    {12, 14, 17, 20},     {11, 14, 16, 19},     {11, 13, 15, 18},     {10, 12, 15, 17},
    {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},      {8, 10, 12, 14},
    {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
    {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};

// transIdxLps, by pStateIdx.
inline constexpr uint8_t kTransIdxLps[64] = {
    0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9,  11, 11, 12, 13, 13, 15, 15, 16, 16,
    18, 18, 19, 19, 21, 21, 22, 22, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30,
    31, 32, 32, 33, 33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};

// What the most and the least probable bin cost, in 1/32768 bit, by pStateIdx.
inline constexpr uint32_t kBinCostQ15[64][2] = {
    {31523, 34297}, {29856, 36028}, {28388, 37716}, {26612, 39963}, {24752, 42538}, {23196, 44891},
    {21645, 47445}, {20310, 49833}, {19079, 52215}, {17878, 54723}, {16708, 57371}, {15752, 59703},
    {14816, 62157}, {13923, 64670}, {13127, 67072}, {12368, 69525}, {11597, 72194}, {10963, 74547},
    {10350, 76973}, {9732, 79583},  {9253, 81736},  {8692, 84420},  {8254, 86651},  {7757, 89344},
    {7321, 91870},  {6936, 94231},  {6565, 96648},  {6209, 99111},  {5855, 101712}, {5593, 103751},
    {5244, 106627}, {5006, 108707}, {4689, 111640}, {4454, 113959}, {4200, 116603}, {3967, 119182},
    {3802, 121114}, {3609, 123476}, {3407, 126106}, {3216, 128736}, {3073, 130808}, {2911, 133297},
    {2742, 136034}, {2581, 138822}, {2440, 141405}, {2356, 143016}, {2216, 145842}, {2077, 148855},
    {1993, 150758}, {1891, 153187}, {1808, 155279}, {1696, 158246}, {1650, 159523}, {1512, 163576},
    {1466, 165045}, {1374, 168023}, {1292, 170923}, {1217, 173684}, {1191, 174686}, {1135, 176943},
    {1055, 180397}, {999, 182925},  {954, 185123},  {268, 245691}};

// What counting a bin needs, in one word: its cost in 1/32768 bit in the high bits, and the state
// it leaves in the low byte.
inline constexpr int kCountedCostShift = 8;
constexpr uint32_t counted_bins(uint32_t cost_q15, uint32_t next) {
  return cost_q15 << kCountedCostShift | next;
}
constexpr uint32_t cost_of_counted(uint32_t counted) { return counted >> kCountedCostShift; }
constexpr uint8_t state_after_counted(uint32_t counted) { return static_cast<uint8_t>(counted); }

// The tables above, indexed by a context's state as it stands, so that nothing but one load
// lies between a bin and the next bin of the same context. A state's entries for the two bin values
// lie side by side, so that one index, twice the state plus the bin, finds both.
struct StateTables {
  static constexpr int kSize = context_state(0, true) + 1;

  uint8_t lps_range[kSize][4];
  uint8_t next[kSize][2];      // by bin value
  uint32_t counted[kSize][2];  // by bin value, as counted_bins gives them
};

inline constexpr StateTables kStateTables = [] {
  StateTables tables{};
  for (int index = 0; index < 64; ++index) {
    for (const bool mps : {false, true}) {
      const int state = context_state(index, mps);
      std::copy_n(kRangeTabLps[index], 4, tables.lps_range[state]);
      tables.next[state][mps] = context_state(index + (index < 62), mps);
      tables.next[state][!mps] = context_state(kTransIdxLps[index], index == 0 ? !mps : mps);
      tables.counted[state][mps] = counted_bins(kBinCostQ15[index][0], tables.next[state][mps]);
      tables.counted[state][!mps] = counted_bins(kBinCostQ15[index][1], tables.next[state][!mps]);
    }
  }
  return tables;
}();

// Two bins in a row in one context, by the state before them and by the first bin plus twice the
// second: what they cost together and the state after them, as counted_bins gives them. A run of
// bins in one context then waits for one load every two bins.
struct PairTables {
  uint32_t counted[StateTables::kSize][4];
};

inline constexpr PairTables kPairTables = [] {
  // The least probable bin of the last state costs the most of any.
  static_assert(uint64_t{2 * kBinCostQ15[63][1]} << kCountedCostShift <= UINT32_MAX);
  PairTables tables{};
  for (int state = 0; state < StateTables::kSize; ++state) {
    for (int pair = 0; pair < 4; ++pair) {
      const uint32_t first = kStateTables.counted[state][pair & 1];
      const uint32_t second = kStateTables.counted[state_after_counted(first)][pair >> 1];
      tables.counted[state][pair] = counted_bins(cost_of_counted(first) + cost_of_counted(second),
                                                 state_after_counted(second));
    }
  }
  return tables;
}();

}  // namespace rizid
