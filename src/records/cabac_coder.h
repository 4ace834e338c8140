#pragma once

#include <array>
#include <cstdint>

namespace rizid {

inline constexpr int kContextCount = 154;

// Each state holds valMps in bit 6 and 63 - pStateIdx in the bits below (context_state).
using CabacContexts = std::array<uint8_t, kContextCount>;

// The state of CABAC coding (9.3). As a writer it produces an escaped substream; as an estimator
// it walks the same bins and only adds up their cost.
struct CabacCoder {
  alignas(16) CabacContexts contexts{};

  // Estimator
  uint32_t bits_q15 = 0;       // in 1/32768 bit
  bool analysis_flag = false;  // a CU with a residual, so with cu_qp_delta, is decided in this CTU

  // Quantisation group
  bool cu_qp_delta_pending = false;
  uint8_t last_qp = 0;  // the last QP coded, which predicts the next

  // Writer
  uint32_t low = 0;
  uint32_t range = 0;
  int32_t bit_queue = 0;     // bits gathered in `low` towards the next byte, less 8
  uint32_t outstanding = 0;  // 0xFF bytes held back because a carry may reach them
  uint32_t zero_run = 0;     // final zero bytes before the provisional last byte
  uint32_t inserted_ep_bytes = 0;
  uint8_t* buffer_start = nullptr;
  uint8_t* write_pos = nullptr;

  // Rates are differences of two such readings.
  int whole_bits() const { return static_cast<int>(bits_q15 >> 15); }
};

// The cost of the luma residual of an intra CU, and the states it leaves the contexts in, as the
// mode decision counted them from the contexts before the CU. Luma residuals use none of the
// chroma residual's contexts, nor does any other syntax of the CU use theirs: so the CU's estimate
// takes these over at its first luma residual, rather than count the same bins again.
struct LumaResidualCount {
  CabacCoder counter;  // after the count
  uint32_t bits_q15 = 0;
  int log2_block_size = 0;  // of the one block or four that were counted
};

}  // namespace rizid
