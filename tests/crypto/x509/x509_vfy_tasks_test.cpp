// One store verified from several tasks at once: its root and the
// intermediate's CRL come from a hashed directory, read on demand while
// the tasks verify a good and a revoked leaf with CRL checks on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "frame/opener_data.h"
#include "platform/standin.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/vfy_crl_fixtures.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace {

using namespace x509_vfy_crl_test;

// Writes a root and a CRL into a temporary directory under hashed names, attaches that directory
// to a store, and has eight threads verify against the store while it is still empty. Each thread
// makes its own context and untrusted stack for every round; the store, the certificates and an
// atomic count of wrong results are shared. The files must be in place before the first
// verification, and all threads must be joined before the count is read.
std::string hash_name(X509_NAME* name, const char* kind) {
  char text[32];
  std::snprintf(text, sizeof text, "%08lx.%s0", X509_NAME_hash(name), kind);
  return text;
}

// Checks the leaf's revocation only, so the intermediate's CRL is enough and none from the root is
// needed.
constexpr unsigned long crl_check = 0x4;
constexpr int tasks = 8;
constexpr int rounds = 24;

class VfyTasksTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qz_vfy_tasks_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(std::system(("mkdir " + folder_ + "/certs").c_str()), 0);
    standin_set_assign("QZVFYTASKS", folder_.c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }
  std::string folder_;
};

TEST_F(VfyTasksTest, EightTasksVerifyWithOneStoreAndItsDirectory) {
  QZ_REQUIRE_PEER(!fixture_dir().empty(), "certtool and the CRL generator");
  owned<X509> root = cert("root");
  owned<X509_CRL> sub_crl = crl("crl1");
  x509_test::write_bytes(folder_ + "/certs/" + hash_name(X509_get_subject_name(root.get()), ""), file("root.der"));
  // CRLs are looked up by their issuer's name and carry an "r" before the number: a hash of 1a2b
  // gives 00001a2b.r0, where a certificate would be 00001a2b.0.
  x509_test::write_bytes(folder_ + "/certs/" + hash_name(X509_CRL_get_issuer(sub_crl.get()), "r"), file("crl1.der"));
  struct tm tm = {};
  ASSERT_EQ(ASN1_TIME_to_tm(X509_CRL_get0_lastUpdate(sub_crl.get()), &tm), 1);
  // One day after the CRL's own issue time, so it is already in force whenever the fixtures were
  // generated.
  const time_t when = timegm(&tm) + 86400;

  owned<X509_STORE> store(X509_STORE_new());
  X509_LOOKUP* lu = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
  ASSERT_NE(lu, nullptr);
  ASSERT_EQ(X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, "QZVFYTASKS:certs", X509_FILETYPE_ASN1, nullptr), 1);
  // Set on the store, from which each context takes its flags at init.
  X509_STORE_set_flags(store.get(), crl_check);
  owned<X509> sub = cert("sub");
  owned<X509> leaves[2] = {cert("good"), cert("revoked")};

  std::atomic<int> wrong{0};
  const void* base = opener().base();
  std::vector<std::thread> running;
  for (int t = 0; t < tasks; ++t) {
    running.emplace_back([&, t] {
      frame::opener_data_scope scope(base);
      for (int i = 0; i < rounds; ++i) {
        // Neighbouring tasks take different leaves in the same round: task 0 starts with the good
        // one, task 1 with the revoked one. Each task verifies either leaf 12 times.
        const int which = (t + i) % 2;
        STACK_OF(X509)* untrusted = sk_X509_new_null();
        // Balances the sk_X509_pop_free below; without it the shared intermediate would be freed
        // while other tasks use it.
        X509_up_ref(sub.get());
        sk_X509_push(untrusted, sub.get());
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        if (ctx == nullptr || X509_STORE_CTX_init(ctx, store.get(), leaves[which].get(), untrusted) != 1) {
          ++wrong;
        } else {
          X509_STORE_CTX_set_time(ctx, 0, when);
          const int result = X509_verify_cert(ctx);
          const int error = X509_STORE_CTX_get_error(ctx);
          // The good leaf must pass with no error, and the revoked one must fail with exactly 23,
          // so a missing CRL or root also counts as wrong.
          if (which == 0 ? (result != 1 || error != 0) : (result != 0 || error != 23)) ++wrong;
        }
        // The context goes first because it still refers to the untrusted stack.
        X509_STORE_CTX_free(ctx);
        sk_X509_pop_free(untrusted, X509_free);
      }
      // Releases the library's data for this thread while its opener scope is still open.
      TOLVANE_thread_stop();
    });
  }
  for (auto& task : running) task.join();
  EXPECT_EQ(wrong.load(), 0);
  // The root and the CRL were each taken into the store once.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 2);
}

}  // namespace
