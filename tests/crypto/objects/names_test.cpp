/*
 * Exercises the registry that maps a name and a type to a data pointer: lookup, aliases, types
 * with their own functions, walks and clean-up. The registry belongs to the current opener, so the
 * fixture's opener, a second one and freshly made copies each see their own. Several tests rely on
 * the exact index a new type receives, and therefore on starting with an unused registry. The last
 * test repeats the first use with a growing number of allocations allowed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/lhash.h"
#include "tolvane/objects.h"

namespace {

using NameRegistryTest = qz_test::OpenerTest;

constexpr int md = OBJ_NAME_TYPE_MD_METH;
constexpr int cipher = OBJ_NAME_TYPE_CIPHER_METH;

// The registry returns the very pointer it was given, so EXPECT_EQ on the result compares
// addresses, not text.
const char sha256_record[] = "the SHA256 record";

TEST_F(NameRegistryTest, NamesMatchWithoutCaseWithinTheirType) {
  ASSERT_EQ(OBJ_NAME_add("SHA256", md, sha256_record), 1);
  for (const char* name : {"SHA256", "sha256", "ShA256"}) {
    EXPECT_EQ(OBJ_NAME_get(name, md), sha256_record) << name;
  }
  EXPECT_EQ(OBJ_NAME_get("SHA256", cipher), nullptr);
  EXPECT_EQ(OBJ_NAME_get("SHA25", md), nullptr);
  EXPECT_EQ(OBJ_NAME_get(nullptr, md), nullptr);

  EXPECT_EQ(OBJ_NAME_remove("sha256", md), 1);
  EXPECT_EQ(OBJ_NAME_remove("sha256", md), 0);
  EXPECT_EQ(OBJ_NAME_get("SHA256", md), nullptr);
}

TEST_F(NameRegistryTest, AliasesResolveUpToTenDeep) {
  ASSERT_EQ(OBJ_NAME_add("SHA256", md, sha256_record), 1);
  // With the alias flag in the type, the data is the name to look up next.
  ASSERT_EQ(OBJ_NAME_add("x", md | OBJ_NAME_ALIAS, "SHA256"), 1);
  EXPECT_EQ(OBJ_NAME_get("X", md), sha256_record);
  // Asking with the flag returns the alias's own entry instead of following it.
  EXPECT_STREQ(OBJ_NAME_get("x", md | OBJ_NAME_ALIAS), "SHA256");

  // Each name is an alias of the one before it.
  const char* const chain[] = {"SHA256", "a1", "a2", "a3", "a4", "a5",
                               "a6",     "a7", "a8", "a9", "a10", "a11"};
  for (size_t i = 1; i < std::size(chain); ++i) {
    ASSERT_EQ(OBJ_NAME_add(chain[i], md | OBJ_NAME_ALIAS, chain[i - 1]), 1);
  }
  // a10 reaches SHA256 in ten steps, which is the limit; a11 needs eleven and gets null.
  EXPECT_EQ(OBJ_NAME_get("a10", md), sha256_record);
  EXPECT_EQ(OBJ_NAME_get("a11", md), nullptr);

  // An alias that stands for no name resolves to nothing.
  ASSERT_EQ(OBJ_NAME_add("empty", md | OBJ_NAME_ALIAS, nullptr), 1);
  EXPECT_EQ(OBJ_NAME_get("empty", md), nullptr);
}

struct freed_entry {
  // A copy, so the name can still be checked after the entry it came from is gone.
  std::string name;
  int type;
  const char* data;
};
// Global because the free function receives no argument of the caller's; a test must clear it
// before use.
std::vector<freed_entry> freed;

void record_free(const char* name, int type, const char* data) {
  freed.push_back({name, type, data});
}

TEST_F(NameRegistryTest, NewTypesAndTheirFreeFunction) {
  freed.clear();
  // Null functions select the defaults. New types are numbered in sequence, here 5 and then 6.
  int type = OBJ_NAME_new_index(nullptr, nullptr, record_free);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(OBJ_NAME_new_index(nullptr, nullptr, nullptr), 6);

  const char first[] = "first";
  const char second[] = "second";
  ASSERT_EQ(OBJ_NAME_add("Name", type, first), 1);
  // The defaults still match without regard to case.
  EXPECT_EQ(OBJ_NAME_get("nAME", type), first);
  // A replacement hands the old entry to the type's free function.
  ASSERT_EQ(OBJ_NAME_add("NAME", type, second), 1);
  ASSERT_EQ(freed.size(), 1u);
  // The free function sees the old entry with its original spelling, not the "NAME" that replaced
  // it.
  EXPECT_EQ(freed[0].name, "Name");
  EXPECT_EQ(freed[0].type, type);
  EXPECT_EQ(freed[0].data, first);
  EXPECT_EQ(OBJ_NAME_get("name", type), second);

  EXPECT_EQ(OBJ_NAME_remove("name", type), 1);
  ASSERT_EQ(freed.size(), 2u);
  EXPECT_EQ(freed[1].data, second);

  // A type without functions of its own, even a negative one, takes the
  // defaults.
  ASSERT_EQ(OBJ_NAME_add("Negative", -3, first), 1);
  EXPECT_EQ(OBJ_NAME_get("NEGATIVE", -3), first);
  EXPECT_EQ(freed.size(), 2u);
}

// The hash and the comparison of a type must agree on which names are equal. Both of these respect
// case, so "ABC" and "abc" are two entries.
unsigned long case_hash(const char* name) { return TOLVANE_LH_strhash(name); }
int case_cmp(const char* a, const char* b) { return std::strcmp(a, b); }

TEST_F(NameRegistryTest, TypeWithItsOwnHashAndCompare) {
  int type = OBJ_NAME_new_index(case_hash, case_cmp, nullptr);
  ASSERT_GT(type, 0);
  const char upper[] = "upper";
  const char lower[] = "lower";
  ASSERT_EQ(OBJ_NAME_add("ABC", type, upper), 1);
  ASSERT_EQ(OBJ_NAME_add("abc", type, lower), 1);
  EXPECT_EQ(OBJ_NAME_get("ABC", type), upper);
  EXPECT_EQ(OBJ_NAME_get("abc", type), lower);
  // A third spelling equals neither entry, where the default functions would have matched.
  EXPECT_EQ(OBJ_NAME_get("Abc", type), nullptr);
}

void collect(const OBJ_NAME* name, void* arg) {
  static_cast<std::vector<std::string>*>(arg)->push_back(name->name);
}

TEST_F(NameRegistryTest, WalksAndCleanUpByType) {
  ASSERT_EQ(OBJ_NAME_add("sha1", md, "sha1"), 1);
  ASSERT_EQ(OBJ_NAME_add("SHA256", md, "SHA256"), 1);
  ASSERT_EQ(OBJ_NAME_add("RSA-SHA256", md | OBJ_NAME_ALIAS, "SHA256"), 1);
  ASSERT_EQ(OBJ_NAME_add("AES-128-CBC", cipher, "aes"), 1);

  std::vector<std::string> sorted;
  // The walk for a type includes its aliases, and the order is by byte value: R (0x52), S (0x53),
  // s (0x73).
  OBJ_NAME_do_all_sorted(md, collect, &sorted);
  // Byte order: capitals first.
  EXPECT_EQ(sorted, (std::vector<std::string>{"RSA-SHA256", "SHA256", "sha1"}));
  std::vector<std::string> all;
  OBJ_NAME_do_all(cipher, collect, &all);
  // This walk promises no order, so it is checked on a type with a single entry.
  EXPECT_EQ(all, std::vector<std::string>{"AES-128-CBC"});

  // Removes the names and aliases of one type; the cipher entry below must survive.
  OBJ_NAME_cleanup(md);
  EXPECT_EQ(OBJ_NAME_get("sha1", md), nullptr);
  EXPECT_EQ(OBJ_NAME_get("RSA-SHA256", md | OBJ_NAME_ALIAS), nullptr);
  EXPECT_STREQ(OBJ_NAME_get("aes-128-cbc", cipher), "aes");
}

TEST_F(NameRegistryTest, NothingIsAddedWithoutANameOrAfterTheRegistryIsGone) {
  EXPECT_EQ(OBJ_NAME_add(nullptr, md, "data"), 0);
  ASSERT_EQ(OBJ_NAME_add("SHA256", md, sha256_record), 1);

  // A type of -1 drops the whole registry. Later calls then fail instead of setting it up again.
  OBJ_NAME_cleanup(-1);
  EXPECT_EQ(OBJ_NAME_get("SHA256", md), nullptr);
  EXPECT_EQ(OBJ_NAME_add("SHA256", md, sha256_record), 0);
  EXPECT_EQ(OBJ_NAME_remove("SHA256", md), 0);
  EXPECT_EQ(OBJ_NAME_new_index(nullptr, nullptr, nullptr), 0);
  std::vector<std::string> all;
  OBJ_NAME_do_all_sorted(md, collect, &all);
  EXPECT_TRUE(all.empty());
  // None of the refusals above may put an entry in the error queue.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(NameRegistryTest, EachOpenerHasItsOwnRegistry) {
  ASSERT_EQ(OBJ_NAME_add("SHA256", md, sha256_record), 1);
  // Starts as a non-null value so that the null seen later must come from the lookup.
  const char* seen = sha256_record;
  int type = 0;
  {
    // Makes the other opener current until the end of this block.
    frame::opener_data_scope scope(other_opener().base());
    seen = OBJ_NAME_get("SHA256", md);
    type = OBJ_NAME_new_index(nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(type, 5);
  // Still 5: the type made in the other opener did not advance this one's numbering.
  EXPECT_EQ(OBJ_NAME_new_index(nullptr, nullptr, nullptr), 5);
}

// The first use of the registry in an opener, failing at any allocation,
// leaves nothing behind once the opener closes.
TEST_F(NameRegistryTest, FailedSetUpsLeaveNothingBehind) {
  using qz_test::counting_allocator;
  // Allows 0 allocations, then 1, then 2, until the add succeeds, so each allocation on the way
  // gets its turn to fail.
  for (int succeeding = 0;; ++succeeding) {
    const StandinCounts held = standin_counts();
    int added;
    {
      // Declared before the scope, so it is destroyed after it: the scope ends first, then the
      // opener closes.
      qz_test::opener_copy fresh;
      frame::opener_data_scope scope(fresh.base());
      ASSERT_TRUE(counting_allocator::install());
      counting_allocator::allocations_left = succeeding;
      added = OBJ_NAME_add("SHA256", md, sha256_record);
      // The limit covers the add alone; the lookup and the closing of the opener come after it is
      // reset.
      counting_allocator::allocations_left = -1;
      if (added == 1) EXPECT_EQ(OBJ_NAME_get("sha256", md), sha256_record);
    }
    // Checked outside the block because the opener must have closed before leftovers can be
    // counted.
    EXPECT_EQ(counting_allocator::live_blocks, 0) << succeeding;
    EXPECT_EQ(standin_counts().semaphores, held.semaphores) << succeeding;
    EXPECT_EQ(standin_counts().allocations, held.allocations) << succeeding;
    if (added == 1) {
      // The table, its buckets and the entry each failed once.
      EXPECT_GE(succeeding, 3);
      break;
    }
  }
}

}  // namespace
