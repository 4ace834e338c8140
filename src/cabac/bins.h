// The two things that can be done with a bin: write it or count its cost. The syntax is written
// once, as templates over these two small handles.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "cabac/binarization.h"
#include "cabac/context_state.h"
#include "records/cabac_coder.h"

namespace rizid {

// Outputs the whole bytes that `bit_queue` says have gathered in `low`; returns the rest of `low`.
uint32_t cabac_output_bytes(CabacCoder& coder, uint64_t low);

// The doublings that bring a range to 256 or more, by range / 8.
inline constexpr auto kRenormShift = [] {
  std::array<uint8_t, 64> shifts{};
  for (unsigned i = 0; i < 64; ++i) shifts[i] = static_cast<uint8_t>(6 - std::bit_width(i));
  return shifts;
}();

inline void cabac_queue_bits(CabacCoder& coder, uint64_t shifted_low, int shift) {
  coder.bit_queue += shift;
  coder.low = coder.bit_queue < 0 ? static_cast<uint32_t>(shifted_low)
                                  : cabac_output_bytes(coder, shifted_low);
}

// Narrows the coder to the interval at `low`, and renormalises.
inline void cabac_set_interval(CabacCoder& coder, uint32_t low, uint32_t range) {
  const int shift = kRenormShift[range >> 3];
  cabac_queue_bits(coder, low << shift, shift);
  coder.range = range << shift;
}

inline void cabac_encode_decision(CabacCoder& coder, int context, bool bin) {
  const uint32_t state = coder.contexts[context];
  coder.contexts[context] = kStateTables.next[state][bin];

  const uint32_t lps_range = kStateTables.lps_range[state][coder.range >> 6 & 3];
  const uint32_t mps_range = coder.range - lps_range;
  const uint32_t if_lps = 0u - (mps_of(state) ^ bin);  // a mask: a branch could not be predicted
  cabac_set_interval(coder, coder.low + (mps_range & if_lps),
                     mps_range ^ ((mps_range ^ lps_range) & if_lps));
}

inline void cabac_encode_bypass(CabacCoder& coder, BinString string) {
  const uint64_t low = (uint64_t{coder.low} << string.length) + uint64_t{coder.range} * string.bins;
  cabac_queue_bits(coder, low, string.length);
}

struct BinWriter {
  static constexpr bool kWrites = true;

  CabacCoder& coder;

  void decision(int context, bool bin) const { cabac_encode_decision(coder, context, bin); }
  void bypass(BinString string) const { cabac_encode_bypass(coder, string); }

  // `count` decisions, the nth in context `contexts[n]` with bin n of `bins`. Bit n of `joined`
  // says that bin n + 1 has the context of bin n, which only the counter makes use of.
  void decisions(const uint8_t* contexts, unsigned /*joined*/, unsigned bins, int count) const {
    for (int n = 0; n < count; ++n) decision(contexts[n], bins >> n & 1);
  }
};

struct BinCounter {
  static constexpr bool kWrites = false;  // so the values of bypass bins need not be known

  CabacCoder& coder;

  void decision(int context, bool bin) const {
    const uint32_t counted = kStateTables.counted[coder.contexts[context]][bin];
    coder.contexts[context] = state_after_counted(counted);
    coder.bits_q15 += cost_of_counted(counted);
  }
  void bypass(BinString string) const { coder.bits_q15 += string.length * kOneBitQ15; }

  // As BinWriter::decisions. Runs of bins in one context are common, and its state stays in a
  // register for the run rather than go to memory and straight back for every bin. Two bins of a
  // run are taken in one step where they can be.
  void decisions(const uint8_t* contexts, unsigned joined, unsigned bins, int count) const {
    if (count <= 0) return;
    joined &= (1u << (count - 1)) - 1;  // the last bin has no next one to take with it
    uint32_t bits = 0;
    int context = contexts[0];
    uint32_t state = coder.contexts[context];
    for (int n = 0;;) {
      uint32_t counted;
      if (joined >> n & 1) {
        counted = kPairTables.counted[state][bins & 3];
        bins >>= 2;
        n += 2;
      } else {
        counted = kStateTables.counted[state][bins & 1];
        bins >>= 1;
        n += 1;
      }
      bits += cost_of_counted(counted);
      state = state_after_counted(counted);
      if (n >= count) break;
      if (!(joined >> (n - 1) & 1)) {
        coder.contexts[context] = static_cast<uint8_t>(state);
        context = contexts[n];
        state = coder.contexts[context];
      }
    }
    coder.contexts[context] = static_cast<uint8_t>(state);
    coder.bits_q15 += bits;
  }
};

}  // namespace rizid
