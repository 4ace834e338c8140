#include "cabac/residual_coding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>

#include "cabac/bins.h"
#include "cabac/context_index.h"
#include "cabac/significance.h"

namespace rizid {
namespace {

constexpr int kMaxGreater1Flags = 8;  // in a sub-block

// greater1Ctx after a greater1 flag, by greater1Ctx and the flag: it counts up from 1 to 3 until a
// flag is 1, and then stays 0.
constexpr uint8_t kNextGreater1Ctx[4][2] = {{0, 0}, {2, 0}, {3, 0}, {3, 0}};

// By Rice parameter, the magnitude above which a level raises it by one. 4 is the largest.
constexpr int kRiceRaisedAbove[] = {3, 6, 12, 24, std::numeric_limits<int>::max()};

// last_sig_coeff_x_prefix and last_sig_coeff_y_prefix, by coordinate.
constexpr uint8_t kLastPrefix[kMaxTuSize] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                             8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};

// Each prefix starts at a multiple of the coordinates it covers, so the suffix is the low bits.
constexpr BinString last_suffix(int coordinate) {
  return fixed_length(coordinate, std::max(kLastPrefix[coordinate] / 2 - 1, 0));
}

// ctxInc of sig_coeff_flag (9.3.4.2.5) for the level at `at` of a sub-block. Bit 0 of `neighbours`
// says that the sub-block to the right is coded, bit 1 the one below.
constexpr int sig_coeff_ctx_inc(int log2_size, bool chroma, Scan scan, bool first_sub_block,
                                int neighbours, Position at) {
  constexpr int kCtxIdxMap[16] = {0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8, 8};
  const int base = chroma ? 27 : 0;
  if (log2_size == 2) return base + kCtxIdxMap[4 * at.y + at.x];
  if (first_sub_block && at == Position{}) return base;

  const int distance[4] = {(at.x + at.y + 1) / 2, at.y, at.x, 0};
  const int nearness = std::max(2 - distance[neighbours], 0);
  if (chroma) return base + nearness + (log2_size == 3 ? 9 : 12);
  const int by_size = log2_size > 3 ? 21 : scan == kDiagonalScan ? 9 : 15;
  return nearness + by_size + (first_sub_block ? 0 : 3);
}

// The contexts of a sub-block's sig_coeff_flags in coding order, and which flags share the next
// one's context.
struct SigContexts {
  std::array<uint8_t, 16> contexts;
  uint16_t joined;  // bit n: flag n + 1 has flag n's context
};

// By scan, first sub-block or not, and coded neighbours.
template <int kLog2Size, bool kChroma>
constexpr auto kSigContexts = [] {
  std::array<std::array<std::array<SigContexts, 4>, 2>, 3> contexts{};
  for (const Scan scan : kScans) {
    for (const bool first : {false, true}) {
      for (int neighbours = 0; neighbours < 4; ++neighbours) {
        SigContexts& sig = contexts[scan][first][neighbours];
        sig.joined = 0;
        for (int n = 0; n < 16; ++n) {
          const Position at = kScanOrders<4, 4>[scan].position(15 - n);
          sig.contexts[n] =
              static_cast<uint8_t>(kCtxSigCoeffFlag + sig_coeff_ctx_inc(kLog2Size, kChroma, scan,
                                                                        first, neighbours, at));
          if (n > 0 && sig.contexts[n] == sig.contexts[n - 1]) sig.joined |= 1 << (n - 1);
        }
      }
    }
  }
  return contexts;
}();

// coeff_abs_level_remaining (9.3.3.11) is a code of value >> rice, then the bits shifted out.
constexpr BinString remaining_quotient(int quotient) {
  return quotient < 4 ? unary(quotient) : ones(4) + exp_golomb(quotient - 4, 1);
}

constexpr auto kSmallQuotients = [] {
  std::array<BinString, 32> codes{};
  for (int i = 0; i < std::ssize(codes); ++i) codes[i] = remaining_quotient(i);
  return codes;
}();

inline BinString coeff_abs_level_remaining(int value, int rice) {
  const int quotient = value >> rice;
  const bool tabled = quotient < std::ssize(kSmallQuotients);
  return (tabled ? kSmallQuotients[quotient] : remaining_quotient(quotient)) +
         fixed_length(value, rice);
}

// Without a population-count instruction, std::popcount is a library call.
constexpr auto kBitsInByte = [] {
  std::array<uint8_t, 256> counts{};
  for (unsigned i = 0; i < 256; ++i) counts[i] = static_cast<uint8_t>(std::popcount(i));
  return counts;
}();

constexpr int level_count(LevelMask mask) {
  return kBitsInByte[mask & 255] + kBitsInByte[mask >> 8];
}
constexpr LevelMask first_of(LevelMask mask) { return mask & (0 - mask); }

template <class Bins, int kLog2Size, bool kChroma>
class ResidualCoder {
 public:
  static void code(Bins bins, ConstPlane16 levels, Scan scan) {
    ResidualCoder(bins, scan).code_sub_blocks(levels);
  }

 private:
  static constexpr int kSize = 1 << kLog2Size;

  ResidualCoder(Bins bins, Scan scan) : bins_(bins), scan_(scan) {}

  const auto& sub_block_order() const { return kScanOrders<kSubBlockStride, kSize / 4>[scan_]; }

  void code_sub_blocks(ConstPlane16 levels) {
    const uint64_t coded = find_coded_sub_blocks<kSize>(levels);
    const uint64_t right_coded = coded >> 1 & 0x7F7F'7F7F'7F7F'7F7F;
    const uint64_t below_coded = coded >> kSubBlockStride;

    const int last = last_sub_block(coded);
    for (int i = last; i >= 0; --i) {
      const int cell = sub_block_order().cell[i];
      const int neighbours = (right_coded >> cell & 1) + 2 * (below_coded >> cell & 1);
      const bool flagged = i != last && i != 0;
      if (flagged) {
        const bool is_coded = coded >> cell & 1;
        bins_.decision(kCtxCodedSubBlockFlag + 2 * kChroma + (neighbours != 0), is_coded);
        if (!is_coded) continue;
      }

      const Position at = sub_block_order().position(i);
      const SubBlock block(levels.at(4 * at.x, 4 * at.y), scan_);
      const LevelMask significant = block.greater_than(0);
      int begin = 0;
      if (i == last) {
        const int n = std::countr_zero(significant);
        const Position inside = kScanOrders<4, 4>[scan_].position(15 - n);
        code_last_sig_coeff_position(4 * at.x + inside.x, 4 * at.y + inside.y);
        begin = n + 1;
      }
      // A flagged sub-block has a level, so the final one is inferred if no other came before it.
      const int end = flagged && significant == 1 << 15 ? 15 : 16;
      const SigContexts& sig = kSigContexts<kLog2Size, kChroma>[scan_][i == 0][neighbours];
      if constexpr (kLog2Size == 2) {
        // Neighbouring levels of a 4x4 TU seldom share a context, so they are taken one by one.
        for (int n = begin; n < end; ++n) bins_.decision(sig.contexts[n], significant >> n & 1);
      } else {
        bins_.decisions(sig.contexts.data() + begin, sig.joined >> begin, significant >> begin,
                        end - begin);
      }
      if (significant) code_levels(block, significant, i == 0);
    }
  }

  int last_sub_block(uint64_t coded) const {
    int last = 0;
    for (uint64_t rest = coded & ~uint64_t{1}; rest; rest &= rest - 1) {
      last = std::max<int>(last, sub_block_order().index[std::countr_zero(rest)]);
    }
    return last;
  }

  void code_last_sig_coeff_position(int x, int y) {
    if (scan_ == kVerticalScan) std::swap(x, y);
    code_last_prefix(kCtxLastSigCoeffXPrefix, kLastPrefix[x]);
    code_last_prefix(kCtxLastSigCoeffYPrefix, kLastPrefix[y]);
    if constexpr (kSize > 4) bins_.bypass(last_suffix(x) + last_suffix(y));
  }

  void code_last_prefix(int first_context, int prefix) {
    constexpr int kOffset = kChroma ? 15 : 3 * (kLog2Size - 2) + ((kLog2Size - 1) >> 2);
    constexpr int kShift = kChroma ? kLog2Size - 2 : (kLog2Size + 1) >> 2;
    const int length = std::min<int>(prefix + 1, kLastPrefix[kSize - 1]);
    for (int i = 0; i < length; ++i) {
      bins_.decision(first_context + kOffset + (i >> kShift), i < prefix);
    }
  }

  void code_levels(const SubBlock& block, LevelMask significant, bool first_sub_block) {
    const int context_set = (kChroma ? 4 : first_sub_block ? 0 : 2) + previous_had_greater1_;
    const LevelMask above_one = block.greater_than(1);
    const LevelMask unflagged = code_greater1_flags(significant, above_one, context_set);
    const LevelMask greater1 = above_one & ~unflagged;
    previous_had_greater1_ = greater1 != 0;

    const LevelMask has_greater2_flag = first_of(greater1);
    LevelMask flagged_remaining = greater1;
    if (has_greater2_flag) {
      const LevelMask exactly_two = has_greater2_flag & ~block.greater_than(2);
      bins_.decision(kCtxGreater2Flag + context_set, !exactly_two);
      flagged_remaining ^= exactly_two;
    }
    code_signs(block, significant);

    // The levels with a greater1 flag come first in coding order, and then those without, whose
    // base level is 1.
    int rice = 0;
    for (; flagged_remaining; flagged_remaining &= flagged_remaining - 1) {
      const int n = std::countr_zero(flagged_remaining);
      code_remaining_level(block[n], 2 + (has_greater2_flag >> n & 1), rice);
    }
    for (LevelMask rest = unflagged; rest; rest &= rest - 1) {
      code_remaining_level(block[std::countr_zero(rest)], 1, rice);
    }
  }

  // coeff_abs_level_remaining, and the Rice parameter for the next level.
  void code_remaining_level(int level, int base_level, int& rice) {
    const int magnitude = std::abs(level);
    bins_.bypass(coeff_abs_level_remaining(magnitude - base_level, rice));
    rice += magnitude > kRiceRaisedAbove[rice];
  }

  // Returns the levels that come too late to have a flag.
  LevelMask code_greater1_flags(LevelMask levels, LevelMask above_one, int context_set) {
    const int count = std::min(level_count(levels), kMaxGreater1Flags);
    const int first_context = kCtxGreater1Flag + 4 * context_set;
    int greater1_ctx = 1;
    for (int i = 0; i < count; ++i, levels &= levels - 1) {
      const bool greater1 = above_one & first_of(levels);
      bins_.decision(first_context + greater1_ctx, greater1);
      greater1_ctx = kNextGreater1Ctx[greater1_ctx][greater1];
    }
    return levels;
  }

  void code_signs(const SubBlock& block, LevelMask levels) {
    BinString signs{0, level_count(levels)};
    if constexpr (Bins::kWrites) {
      for (; levels; levels &= levels - 1) {
        signs.bins = signs.bins << 1 | (block[std::countr_zero(levels)] < 0);
      }
    }
    bins_.bypass(signs);
  }

  const Bins bins_;
  const Scan scan_;
  bool previous_had_greater1_ = false;  // the last sub-block with levels had a greater1 flag of 1
};

}  // namespace

template <class Bins>
void code_residual_coding(Bins bins, ConstPlane16 levels, int log2_size, bool chroma, Scan scan) {
  using Coder = void (*)(Bins, ConstPlane16, Scan);
  static constexpr Coder kCoders[2][4] = {
      {ResidualCoder<Bins, 2, false>::code, ResidualCoder<Bins, 3, false>::code,
       ResidualCoder<Bins, 4, false>::code, ResidualCoder<Bins, 5, false>::code},
      {ResidualCoder<Bins, 2, true>::code, ResidualCoder<Bins, 3, true>::code,
       ResidualCoder<Bins, 4, true>::code}};
  kCoders[chroma][log2_size - 2](bins, levels, scan);
}

template void code_residual_coding(BinWriter, ConstPlane16, int, bool, Scan);
template void code_residual_coding(BinCounter, ConstPlane16, int, bool, Scan);

}  // namespace rizid
