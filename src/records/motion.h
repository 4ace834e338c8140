#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace rizid {

// A motion vector in quarter samples.
struct alignas(4) Mv {
  int16_t x = 0;
  int16_t y = 0;

  constexpr Mv() = default;
  // Components wrap to 16 bits, as motion vector differences do in the standard.
  constexpr Mv(int mv_x, int mv_y) : x(static_cast<int16_t>(mv_x)), y(static_cast<int16_t>(mv_y)) {}

  friend constexpr Mv operator+(Mv a, Mv b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Mv operator-(Mv a, Mv b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Mv operator-(Mv a) { return {-a.x, -a.y}; }
  friend constexpr bool operator==(Mv, Mv) = default;
};

// The reference index of a list that a block does not predict from.
inline constexpr uint8_t kNoReference = 255;

// How a block is predicted from other pictures. Only reference index 0 of a list is ever used, and
// the vector of an unused list is zero, so that equal motion compares equal.
struct Motion {
  std::array<Mv, 2> mv{};
  std::array<uint8_t, 2> ref_idx{kNoReference, kNoReference};

  // Made whole: set up and then changed, a motion went to memory a byte at a time and was read
  // back in one piece, which stalls.
  static constexpr Motion uni(int list, Mv vector) {
    return list == 0 ? Motion{{vector, Mv{}}, {0, kNoReference}}
                     : Motion{{Mv{}, vector}, {kNoReference, 0}};
  }
  static constexpr Motion bi(Mv mv0, Mv mv1) { return {{mv0, mv1}, {0, 0}}; }

  constexpr void use(int list, Mv vector) {
    mv[list] = vector;
    ref_idx[list] = 0;
  }
  constexpr bool uses(int list) const { return ref_idx[list] != kNoReference; }
  constexpr bool is_inter() const { return uses(0) || uses(1); }
  constexpr bool is_bi() const { return uses(0) && uses(1); }
  constexpr int first_list() const { return uses(0) ? 0 : 1; }

  friend constexpr bool operator==(const Motion& a, const Motion& b) {
    return a.mv[0] == b.mv[0] && a.mv[1] == b.mv[1] && a.ref_idx[0] == b.ref_idx[0] &&
           a.ref_idx[1] == b.ref_idx[1];
  }
};

// What a stream's parameter sets assert of every vector it holds: components from -x to x - 1
// horizontally and from -y to y - 1 vertically, in quarter samples. Without such an assertion,
// every 16-bit component is allowed.
struct MvBound {
  int x = 1 << 15;
  int y = 1 << 15;

  constexpr bool holds(Mv mv) const { return -x <= mv.x && mv.x < x && -y <= mv.y && mv.y < y; }
  constexpr bool holds(const Motion& motion) const {
    return holds(motion.mv[0]) && holds(motion.mv[1]);  // an unused list's zero always holds
  }
  constexpr Mv clamp(Mv mv) const {
    return {std::clamp<int>(mv.x, -x, x - 1), std::clamp<int>(mv.y, -y, y - 1)};
  }
};

}  // namespace rizid
