// The 68k vector: its entries, their trap records and the slots the
// entries reach.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <set>
#include <string_view>

#include "m68k/manager_stubs.h"
#include "m68k/trap_record.h"
#include "probe_library.h"

namespace {

using namespace m68k;

// The reserved entries, as the 68k callers' own list gives them.
constexpr std::string_view reserved_entries =
    "8-16, 27, 45-46, 53-54, 60-61, 165-166, 186-187, 189-190, 210-213, 215-218, 223-225, 227, 244-245, "
    "256-259, 262-274, 282, 289, 341, 355, 367, 433, 446, 453-460, 467-469, 475, 488, 504, 519-525, 527-529, "
    "531-533, 540-561, 563-566, 568-573, 577-578, 580-592, 594-617, 681-683, 685-687, 689-694, 736-737, 750, "
    "752-753, 818-821, 826, 863-864, 870-924, 956, 960, 995, 1127-1129, 1177-1180, 1182, 1186, 1341-1342, "
    "1351-1353, 1385, 1422, 1433-1434, 1483-1491, 1515, 1535, 1540, 1543, 1546, 1548-1549, 1574-1578, 1604, "
    "1636-1637, 1779, 1811-1812, 1892, 2001-2002, 2048, 2253, 2255, 2285, 2289, 2307-2343, 2353, 2382, 2462, "
    "2471-2474, 2491, 2497-2501, 2507-2508, 2522, 2557, 2559, 2636, 2644-2645, 2693-2695, 2711, 2713, 2718, "
    "2720-2722, 2724, 2735-2736, 2738-2792, 2817, 2821, 2823-2824, 2840, 2842, 2854-2855, 2858, 2860, "
    "2862-2863, 2869-2871, 2873-2875, 2877-2878, 2885, 2889, 2891, 2896, 2904, 2906-2908, 2912, 2916, 2918, "
    "2920, 2923, 2925, 2929-2930, 2932, 2936, 2939, 2942-2947, 2949, 2953, 2955, 2957-2960, 2962, 2966, 2968, "
    "2970, 2972-2974, 2976, 2978-2981, 2984, 2986, 2988-2989, 2993-2994, 3039, 3081, 3143, 3201, 3207, "
    "3214-3215, 3225-3226, 3239, 3241-3278, 3292, 3297, 3304-3305, 3311-3312, 3317, 3322, 3326, 3328, 3341, "
    "3355-3356, 3359, 3362, 3364-3365, 3368, 3381-3382, 3385, 3387, 3389-3390, 3421, 3435, 3446, 3448, 3454, "
    "3463, 3470, 3484, 3490, 3500, 3504, 3558, 3563, 3565, 3595, 3620, 3648, 3658, 3661, 3706, 3719, 3727, "
    "3733, 3782, 3804, 3817-3818, 3903, 3907, 3917, 3920, 3926, 3953-3961, 4009, 4014-4016, 4019, 4071, 4073, "
    "4078, 4155, 4365, 4459, 4767-4771, 4911, 5007, 5009, 5012, 5014-5015, 5018, 5364-5365";

// Expands the text list into single numbers. Each turn reads one item from the front of rest and
// then cuts it off: "8-16" gives 8 to 16, and "27" gives only 27.
std::set<unsigned> reserved_set() {
  std::set<unsigned> out;
  std::string_view rest = reserved_entries;
  while (!rest.empty()) {
    unsigned first = 0;
    unsigned last = 0;
    auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), first);
    last = first;
    // last already equals first, so an item without a dash is a range of one. The bounds test
    // comes first because p may be at the end of the text.
    if (p != rest.data() + rest.size() && *p == '-') std::from_chars(p + 1, rest.data() + rest.size(), last);
    for (unsigned n = first; n <= last; ++n) out.insert(n);
    // The separator is a comma and a space, also where one string literal joins the next; an item
    // after a bare comma would be lost. The last item has no separator, and the empty rest ends
    // the loop.
    std::size_t comma = rest.find(", ");
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
  }
  return out;
}

// The main slot of an entry from 5 on.
unsigned slot_of_entry(unsigned entry) {
  // The distance between entry and slot changes wherever the entries pass over a slot. Entries 6
  // and 7 give slots 1 and 3, leaving out 2; 349 and 350 give 346 and 348; 677 and 678 give 676
  // and 678; 3903 and 3904 give 3903 and 3905; 5136 and 5137 give 5137 and 5139. Reserved entries
  // get a number here too, so callers must leave them out first.
  if (entry <= 6) return entry - 5;
  if (entry == 7) return 3;
  if (entry <= 349) return entry - 3;
  if (entry == 350) return 348;
  if (entry <= 677) return entry - 1;
  if (entry <= 3903) return entry;
  if (entry <= 5136) return entry + 1;
  return entry + 2;
}

// Entries count from 1 and the table from 0. The entry must be from 1 to m68k_entry_count, as
// nothing is checked here.
const M68kTrapRecord* record_of(unsigned entry) { return m68k_vector_table[entry - 1]; }

// The two ASSERT lines stop the test before memcmp reads through a null pointer or the end marker;
// an end marker found early would also mean a shortened vector.
TEST(M68kVectorTable, HoldsItsEntriesThenTheEnd) {
  for (unsigned entry = 1; entry <= m68k_entry_count; ++entry) {
    SCOPED_TRACE(entry);
    const M68kTrapRecord* record = record_of(entry);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(reinterpret_cast<const void*>(record), VECTOR_END);
    const std::uint8_t expected[6] = {0x4E, 0xF8, 0x00, 0x00, 0x00, 0x04};
    EXPECT_EQ(std::memcmp(record, expected, sizeof expected), 0);
    EXPECT_NE(record->function, nullptr);
  }
  EXPECT_EQ(reinterpret_cast<const void*>(m68k_vector_table[m68k_entry_count]), VECTOR_END);
}

// Identity is what counts here: reserved entries must share one record, and every other main entry
// must have a stub function of its own. Collecting pointers in sets shows this, since a stub used
// twice is counted once and makes the total too small.
TEST(M68kVectorTable, ManagerEntriesThenOneStubPerSlotAndOneSharedReservedRecord) {
  EXPECT_EQ(record_of(1)->function, &m68k_open_stub);
  EXPECT_EQ(record_of(2)->function, &m68k_close_stub);
  EXPECT_EQ(record_of(3)->function, &m68k_expunge_stub);
  EXPECT_EQ(record_of(4)->function, &m68k_reserved_stub);
  const std::set<unsigned> reserved = reserved_set();
  // Checks the parsed list itself, so that a slip in the text or its parsing shows here and not as
  // a puzzling mismatch further down.
  ASSERT_EQ(reserved.size(), 626u);

  const M68kTrapRecord* shared = record_of(*reserved.begin());
  EXPECT_EQ(shared->function, &m68k_null_stub);
  std::set<const M68kTrapRecord*> records;
  std::set<m68k_stub> main_stubs;
  for (unsigned entry = 1; entry <= m68k_entry_count; ++entry) {
    SCOPED_TRACE(entry);
    const M68kTrapRecord* record = record_of(entry);
    records.insert(record);
    // Holds in both directions: a reserved entry must use the shared record, and no other entry
    // may.
    EXPECT_EQ(record == shared, reserved.count(entry) == 1);
    if (entry > 4 && record != shared) main_stubs.insert(record->function);
  }
  EXPECT_EQ(main_stubs.size(), 4747u);
  // The main records, the four manager records and the one shared by the reserved entries.
  EXPECT_EQ(records.size(), 4747u + 4 + 1);
  for (m68k_stub named : {&m68k_open_stub, &m68k_close_stub, &m68k_expunge_stub, &m68k_reserved_stub,
                          &m68k_null_stub}) {
    EXPECT_EQ(main_stubs.count(named), 0u);
  }
}

// The skip happens in SetUp, so on other targets no test body runs and no probe library is made.
class M68kEntryStubs : public testing::Test {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) {
      GTEST_SKIP() << "a6 holds a 32-bit base";
    }
  }
};

// Calls each stub through its trap record and reads which slot marker ran, so a stub bound to a
// neighbouring slot is caught. Entry 4349, for example, must reach slot 4350.
TEST_F(M68kEntryStubs, EveryEntryReachesItsSlotOfTheCallersCopy) {
  qz_test::probe_library library;
  ASSERT_NE(library.base(), nullptr);
  const std::set<unsigned> reserved = reserved_set();
  for (unsigned entry = 5; entry <= m68k_entry_count; ++entry) {
    if (reserved.count(entry) != 0) continue;
    SCOPED_TRACE(entry);
    M68kRegisterFrame frame = library.frame();
    // Reset for each entry; otherwise a stub that called nothing would be judged by the slot left
    // from the entry before.
    qz_test::probe_slot = -1;
    record_of(entry)->function(&frame);
    EXPECT_EQ(qz_test::probe_slot, static_cast<int>(slot_of_entry(entry)));
  }
}

TEST_F(M68kEntryStubs, ReservedExpungeAndEntryFourReturnZeroAndCallNothing) {
  qz_test::probe_library library;
  for (unsigned entry : {3u, 4u, 8u, 16u, 3903u, 5365u}) {
    SCOPED_TRACE(entry);
    M68kRegisterFrame frame = library.frame();
    // A value other than zero in d0 shows that the 0 returned comes from the stub and is not d0
    // handed back.
    frame.d[0] = 0x12345678;
    const M68kRegisterFrame before = frame;
    qz_test::probe_slot = -1;
    EXPECT_EQ(record_of(entry)->function(&frame), 0u);
    EXPECT_EQ(qz_test::probe_slot, -1);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
  }
}

// The starting values, all ones in d0 and 99 in open_version, differ from 0, so the version seen
// can be neither the caller's d0 nor a leftover. The results 0x4000 and 0x5000 are those of
// open_probe and close_probe.
TEST_F(M68kEntryStubs, OpenPassesVersionZeroAndCloseHandsBackItsResult) {
  qz_test::probe_library library;
  M68kRegisterFrame frame = library.frame();
  frame.d[0] = 0xFFFFFFFF;
  qz_test::open_version = 99;
  EXPECT_EQ(record_of(1)->function(&frame), 0x4000u);
  EXPECT_EQ(qz_test::open_version, 0u);
  qz_test::close_calls = 0;
  EXPECT_EQ(record_of(2)->function(&frame), 0x5000u);
  EXPECT_EQ(qz_test::close_calls, 1);
}

}  // namespace
