/*
 * Compares the block copy and fill kernels with scalar forms, which also shows writes outside the
 * block. Height 0 must write nothing.
 */
#include "kernels/block_copy.h"

#include "kernels/scalar_kernels.h"
#include "kernels/test_blocks.h"

namespace rizid::test {
namespace {

TEST(BlockCopy, CopiesExactlyTheBlock) {
  for (int w : {2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 71}) {
    for (int h : {0, 1, 2, 3, 64}) {
      Block<uint8_t> src(w, h, Pattern::kRandom);
      EXPECT_TRUE(writes_the_same(w, h, copy_block_wxh, scalar::copy_block, src.view(), w, h));
    }
  }
}

TEST(BlockCopy, FillsExactlyTheBlock) {
  const auto fill = [](auto dst, auto value, int w, int h) {
    scalar::generate(dst, w, h, [=](int, int) { return value; });
  };
  // Every width up to 33 covers all remainders of a 16-byte step and both sides of 32.
  for (int w = 0; w <= 33; ++w) {
    for (int h : {0, 1, 5}) {
      EXPECT_TRUE(writes_the_same(w, h, fill_block_u8_wxh, fill, uint8_t{0xc5}, w, h));
      EXPECT_TRUE(
          writes_the_same<uint32_t>(w, h, fill_block_u32_wxh<uint32_t>, fill, 0x89abcdefu, w, h));
    }
  }
}

}  // namespace
}  // namespace rizid::test
