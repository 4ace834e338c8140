#pragma once

#include <bit>
#include <cstdint>

namespace rizid {

// The bits that it takes to tell `count` values apart; 32 for a count of 0.
constexpr int ceil_log2(uint32_t count) { return static_cast<int>(std::bit_width(count - 1)); }

}  // namespace rizid
