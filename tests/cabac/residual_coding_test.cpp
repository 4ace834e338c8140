/*
 * Writes random blocks of each size and component with code_residual_coding() and reads them back
 * with a separate parser. ResidualParser takes its bins from an ArithmeticDecoder and derives
 * scans and contexts by formula. The blocks of one kind share a substream, so contexts keep
 * adapting from block to block, whereas the parser's own state starts afresh for each block.
 * Blocks must be read in the order and with the scans they were written with.
 */
#include "cabac/residual_coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cabac/bins.h"
#include "cabac/context_index.h"
#include "cabac/random_picture.h"
#include "cabac/substream.h"

namespace rizid {
namespace {

// No two positions share a key, so the order is unique. The diagonal scan starts (0, 0), (0, 1),
// (1, 0), (0, 2), going up and to the right along each diagonal.
std::vector<Position> scan_positions(Scan scan, int size) {
  std::vector<Position> order;
  for (int i = 0; i < size * size; ++i) order.push_back({i % size, i / size});
  const auto key = [scan](Position p) {
    if (scan == kDiagonalScan) return std::pair(p.x + p.y, p.x);
    return scan == kHorizontalScan ? std::pair(p.y, p.x) : std::pair(p.x, p.y);
  };
  std::sort(order.begin(), order.end(), [&](Position a, Position b) { return key(a) < key(b); });
  return order;
}

// residual_coding() as 7.3.8.11 and 9.3.4.2 state it.
struct ResidualParser {
  ArithmeticDecoder& decoder;
  int log2_size;
  bool chroma;
  Scan scan;
  // One flag for each 4x4 sub-block, of which a 32x32 block has 8 by 8. The extra row and column
  // stay false, so looking right and below needs no edge check.
  bool coded[9][9] = {};
  int greater1_ctx = 1;

  std::vector<int16_t> parse() {
    const int size = 1 << log2_size;
    const auto sub_blocks = scan_positions(scan, size / 4);
    const auto inside = scan_positions(scan, 4);
    const auto position = [&](int i, int n) {
      return Position{4 * sub_blocks[i].x, 4 * sub_blocks[i].y} + inside[n];
    };
    const Position last_at = last_position();
    int last = 0;
    while (position(last / 16, last % 16) != last_at) ++last;

    std::vector<int16_t> levels(size * size);
    for (int i = last / 16; i >= 0; --i) {
      const auto [xs, ys] = sub_blocks[i];
      const int neighbours = coded[ys][xs + 1] + 2 * coded[ys + 1][xs];
      const bool flagged = i < last / 16 && i > 0;
      coded[ys][xs] =
          !flagged || decoder.decision(kCtxCodedSubBlockFlag + 2 * chroma + (neighbours > 0));
      std::vector<int16_t*> found;
      // With last = 37, n starts at 5 in sub-block 2, while in sub-block 1 the 21 is clipped to
      // 15.
      for (int n = std::min(last - 16 * i, 15); coded[ys][xs] && n >= 0; --n) {
        const Position at = position(i, n);
        // The last level is known from its position. In a sub-block flagged as coded, position 0
        // must hold a level if no other position did, so that flag is not sent either.
        const bool inferred = at == last_at || (flagged && n == 0 && found.empty());
        if (inferred ||
            decoder.decision(kCtxSigCoeffFlag + 27 * chroma + sig_ctx(at, neighbours))) {
          found.push_back(&levels[at.y * size + at.x]);
        }
      }
      if (!found.empty()) parse_levels(found, i);
    }
    return levels;
  }

  Position last_position() {
    const int offset = chroma ? 15 : 3 * (log2_size - 2) + ((log2_size - 1) >> 2);
    const int shift = chroma ? log2_size - 2 : (log2_size + 1) >> 2;
    int value[2] = {};
    for (const int i : {0, 1}) {
      const int first = (i ? kCtxLastSigCoeffYPrefix : kCtxLastSigCoeffXPrefix) + offset;
      int& prefix = value[i];
      while (prefix < 2 * log2_size - 1 && decoder.decision(first + (prefix >> shift))) ++prefix;
    }
    for (int& v : value) {
      // Prefixes above 3 stand for a range that bypass bins narrow down: a prefix of 7 gives 3 <<
      // 2 = 12 plus two bins, so 12 to 15. Both prefixes come before either suffix.
      if (v > 3) v = ((2 + v % 2) << (v / 2 - 1)) + static_cast<int>(decoder.bypass(v / 2 - 1));
    }
    return scan == kVerticalScan ? Position{value[1], value[0]} : Position{value[0], value[1]};
  }

  int sig_ctx(Position at, int neighbours) const {
    constexpr int kMap[] = {0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8};
    // The map needs no entry for (3, 3): that position ends every scan, so it can only be the last
    // level, which has no flag.
    if (log2_size == 2) return kMap[4 * at.y + at.x];
    if (at.x + at.y == 0) return 0;
    const int x = at.x % 4;
    const int y = at.y % 4;
    int ctx = 2;
    if (neighbours == 0) ctx = (x + y == 0) + (x + y < 3);
    if (neighbours == 1) ctx = (y == 0) + (y < 2);
    if (neighbours == 2) ctx = (x == 0) + (x < 2);
    if (chroma) return ctx + (log2_size == 3 ? 9 : 12);
    if (at.x > 3 || at.y > 3) ctx += 3;
    return ctx + (log2_size == 3 ? (scan == kDiagonalScan ? 9 : 15) : 21);
  }

  void parse_levels(const std::vector<int16_t*>& levels, int sub_block) {
    const int count = static_cast<int>(levels.size());
    // Moves to the other set if the previous sub-block with levels had a greater1 flag of 1. The
    // old greater1_ctx must therefore be read before it is reset below.
    const int set = (sub_block == 0 || chroma ? 0 : 2) + (greater1_ctx == 0);
    std::vector<int> base(count, 1);
    int first_greater1 = -1;
    greater1_ctx = 1;
    for (int i = 0; i < std::min(count, 8); ++i) {
      base[i] +=
          decoder.decision(kCtxGreater1Flag + 16 * chroma + 4 * set + std::min(greater1_ctx, 3));
      if (greater1_ctx > 0) greater1_ctx = base[i] == 2 ? 0 : greater1_ctx + 1;
      if (base[i] == 2 && first_greater1 < 0) first_greater1 = i;
    }
    if (first_greater1 >= 0) {
      base[first_greater1] += decoder.decision(kCtxGreater2Flag + 4 * chroma + set);
    }
    const uint32_t signs = decoder.bypass(count);
    for (int i = 0, rice = 0; i < count; ++i) {
      int magnitude = base[i];
      // A remainder follows only if the flags ran out at their highest value: 1 from the ninth
      // level on, where there are none, 3 for the level with a greater2 flag, and 2 for the
      // others.
      if (magnitude == (i >= 8 ? 1 : i == first_greater1 ? 3 : 2)) {
        int prefix = 0;
        while (prefix < 4 && decoder.bypass()) ++prefix;
        magnitude += prefix << rice;
        magnitude +=
            prefix < 4 ? static_cast<int>(decoder.bypass(rice)) : decoder.exp_golomb(rice + 1);
        // With rice at 0, a magnitude of 4 raises it to 1; the next rise then takes a magnitude
        // above 6.
        if (magnitude > 3 << rice) rice = std::min(rice + 1, 4);
      }
      *levels[i] = static_cast<int16_t>(signs >> (count - 1 - i) & 1 ? -magnitude : magnitude);
    }
  }
};

TEST(ResidualCoding, TheStandardsParserReadsBackEveryKindOfBlock) {
  const struct {
    int log2_size;
    bool chroma;
    int scans;
  } kinds[] = {{2, false, 3}, {3, false, 3}, {4, false, 1}, {5, false, 1},
               {2, true, 3},  {3, true, 1},  {4, true, 1}};
  std::mt19937 random(2);
  for (const auto& [log2_size, chroma, scans] : kinds) {
    SCOPED_TRACE(testing::Message() << "log2 size " << log2_size << ", chroma " << chroma);
    const int size = 1 << log2_size;
    Substream stream;
    const CabacContexts contexts = stream.coder.contexts;

    std::vector blocks(900, std::vector<int16_t>(size * size));
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Plane16 levels{blocks[i].data(), size};
      fill_random_levels(levels, size, random);
      // A magnitude of 32768 is one more than the random levels reach, here at the far corner of
      // the block.
      if (i == 0) blocks[i].back() = INT16_MIN;
      code_residual_coding(BinWriter{stream.coder}, levels, log2_size, chroma, kScans[i % scans]);
    }

    ArithmeticDecoder decoder(unescape(stream.finish()), contexts);
    for (size_t i = 0; i < blocks.size(); ++i) {
      ResidualParser parser{decoder, log2_size, chroma, kScans[i % scans]};
      ASSERT_EQ(parser.parse(), blocks[i]) << "block " << i;
    }
    EXPECT_TRUE(decoder.ends_here());
  }
}

}  // namespace
}  // namespace rizid
