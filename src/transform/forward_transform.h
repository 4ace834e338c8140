// The forward DCT of N x N residuals, N being 8, 16 or 32: a horizontal pass, then a vertical one.
// All blocks are 16-byte aligned.
#pragma once

#include <cstdint>

#include "transform/residual_energy.h"

namespace rizid {

// `energy` is what form_residual returned. `pass1` gets a run of N values for each horizontal
// frequency, in an order that suits the second pass.
template <int N>
void fdct_pass1(int16_t* pass1, const int16_t* residual, ResidualEnergy energy);

enum class SecondPass {
  kExact,
  kFast,  // from 16x16 up, its butterflies saturate at 16 bits
};

struct TransformedColumns {
  int count = 0;      // a multiple of four
  bool exact = true;  // if set, no butterfly saturated
};

// Leaves out the highest columns for as long as their energy is at most `negligible`.
template <int N>
TransformedColumns fdct_pass2(int16_t* coefficients, const int16_t* pass1, SecondPass kind,
                              int negligible);

}  // namespace rizid
