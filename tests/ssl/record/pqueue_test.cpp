// The priority queue: ascending order by 8-byte big-endian priority,
// refusal of equal priorities, and the queries.
#include "ssl/pqueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/opener_fixture.h"

namespace {

// Turns a number into the 8-byte big-endian key that the queue sorts by. The test inserts items
// out of order, one of them with a priority already present, then checks lookup, iteration and
// removal. Iterating leaves the items in the queue, while popping hands them back to be freed.
struct prio {
  unsigned char b[8] = {};
  explicit prio(std::uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<unsigned char>(v);
  }
};

class PqueueTest : public qz_test::OpenerTest {};

TEST_F(PqueueTest, KeepsAscendingOrderAndRefusesEqualPriorities) {
  pqueue* q = pqueue_new();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(pqueue_peek(q), nullptr);
  EXPECT_EQ(pqueue_size(q), 0u);
  int data[4] = {0, 1, 2, 3};
  // Priorities whose order differs from that of their low bytes alone.
  const std::uint64_t order[] = {5, 3, 9, 5, 0x0100000000000000};
  std::vector<pitem*> refused;
  for (int i = 0; i < 5; ++i) {
    prio p(order[i]);
    pitem* item = pitem_new(p.b, &data[i % 4]);
    ASSERT_NE(item, nullptr);
    // A refused item still belongs to the caller, which has to free it.
    if (pqueue_insert(q, item) == nullptr) refused.push_back(item);
  }
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]->data, &data[3]);
  pitem_free(refused[0]);
  EXPECT_EQ(pqueue_size(q), 4u);

  prio nine(9);
  ASSERT_NE(pqueue_find(q, nine.b), nullptr);
  EXPECT_EQ(pqueue_find(q, nine.b)->data, &data[2]);
  prio four(4);
  EXPECT_EQ(pqueue_find(q, four.b), nullptr);

  std::vector<unsigned char> last_bytes;
  piterator it = pqueue_iterator(q);
  while (pitem* item = pqueue_next(&it)) last_bytes.push_back(item->priority[7]);
  // The final 0 is the low byte of the largest priority, so the order comes from all eight bytes.
  EXPECT_EQ(last_bytes, (std::vector<unsigned char>{3, 5, 9, 0}));
  EXPECT_EQ(pqueue_next(&it), nullptr);
  EXPECT_EQ(pqueue_next(nullptr), nullptr);

  EXPECT_EQ(pqueue_peek(q)->priority[7], 3);
  std::vector<int> popped;
  while (pitem* item = pqueue_pop(q)) {
    popped.push_back(*static_cast<int*>(item->data));
    pitem_free(item);
  }
  // Priorities 3, 5, 9 and the largest carry data 1, 0, 2 and, since 4 % 4 is 0, 0 again.
  EXPECT_EQ(popped, (std::vector<int>{1, 0, 2, 0}));
  EXPECT_EQ(pqueue_pop(q), nullptr);
  pqueue_free(q);
}

}  // namespace
