/*
 * Checks the growable memory buffer and the byte reversal helper. The first tests follow length,
 * capacity and contents through growing, shrinking and a refused request. The clean growth test
 * replaces the library's allocator with hooks that note the size of each block and copy its bytes
 * just before it is freed, so it can look for secrets left in released memory. The hooks share the
 * live and released lists, which the test empties before it installs them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using BufferTest = qz_test::OpenerTest;

TEST_F(BufferTest, GrowthByAThirdAndZeroedBytes) {
  BUF_MEM* buffer = BUF_MEM_new();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(BUF_MEM_grow(buffer, 10), 10u);
  // The sizes checked here fit (len + 3) / 3 * 4 in whole numbers: 10 gives 13 / 3 = 4, times 4 is
  // 16, and 100 gives 34 * 4 = 136.
  EXPECT_EQ(buffer->max, 16u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer->data[i], 0);
  char* block = buffer->data;
  // All 16 bytes are filled, also the six past the length. Growing to 12 must then zero bytes 10
  // and 11 but leave byte 12, which is not yet part of the contents.
  std::memset(buffer->data, 'x', 16);
  EXPECT_EQ(BUF_MEM_grow(buffer, 12), 12u);
  EXPECT_EQ(buffer->data, block);  // no new block
  EXPECT_EQ(buffer->data[10], 0);
  EXPECT_EQ(buffer->data[11], 0);
  EXPECT_EQ(buffer->data[12], 'x');
  EXPECT_EQ(BUF_MEM_grow(buffer, 100), 100u);
  EXPECT_EQ(buffer->max, 136u);
  EXPECT_EQ(buffer->data[11], 0);
  // Byte 12 held an 'x' in the old block, so the larger growth has to zero everything from the old
  // length on.
  EXPECT_EQ(buffer->data[12], 0);
  BUF_MEM_free(buffer);
  BUF_MEM_free(nullptr);
}

TEST_F(BufferTest, ShrinkingKeepsOrWipesTheDroppedBytes) {
  for (bool clean : {false, true}) {
    BUF_MEM* buffer = BUF_MEM_new();
    BUF_MEM_grow(buffer, 8);
    std::memset(buffer->data, 'x', 8);
    size_t result = clean ? BUF_MEM_grow_clean(buffer, 4) : BUF_MEM_grow(buffer, 4);
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(buffer->length, 4u);
    // A plain shrink only lowers the length and leaves the old bytes readable. The clean one
    // zeroes them.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(buffer->data[i], clean ? 0 : 'x') << clean;
    BUF_MEM_free(buffer);
  }
}

TEST_F(BufferTest, TooLargeARequestFails) {
  BUF_MEM* buffer = BUF_MEM_new();
  // With the rounding above, 0x5FFFFFFD + 3 is 0x60000000, a third of that is 0x20000000, and four
  // times that is 0x80000000, just past the signed 32-bit range.
  EXPECT_EQ(BUF_MEM_grow(buffer, 0x5FFFFFFD), 0u);
  // Reading the error also removes it, so the next check sees only what the clean variant raised
  // under its own function code.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW, ERR_R_MALLOC_FAILURE));
  EXPECT_EQ(BUF_MEM_grow_clean(buffer, 0x5FFFFFFD), 0u);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW_CLEAN, ERR_R_MALLOC_FAILURE));
  // A refused request leaves the buffer as it was.
  EXPECT_EQ(buffer->length, 0u);
  EXPECT_EQ(buffer->data, nullptr);
  BUF_MEM_free(buffer);
}

// Hooks that see every block that is released, with its contents.
std::vector<std::vector<char>> released;
// The free hook receives only a pointer, so the sizes are remembered here.
std::vector<std::pair<void*, size_t>> live;
void* tracking_malloc(size_t size, const char*, int) {
  void* block = std::malloc(size);
  live.push_back({block, size});
  return block;
}
void* no_realloc(void*, size_t, const char*, int) {
  // A resize may move the data and release the old block without passing through the free hook,
  // leaving a copy nobody wiped.
  ADD_FAILURE() << "the clean growth must not resize in place";
  return nullptr;
}
void tracking_free(void* block, const char*, int) {
  for (auto& [b, size] : live) {
    // The bytes must be copied before std::free, as they cannot be read afterwards.
    if (b == block) released.emplace_back(static_cast<char*>(block), static_cast<char*>(block) + size);
  }
  std::free(block);
}

TEST_F(BufferTest, CleanGrowthLeavesNoCopyBehind) {
  released.clear();
  live.clear();
  ASSERT_EQ(CRYPTO_set_mem_functions(tracking_malloc, no_realloc, tracking_free), 1);
  for (unsigned long flags : {0ul, static_cast<unsigned long>(BUF_MEM_FLAG_SECURE)}) {
    released.clear();
    BUF_MEM* buffer = BUF_MEM_new_ex(flags);
    EXPECT_EQ(buffer->flags, flags);
    BUF_MEM_grow_clean(buffer, 10);
    std::memset(buffer->data, 's', 10);
    BUF_MEM_grow_clean(buffer, 50);
    EXPECT_EQ(std::string(buffer->data, 10), std::string(10, 's'));
    // The first growth had no block to give up. The second, from 10 to 50 bytes, outgrows the
    // first block, so exactly that one is released.
    ASSERT_EQ(released.size(), 1u);
    for (char c : released[0]) EXPECT_NE(c, 's');
    // Read before the buffer goes, to tell the data block from the record by its size.
    size_t data_size = buffer->max;
    BUF_MEM_free(buffer);
    // The data block is wiped before it goes (the record itself holds
    // pointers, whose bytes may be anything).
    for (auto& block : released) {
      if (block.size() != data_size) continue;
      for (char c : block) EXPECT_NE(c, 's');
    }
  }
}

TEST(ReverseTest, CopiesOrReversesInPlace) {
  const unsigned char source[] = {1, 2, 3, 4, 5};
  unsigned char target[5];
  BUF_reverse(target, source, 5);
  EXPECT_EQ(std::vector<unsigned char>(target, target + 5),
            (std::vector<unsigned char>{5, 4, 3, 2, 1}));
  unsigned char even[] = {1, 2, 3, 4};
  // Without a source the bytes are reversed where they are. The odd length below leaves the middle
  // byte in place.
  BUF_reverse(even, nullptr, 4);
  EXPECT_EQ(std::vector<unsigned char>(even, even + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
  BUF_reverse(target, nullptr, 5);
  EXPECT_EQ(std::vector<unsigned char>(target, target + 5),
            (std::vector<unsigned char>{1, 2, 3, 4, 5}));
}

}  // namespace
