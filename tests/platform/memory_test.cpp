/*
 * Checks the alignment and gapless layout of two- and three-dimensional arrays, and the text
 * thrown when a size overflows.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rizid {
namespace {

TEST(Memory, ArraysAreAlignedAndContiguous) {
  const auto plane = get_mem2D<uint8_t>(3, 5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(plane[0]) % kMemoryAlignment, 0u);
  EXPECT_EQ(plane[2] - plane[0], 10);
  const auto cube = get_mem3D<int16_t>(2, 3, 5);
  // Row 2 of layer 1 comes after 1 * 3 + 2 = 5 rows of 5 elements.
  EXPECT_EQ(cube.row(1, 2) - cube.row(0, 0), 25);
  EXPECT_EQ(get_mem2D<uint8_t>(0, 5).elements, nullptr);
}

TEST(Memory, ASizeThatWouldWrapThrowsATextThatOutlivesTheThrow) {
  const char* text = nullptr;
  try {
    get_mem2D<uint8_t>(size_t{1} << 32, size_t{1} << 32);
  } catch (const char* thrown) {
    text = thrown;
  }
  EXPECT_STREQ(text, "Could not allocate memory: get_mem");
}

}  // namespace
}  // namespace rizid
