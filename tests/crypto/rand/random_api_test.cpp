// The opener's DRBG hierarchy through the random API: seeding from the
// platform source, the reseed rules of master and children, seed material
// from outside, the method choice, and tasks and openers drawing at once.
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "crypto/init_steps.h"
#include "platform/timer_device.h"
#include "rand_support.h"

namespace {

using rand_test::bytes;
using rand_test::expect_error;
using RandomApiTest = rand_test::RandTest;

TEST_F(RandomApiTest, DrawsFromTheTasksDrbgs) {
  unsigned char a[32] = {}, b[32] = {};
  ASSERT_EQ(RAND_bytes(a, sizeof a), 1);
  ASSERT_EQ(RAND_priv_bytes(b, sizeof b), 1);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  RAND_DRBG* master = RAND_DRBG_get0_master();
  RAND_DRBG* pub = RAND_DRBG_get0_public();
  RAND_DRBG* priv = RAND_DRBG_get0_private();
  ASSERT_NE(master, nullptr);
  ASSERT_NE(pub, nullptr);
  ASSERT_NE(priv, nullptr);
  EXPECT_NE(pub, priv);
  EXPECT_EQ(pub->parent, master);
  EXPECT_EQ(priv->parent, master);
  // The tasks of an opener share the master, so it has a lock. The public and private DRBGs belong
  // to one task and do without.
  EXPECT_NE(master->lock, nullptr);
  EXPECT_EQ(pub->lock, nullptr);
  EXPECT_EQ(master->state, DRBG_READY);
  EXPECT_EQ(RAND_status(), 1);
  const unsigned pub_count = pub->generate_counter;
  ASSERT_EQ(RAND_priv_bytes(b, sizeof b), 1);
  EXPECT_EQ(pub->generate_counter, pub_count) << "private bytes never touch the public DRBG";
  // A request for no bytes succeeds, while a negative length is refused with 0.
  EXPECT_EQ(RAND_bytes(a, 0), 1);
  EXPECT_EQ(RAND_bytes(a, -1), 0);
}

TEST_F(RandomApiTest, MasterReseedPropagatesToChildren) {
  unsigned char out[16];
  ASSERT_EQ(RAND_bytes(out, sizeof out), 1);
  RAND_DRBG* master = RAND_DRBG_get0_master();
  RAND_DRBG* pub = RAND_DRBG_get0_public();
  const unsigned seedings = master->reseed_count;
  // Set by hand to reach the limit without the draws before it. The next generate still passes and
  // moves the counter to 256; the one after it finds the limit reached and reseeds first.
  master->generate_counter = 255;
  ASSERT_TRUE(RAND_DRBG_generate(master, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(master->reseed_count, seedings);
  const auto reads = standin_timer_counts().entropy_reads;
  ASSERT_TRUE(RAND_DRBG_generate(master, out, sizeof out, 0, nullptr, 0));  // the 256th
  EXPECT_EQ(master->reseed_count, seedings + 1);
  // Reseeding sets the counter back to 1, and the request that caused it then counts as one more.
  EXPECT_EQ(master->generate_counter, 2u);
  EXPECT_GT(standin_timer_counts().entropy_reads, reads);
  ASSERT_EQ(RAND_bytes(out, sizeof out), 1);
  // The child sees that its seeding count differs from the master's, reseeds from the master
  // before it draws, and takes over the count.
  EXPECT_EQ(pub->reseed_count, master->reseed_count);
  EXPECT_EQ(pub->generate_counter, 2u) << "the child reseeded first";
}

TEST_F(RandomApiTest, PollReseedsTheMaster) {
  // Seeds the hierarchy first, so that the counts taken below leave the first seeding out.
  ASSERT_EQ(RAND_status(), 1);
  RAND_DRBG* master = RAND_DRBG_get0_master();
  const unsigned seedings = master->reseed_count;
  const auto reads = standin_timer_counts().entropy_reads;
  EXPECT_EQ(RAND_poll(), 1);
  EXPECT_EQ(master->reseed_count, seedings + 1);
  // A seed of 256 bits takes two digest reads, 20 + 12 bytes.
  EXPECT_EQ(standin_timer_counts().entropy_reads, reads + 2);
}

TEST_F(RandomApiTest, OutsideSeedMaterial) {
  ASSERT_EQ(RAND_status(), 1);
  RAND_DRBG* master = RAND_DRBG_get0_master();
  unsigned char material[48] = {1, 2, 3};
  const auto reads = standin_timer_counts().entropy_reads;
  unsigned seedings = master->reseed_count;
  // The last argument counts bytes, so 16.0 claims 128 bits where a seed takes 256.
  RAND_add(material, 16, 16.0);  // short of a seed: additional input only
  EXPECT_EQ(master->reseed_count, seedings);
  RAND_add(material, 48, 100.0);  // a full seed, counted as 256 bits
  EXPECT_EQ(master->reseed_count, seedings + 1);
  RAND_seed(material, 48);
  EXPECT_EQ(master->reseed_count, seedings + 2);
  EXPECT_EQ(standin_timer_counts().entropy_reads, reads) << "the material was the entropy";
  // RAND_add returns nothing, so the refusals can be seen only through the method table. A
  // negative length or a negative entropy claim gives 0 and leaves the master as it was.
  const RAND_METHOD* builtin = RAND_builtin_method();
  EXPECT_EQ(builtin->add(material, -1, 1.0), 0);
  EXPECT_EQ(builtin->add(material, 16, -1.0), 0);
  EXPECT_EQ(master->reseed_count, seedings + 2);
  EXPECT_EQ(master->state, DRBG_READY);
}

TEST_F(RandomApiTest, NoncesOfOneDrbgDiffer) {
  RAND_DRBG* master = RAND_DRBG_get0_master();
  unsigned char *first = nullptr, *second = nullptr;
  std::size_t len1 = rand_drbg_get_nonce(master, &first, 0, 16, 100);
  std::size_t len2 = rand_drbg_get_nonce(master, &second, 0, 16, 100);
  // 16 bytes of platform nonce data, then room for a pointer and 4 more bytes: 28 where pointers
  // have 8 bytes.
  ASSERT_EQ(len1, 16 + sizeof(void*) + 4);
  ASSERT_EQ(len2, len1);
  // Only the last 4 bytes are compared: they must differ by themselves, even if everything before
  // them came out equal.
  EXPECT_NE(std::memcmp(first + len1 - 4, second + len2 - 4, 4), 0);
  rand_drbg_cleanup_nonce(master, first, len1);
  rand_drbg_cleanup_nonce(master, second, len2);
}

int no_bytes_status() { return 7; }
// The unusual results, 5 here and 7 for the status, show that the API hands a method's return
// value through unchanged.
int foreign_bytes(unsigned char* buf, int num) {
  std::memset(buf, 0xEE, static_cast<std::size_t>(num));
  return 5;
}

TEST_F(RandomApiTest, ForeignMethods) {
  const RAND_METHOD empty = {};
  ASSERT_TRUE(RAND_set_rand_method(&empty));
  unsigned char out[8];
  EXPECT_EQ(RAND_bytes(out, sizeof out), -1);
  expect_error(RAND_F_RAND_BYTES, RAND_R_FUNC_NOT_IMPLEMENTED);
  EXPECT_EQ(RAND_pseudo_bytes(out, sizeof out), -1);
  expect_error(RAND_F_RAND_PSEUDO_BYTES, RAND_R_FUNC_NOT_IMPLEMENTED);
  EXPECT_EQ(RAND_status(), 0);
  EXPECT_EQ(RAND_poll(), 0);
  // The table has no add function, so this call must simply return.
  RAND_add(out, sizeof out, 8.0);

  const RAND_METHOD foreign = {nullptr, foreign_bytes, nullptr, nullptr, nullptr, no_bytes_status};
  ASSERT_TRUE(RAND_set_rand_method(&foreign));
  EXPECT_EQ(RAND_priv_bytes(out, sizeof out), 5) << "as RAND_bytes under a foreign method";
  EXPECT_EQ(out[7], 0xEE);
  EXPECT_EQ(RAND_status(), 7);
  ASSERT_TRUE(RAND_set_rand_method(nullptr));
  EXPECT_EQ(RAND_get_rand_method(), RAND_builtin_method()) << "none chooses again";
  EXPECT_EQ(RAND_set_rand_engine(nullptr), 1);
  EXPECT_EQ(RAND_get_rand_method(), RAND_builtin_method());
}

TEST_F(RandomApiTest, NoEntropyNoBytesUntilTheSourceReturns) {
  // Makes the API initialise while the timer units still work; without UNIT_VBLANK the
  // initialisation would fail, and no DRBG would be there to test.
  ASSERT_TRUE(RAND_get_rand_method() != nullptr);
  standin_fail_timer_unit(UNIT_ENTROPY);
  standin_fail_timer_unit(UNIT_VBLANK);
  unsigned char out[16];
  EXPECT_EQ(RAND_bytes(out, sizeof out), 0);
  EXPECT_EQ(RAND_status(), 0);
  // The failed seeding leaves the master in the error state. That state isn't final: once the
  // faults are cleared, the next request seeds it again.
  EXPECT_EQ(RAND_DRBG_get0_master()->state, DRBG_ERROR);
  ERR_clear_error();
  standin_clear_failures();
  EXPECT_EQ(RAND_bytes(out, sizeof out), 1) << "healed at the next request";
  EXPECT_EQ(RAND_status(), 1);
}

TEST_F(RandomApiTest, JitterAloneSeedsTheHierarchy) {
  ASSERT_TRUE(RAND_get_rand_method() != nullptr);
  // UNIT_VBLANK still opens, so the fallback can time its waits and has to supply the master's
  // whole seed.
  standin_fail_timer_unit(UNIT_ENTROPY);
  unsigned char out[16];
  EXPECT_EQ(RAND_bytes(out, sizeof out), 1);
  EXPECT_EQ(RAND_status(), 1);
}

TEST_F(RandomApiTest, ThreadStateGoesWithTheTask) {
  opener().run_in_task([] {
    unsigned char out[16];
    EXPECT_EQ(RAND_bytes(out, sizeof out), 1);
    EXPECT_NE(RAND_DRBG_get0_public(), nullptr);
  });
  unsigned char out[16];
  EXPECT_EQ(RAND_priv_bytes(out, sizeof out), 1);
  // Drops this task's own DRBGs while the task goes on, as its end would do.
  rand_drbg_free_thread_state();
  RAND_DRBG* again = RAND_DRBG_get0_private();
  ASSERT_NE(again, nullptr) << "made again on the next request";
  // 1 is the count of a seeded DRBG that has not drawn yet. The old one had served the request
  // above, so its count would be higher.
  EXPECT_EQ(again->generate_counter, 1u);
}

// Tasks of one opener, and of two openers, draw at once; every draw
// succeeds and no two give the same bytes.
void draw_in_tasks(const std::vector<const void*>& bases, int tasks_per_opener,
                   std::vector<bytes>& drawn) {
  constexpr int draws = 40;
  // Sized before any task starts, so that the tasks write to separate elements without a lock and
  // nothing is moved under them. Each task owns 2 * 40 = 80 slots, even ones for public and odd
  // ones for private bytes; 8 tasks make 640.
  drawn.assign(bases.size() * tasks_per_opener * draws * 2, bytes(16));
  std::atomic<int> failures{0};
  std::vector<std::thread> tasks;
  int slot = 0;
  for (const void* base : bases) {
    for (int t = 0; t < tasks_per_opener; ++t, slot += 2 * draws) {
      // base and slot change with the loops and are captured by value. drawn and failures are
      // shared by reference, which holds because the tasks are joined before this function
      // returns.
      tasks.emplace_back([base, slot, &drawn, &failures] {
        // Binds the thread to its opener. The scope must still be open at TOLVANE_thread_stop, so
        // that the thread's state is released under the same opener.
        frame::opener_data_scope scope(base);
        for (int i = 0; i < draws; ++i) {
          if (RAND_bytes(drawn[slot + 2 * i].data(), 16) != 1) ++failures;
          if (RAND_priv_bytes(drawn[slot + 2 * i + 1].data(), 16) != 1) ++failures;
        }
        TOLVANE_thread_stop();
      });
    }
  }
  for (auto& t : tasks) t.join();
  EXPECT_EQ(failures.load(), 0);
  // A set drops duplicates, so equal sizes mean that no 16 bytes came up twice, across tasks,
  // openers and both kinds of draw.
  EXPECT_EQ(std::set<bytes>(drawn.begin(), drawn.end()).size(), drawn.size());
}

TEST_F(RandomApiTest, TasksDrawAtOnce) {
  std::vector<bytes> drawn;
  draw_in_tasks({opener().base()}, 8, drawn);
}

TEST_F(RandomApiTest, TwoOpenersDrawAtOnce) {
  std::vector<bytes> drawn;
  draw_in_tasks({opener().base(), other_opener().base()}, 4, drawn);
  EXPECT_NE(RAND_DRBG_get0_master(), nullptr);
}

}  // namespace
