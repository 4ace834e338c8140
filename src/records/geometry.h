// Block sizes and positions. Unless a name says otherwise they count luma samples.
#pragma once

namespace rizid {

inline constexpr int kMaxCtuSize = 64;
inline constexpr int kMaxTuSize = 32;
inline constexpr int kMaxCuDepth = 3;

struct Position {
  int x = 0;
  int y = 0;

  friend constexpr Position operator+(Position a, Position b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr bool operator==(Position, Position) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr bool contains(Position p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

// Where block `index` (below 16) of a z-order scan over blocks of `size` lies.
constexpr Position z_order_position(int index, int size) {
  return {((index & 1) | (index >> 1 & 2)) * size, ((index >> 1 & 1) | (index >> 2 & 2)) * size};
}

constexpr int divide_rounding_up(int value, int divisor) { return (value + divisor - 1) / divisor; }
constexpr int round_up(int value, int step) { return divide_rounding_up(value, step) * step; }

}  // namespace rizid
