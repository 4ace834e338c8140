/*
 * Builds the odd-row matrices at compile time, with angles in 32-point steps: kSize 8 scales them
 * by 4.
 */
#include "transform/hankel_dct.h"

namespace rizid {

template <int kSize>
constinit const HankelMatrix<kSize / 2> OddRows<kSize>::kMatrix([](int k) {
  return dct_cosine(32 / kSize * power_of_five(k, kSize));
});

template struct OddRows<2>;
template struct OddRows<4>;
template struct OddRows<8>;
template struct OddRows<16>;
template struct OddRows<32>;

}  // namespace rizid
