// A bitmap font of printable ASCII, 5 samples wide and 7 high, drawn for the screen clip.
#pragma once

#include <cstdint>

namespace rizid::demo {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// The glyph's rows from the top, 5 bits each, the first row in bits 34 to 30 and the leftmost
// column in the high bit of its row. Characters outside ' ' to '~' are drawn as '?'.
uint64_t glyph_bits(char character);

inline bool glyph_sample(uint64_t bits, int column, int row) {
  return (bits >> ((kGlyphHeight - 1 - row) * kGlyphWidth + (kGlyphWidth - 1 - column)) & 1) != 0;
}

}  // namespace rizid::demo
