// The directory form of the CA-name loader over a directory reader that
// can list: every entry's certificates, the path length limit, and a
// reader that fails part way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "support/raised_error.h"
#include "tests/ssl/ca_dir/dir_reader_standin.h"
#include "tests/ssl/verify/verify_fixture.h"

namespace {

using namespace ssl_verify_test;

// The source name that errors raised by the loader are expected to carry.
constexpr const char* dir_path = "ssl/ssl_ca_names_dir";

class CaDirTest : public VerifyTest {
 protected:
  void SetUp() override {
    VerifyTest::SetUp();
    char pattern[] = "/tmp/qz_ca_dir_XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern must be a writable array and
    // not a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // With this assign, "QZCADIR:certs" in the tests leads to the certs folder made below.
    standin_set_assign("QZCADIR", folder_.c_str());
    ASSERT_EQ(::mkdir((folder_ + "/certs").c_str(), 0755), 0);
    // The listing is shared by all tests, so old entries, a planned failure and the count of ends
    // are cleared here.
    ca_dir_test::current_listing() = {};
    names_ = sk_X509_NAME_new_null();
  }
  void TearDown() override {
    // Frees the names along with the stack, which owns them.
    sk_X509_NAME_pop_free(names_, X509_NAME_free);
    std::system(("rm -rf " + folder_).c_str());
    VerifyTest::TearDown();
  }

  void write(const std::string& name, const std::string& text) const {
    std::FILE* f = std::fopen((folder_ + "/certs/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static std::string pem(const char* name) {
    const x509_vfy_test::bytes b =
        x509_vfy_test::read_file(x509_vfy_test::pki_dir() + name + ".pem");
    return std::string(b.begin(), b.end());
  }
  // Gives the common names in stack order; each is cut to 127 characters by the buffer.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < sk_X509_NAME_num(names_); ++i) {
      char text[128] = {};
      X509_NAME_get_text_by_NID(sk_X509_NAME_value(names_, i), NID_commonName, text, sizeof text);
      out.push_back(text);
    }
    return out;
  }

  std::string folder_;
  STACK_OF(X509_NAME) * names_ = nullptr;
};

TEST_F(CaDirTest, EveryEntryAddsItsSubjectsOnce) {
  REQUIRE_PKI();
  // The two files hold four certificates, but the p256 root is in both, so three names are
  // expected.
  write("a.pem", pem("rsa-root") + pem("p256-root"));
  write("b.pem", pem("p256-root") + pem("ed25519-root"));
  // The reader lists what is set here and not what is in the folder, so entries and written files
  // must be kept in step.
  ca_dir_test::current_listing().entries = {"a.pem", "b.pem"};
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names_, "QZCADIR:certs"), 1);
  std::vector<std::string> got = names();
  // Sorted so that the test does not depend on the order in which names are added.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Root ed25519", "Root p256", "Root rsa"}));
  // The reader must be ended exactly once; the next test checks the same for a refused path.
  EXPECT_EQ(ca_dir_test::current_listing().ends, 1);
}

TEST_F(CaDirTest, APathAbove1024BytesIsRefused) {
  ca_dir_test::current_listing().entries = {"abc"};
  // 1020 + "/" + 3 + the terminator: 1025.
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names_, std::string(1020, 'd').c_str()), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK,
                                   SSL_R_PATH_TOO_LONG, dir_path}));
  EXPECT_EQ(ca_dir_test::current_listing().ends, 1);

  // One byte less fits: the file itself is then missing.
  ERR_clear_error();
  // Now 1019 + 1 + 3 + 1 = 1024 bytes. The call still fails, as no such file exists, so only the
  // reason tells the two cases apart.
  ca_dir_test::current_listing() = {{"abc"}};
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names_, std::string(1019, 'd').c_str()), 0);
  EXPECT_NE(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_PATH_TOO_LONG);
}

TEST_F(CaDirTest, AFailingReaderOrFileFailsTheDirectory) {
  REQUIRE_PKI();
  write("a.pem", pem("rsa-root"));
  // A sound certificate comes before the broken one, to show what becomes of names read before a
  // file fails.
  write("bad.pem",
        pem("p256-root") + "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----\n");
  // The reader gives a.pem and then fails with system error 5.
  ca_dir_test::current_listing() = {{"a.pem"}, 5};
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names_, "QZCADIR:certs"), 0);
  // The oldest error in the queue is the system's, with the reader's code as its reason; the
  // loader's own error comes on top as the last one.
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), 5);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK,
                                   ERR_R_SYS_LIB, dir_path}));
  EXPECT_EQ(names(), (std::vector<std::string>{"Root rsa"}));  // what earlier files gave stays

  ERR_clear_error();
  ca_dir_test::current_listing() = {{"bad.pem", "a.pem"}};
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names_, "QZCADIR:certs"), 0);
  // "Root rsa" is left from the first call. "Root p256", which stands before the broken
  // certificate in bad.pem, is not kept.
  EXPECT_EQ(names(), (std::vector<std::string>{"Root rsa"}));
}

}  // namespace
