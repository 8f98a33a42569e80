// The NIST CAVP short and long message files for all seven digests,
// through the streaming operations and the one-shots.
#include "crypto/sha/sha_fixtures.h"

namespace {

using namespace sha_test;

// Checks each digest of the table against the expected values in its vector files. Every message
// goes through init, update and final, and also through the one-shot where there is one. One
// digest object serves all records, so each run must start from a fresh init.
class ShaVectors : public ::testing::TestWithParam<sha_case> {};

TEST_P(ShaVectors, CavpShortAndLongMessages) {
  const sha_case& c = GetParam();
  auto d = c.make();
  int checked = 0;
  for (const char* kind : {"ShortMsg", "LongMsg"}) {
    for (auto& r : qz_test::nist_records(std::string("cavp/hashes/") + c.name + kind + ".rsp")) {
      auto msg = qz_test::nist_message(r);
      const std::string& want = r.at("MD");
      ASSERT_EQ(qz_test::hex(qz_test::digest_whole(d, msg)), want) << kind << " Len=" << r.at("Len");
      if (c.oneshot != nullptr) {
        // Two hex digits make a byte: 40 digits give the 20 bytes of SHA-1.
        qz_test::bytes md(want.size() / 2);
        // The one-shot must return the caller's buffer, not a shared one.
        ASSERT_EQ(c.oneshot(msg.data(), msg.size(), md.data()), md.data());
        ASSERT_EQ(qz_test::hex(md), want);
      }
      ++checked;
    }
  }
  // Keeps the test from passing when the files yield few or no records.
  EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(All, ShaVectors, ::testing::ValuesIn(sha_cases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest allows no slash in a parameter name, so "SHA2/SHA512_224"
                           // becomes "SHA512_224".
                           return n.substr(n.find('/') + 1);
                         });

}  // namespace
