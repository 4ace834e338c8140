// How a picture's bits follow from its cost and its quantiser: in proportion to the cost, and in
// inverse proportion to the quantiser's step size, the qscale.
#pragma once

#include <cmath>

namespace rizid {

inline double rate_control_qp_to_qscale(double qp) { return 0.85 * std::exp2((qp - 12) / 6); }

inline double rate_control_qscale_to_qp(double qscale) { return 12 + 6 * std::log2(qscale / 0.85); }

// A fading average, `coeff` / `count`, of the bits that one unit of cost takes at qscale 1.
struct BitsPredictor {
  double coeff = 0;
  double count = 1;
  double decay = 0.5;
};

inline double rate_control_predict_bits(const BitsPredictor& predictor, double qscale,
                                        double cost) {
  return cost * predictor.coeff / (qscale * predictor.count);
}

inline void rate_control_update_predictor(BitsPredictor& predictor, double qscale, double cost,
                                          double bits) {
  constexpr double kSmallestTellingCost = 100;
  if (cost < kSmallestTellingCost) return;
  predictor.coeff = predictor.coeff * predictor.decay + bits * qscale / cost;
  predictor.count = predictor.count * predictor.decay + 1;
}

}  // namespace rizid
