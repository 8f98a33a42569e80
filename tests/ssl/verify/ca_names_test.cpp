// The CA-name lists of contexts and connections, their copies, and the
// names read from certificate files and directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "ssl/s3_local.h"
#include "support/raised_error.h"
#include "tests/ssl/verify/verify_fixture.h"

namespace {

using namespace ssl_verify_test;

// A names_ptr owns the stack and the names in it. A list handed to a set0 or set_client_CA_list
// setter has to be released first, since the setter takes it over and it would otherwise be freed
// twice.
struct names_free {
  void operator()(STACK_OF(X509_NAME) * sk) const { sk_X509_NAME_pop_free(sk, X509_NAME_free); }
};
using names_ptr = std::unique_ptr<STACK_OF(X509_NAME), names_free>;

// Common names in stack order, duplicates included, so comparing the result also checks order and
// count. The zeroed buffer makes a name without a common name come out as an empty string.
std::vector<std::string> cns_of(const STACK_OF(X509_NAME) * sk) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_X509_NAME_num(sk); ++i) {
    char text[128] = {};
    X509_NAME_get_text_by_NID(sk_X509_NAME_value(sk, i), NID_commonName, text, sizeof text);
    out.push_back(text);
  }
  return out;
}

// The subject belongs to its certificate, and x is freed at the end of each round, so the list
// gets a duplicate of the name instead of the pointer.
names_ptr names_of(std::initializer_list<const char*> certs) {
  names_ptr sk(sk_X509_NAME_new_null());
  for (const char* c : certs) {
    owned<X509> x = x509_vfy_test::load(c);
    sk_X509_NAME_push(sk.get(), X509_NAME_dup(X509_get_subject_name(x.get())));
  }
  return sk;
}

using CaListTest = VerifyTest;

TEST_F(CaListTest, ConnectionListsOverrideTheContextsAndSettersTakeOver) {
  REQUIRE_PKI();
  // Pointers are compared, not contents: with no list of its own the connection reports the very
  // list of its context.
  EXPECT_EQ(SSL_get0_CA_list(s_.get()), SSL_CTX_get0_CA_list(ctx_.get()));
  names_ptr ctx_names = names_of({"rsa-root"});
  STACK_OF(X509_NAME)* taken = ctx_names.release();
  SSL_CTX_set0_CA_list(ctx_.get(), taken);
  EXPECT_EQ(SSL_CTX_get0_CA_list(ctx_.get()), taken);
  EXPECT_EQ(SSL_get0_CA_list(s_.get()), taken);
  STACK_OF(X509_NAME)* own = names_of({"p256-root"}).release();
  SSL_set0_CA_list(s_.get(), own);
  EXPECT_EQ(SSL_get0_CA_list(s_.get()), own);
  // Setting null drops the connection's own list, after which the context's pointer shows through
  // again.
  SSL_set0_CA_list(s_.get(), nullptr);
  EXPECT_EQ(SSL_get0_CA_list(s_.get()), taken);

  // The client CA names: a server's own or its context's.
  STACK_OF(X509_NAME)* client_cas = names_of({"p256-inter"}).release();
  SSL_CTX_set_client_CA_list(ctx_.get(), client_cas);
  EXPECT_EQ(SSL_CTX_get_client_CA_list(ctx_.get()), client_cas);
  // The server flag decides where SSL_get_client_ca_names looks: a server reports configured
  // names, a client those its peer sent.
  s_->server = 1;
  EXPECT_EQ(SSL_get_client_ca_names(s_.get()), client_cas);
  STACK_OF(X509_NAME)* own_client_cas = names_of({"rsa-inter"}).release();
  SSL_set_client_CA_list(s_.get(), own_client_cas);
  EXPECT_EQ(SSL_get_client_ca_names(s_.get()), own_client_cas);
}

TEST_F(CaListTest, AClientGetsTheNamesThePeerSent) {
  REQUIRE_PKI();
  // A configured list on a client is there to be ignored: the names returned below must be the
  // peer's, not this one.
  SSL_set_client_CA_list(s_.get(), names_of({"rsa-root"}).release());
  s_->server = 0;
  ASSERT_NE(s_->s3, nullptr);
  STACK_OF(X509_NAME)* peer = names_of({"p256-root"}).release();
  // The handshake state owns its peer list, so the old one is freed before the pointer is
  // overwritten and the new one is released to the state.
  sk_X509_NAME_pop_free(s_->s3->tmp.peer_ca_names, X509_NAME_free);
  s_->s3->tmp.peer_ca_names = peer;
  EXPECT_EQ(SSL_get_client_ca_names(s_.get()), peer);
  EXPECT_EQ(SSL_get0_peer_CA_list(s_.get()), peer);

  SSL3_STATE* state = s_->s3;
  // With no handshake state there are no peer names, and both getters must give null. The state is
  // kept aside and put back at the end; the checks in between are EXPECT, not ASSERT, so a failure
  // cannot skip that step.
  s_->s3 = nullptr;
  EXPECT_EQ(SSL_get_client_ca_names(s_.get()), nullptr);
  EXPECT_EQ(SSL_get0_peer_CA_list(s_.get()), nullptr);
  s_->s3 = state;
}

TEST_F(CaListTest, AddingAppendsACopyOfTheSubjectEveryTime) {
  REQUIRE_PKI();
  owned<X509> root = x509_vfy_test::load("p256-root");
  owned<X509> inter = x509_vfy_test::load("p256-inter");
  // Starting from no list at all shows that a refused null certificate does not leave an empty
  // list behind.
  SSL_CTX_set0_CA_list(ctx_.get(), nullptr);
  EXPECT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), nullptr), 0);
  EXPECT_EQ(SSL_CTX_get0_CA_list(ctx_.get()), nullptr);
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), root.get()), 1);
  // Adding does not look for duplicates: the same root added twice gives two entries, unlike the
  // file loaders tested below.
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), root.get()), 1);
  EXPECT_EQ(cns_of(SSL_CTX_get0_CA_list(ctx_.get())),
            (std::vector<std::string>{"Root p256", "Root p256"}));
  EXPECT_NE(sk_X509_NAME_value(SSL_CTX_get0_CA_list(ctx_.get()), 0),
            X509_get_subject_name(root.get()));

  // The first add on a connection starts a list of its own. It holds only the intermediate, so the
  // context's two roots were not copied into it.
  ASSERT_EQ(SSL_add1_to_CA_list(s_.get(), inter.get()), 1);
  EXPECT_EQ(cns_of(SSL_get0_CA_list(s_.get())), (std::vector<std::string>{"Inter p256"}));
  // The client CA names are kept apart from the CA list: the context already has two entries
  // there, yet its client list ends up with this single one.
  ASSERT_EQ(SSL_CTX_add_client_CA(ctx_.get(), root.get()), 1);
  ASSERT_EQ(SSL_add_client_CA(s_.get(), inter.get()), 1);
  EXPECT_EQ(SSL_add_client_CA(s_.get(), nullptr), 0);
  EXPECT_EQ(cns_of(SSL_CTX_get_client_CA_list(ctx_.get())),
            (std::vector<std::string>{"Root p256"}));
  s_->server = 1;
  EXPECT_EQ(cns_of(SSL_get_client_ca_names(s_.get())), (std::vector<std::string>{"Inter p256"}));
}

TEST_F(CaListTest, ADuplicateHoldsCopiesOfEveryName) {
  REQUIRE_PKI();
  // The repeated root checks that duplicating keeps repeated names: three in, three out. Each copy
  // must compare equal while being a different object.
  names_ptr names = names_of({"rsa-root", "p256-inter", "rsa-root"});
  names_ptr copy(SSL_dup_CA_list(names.get()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(sk_X509_NAME_num(copy.get()), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(sk_X509_NAME_value(copy.get(), i), sk_X509_NAME_value(names.get(), i));
    EXPECT_EQ(X509_NAME_cmp(sk_X509_NAME_value(copy.get(), i), sk_X509_NAME_value(names.get(), i)),
              0);
  }
  // Duplicating null gives an empty list, not null, so a null result can be told apart as a
  // failure.
  names_ptr of_none(SSL_dup_CA_list(nullptr));
  ASSERT_NE(of_none, nullptr);
  EXPECT_EQ(sk_X509_NAME_num(of_none.get()), 0);
}

// Certificate files in a folder of their own, reached through an assign.
class CaFileTest : public VerifyTest {
 protected:
  void SetUp() override {
    VerifyTest::SetUp();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/qz_ca_names_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // From here on the library reaches the folder by this assign, for example QZCANAMES:cas.pem,
    // while the test itself writes through the plain path in folder_.
    standin_set_assign("QZCANAMES", folder_.c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    VerifyTest::TearDown();
  }

  // The PEM text is returned unchanged, so that several certificates can be joined into one file
  // by concatenation.
  static std::string pem(const char* name) {
    const x509_vfy_test::bytes b =
        x509_vfy_test::read_file(x509_vfy_test::pki_dir() + name + ".pem");
    return std::string(b.begin(), b.end());
  }
  // A file of these texts; its name as the library sees it.
  std::string file(const std::string& name, const std::string& text) {
    x509_vfy_test::bytes b(text.begin(), text.end());
    write_file(folder_ + "/" + name, b);
    return "QZCANAMES:" + name;
  }
  // The ASSERT macros return without a value, so they can only be used in a function returning
  // void.
  static void write_file(const std::string& path, const x509_vfy_test::bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is written for it; the file still
    // exists with length zero.
    if (!b.empty()) ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
  }

  // Blocks a PEM reader stops at, each within otherwise good certificates.
  static std::vector<std::pair<const char*, std::string>> damaged_blocks() {
    std::string bad_base64 = pem("p256-inter");
    // Searching for the dashes with their newline finds the end of the BEGIN line. When that line
    // opens the file the match is at 22, and adding 6 gives 28, the first base64 character.
    const std::size_t body = bad_base64.find("-----\n") + 6;
    // An exclamation mark is outside the base64 alphabet, so the block keeps its frame lines but
    // cannot be decoded.
    bad_base64[body + 10] = '!';
    return {
        {"bad base64", bad_base64},
        {"not a certificate", "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----\n"},
        {"no end line", "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n"},
    };
  }

  std::string folder_;
};

TEST_F(CaFileTest, TheClientCaFileGivesEachSubjectOnceInFileOrder) {
  REQUIRE_PKI();
  // Five certificates give three names: the second rsa-root is a repeat, and selfsigned-twin has
  // the same subject as selfsigned. Text before the first block is skipped.
  const std::string f =
      file("cas.pem", "leading words\n" + pem("rsa-root") + pem("p256-inter") + pem("rsa-root") +
                          pem("selfsigned") + pem("selfsigned-twin"));
  // An unrelated error is queued beforehand, so the empty queue at the end shows that success
  // clears older entries as well as the loader's own.
  ERR_put_error(ERR_LIB_SSL, 0, 1, "earlier", 1);
  names_ptr names(SSL_load_client_CA_file(f.c_str()));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(cns_of(names.get()),
            (std::vector<std::string>{"Root rsa", "Inter p256", "Self signed"}));
  EXPECT_EQ(ERR_peek_error(), 0u);  // the reader's end of file went with the rest
}

TEST_F(CaFileTest, TheClientCaFileFailsWithoutCertificatesOrOnADamagedOne) {
  REQUIRE_PKI();
  // Unlike SSL_add_file_cert_subjects_to_stack, which succeeds on an empty file, this loader
  // treats finding no certificate as failure.
  EXPECT_EQ(SSL_load_client_CA_file(file("empty.pem", "").c_str()), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_NO_START_LINE);
  EXPECT_EQ(SSL_load_client_CA_file(file("words.pem", "no block here\n").c_str()), nullptr);
  ERR_clear_error();
  EXPECT_EQ(SSL_load_client_CA_file("QZCANAMES:missing.pem"), nullptr);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_BIO);
  // A damaged block ends nothing early: the whole file fails.
  for (const auto& [what, block] : damaged_blocks()) {
    // Clearing in each round ensures that the error seen afterwards comes from this block and not
    // from the one before.
    ERR_clear_error();
    const std::string f = file("damaged.pem", pem("rsa-root") + block + pem("p256-root"));
    EXPECT_EQ(SSL_load_client_CA_file(f.c_str()), nullptr) << what;
    EXPECT_NE(ERR_peek_error(), 0u) << what;
  }
}

TEST_F(CaFileTest, AddingFromAFileSkipsNamesTheListHasAndKeepsItsCompareFunction) {
  REQUIRE_PKI();
  names_ptr names = names_of({"p256-root"});
  // This function calls every pair equal. If the library used it to look for duplicates, Root rsa
  // would seem to be present already and would never be added.
  const auto own_cmp = [](const X509_NAME* const*, const X509_NAME* const*) { return 0; };
  sk_X509_NAME_set_cmp_func(names.get(), +own_cmp);
  const std::string f = file("cas.pem", pem("rsa-root") + pem("p256-root") + pem("rsa-root"));
  ERR_put_error(ERR_LIB_SSL, 0, 1, "earlier", 1);
  ASSERT_EQ(SSL_add_file_cert_subjects_to_stack(names.get(), f.c_str()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  std::vector<std::string> got = cns_of(names.get());
  // Only the set of names is checked, so the result is sorted first and the test does not depend
  // on their order in the stack.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Root p256", "Root rsa"}));
  // Setting a compare function returns the previous one, which is how the test sees that the
  // caller's function is back in place.
  EXPECT_EQ(sk_X509_NAME_set_cmp_func(names.get(), nullptr), +own_cmp);

  // A file without certificates adds nothing and succeeds.
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(names.get(), file("empty.pem", "").c_str()), 1);
  EXPECT_EQ(sk_X509_NAME_num(names.get()), 2);
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(names.get(), "QZCANAMES:missing.pem"), 0);
}

TEST_F(CaFileTest, ADamagedFileAddsNothing) {
  REQUIRE_PKI();
  for (const auto& [what, block] : damaged_blocks()) {
    names_ptr names = names_of({"p256-root"});
    // New names before and after the damage.
    const std::string f =
        file("damaged.pem", pem("rsa-root") + pem("p256-root") + block + pem("ed25519-root"));
    EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(names.get(), f.c_str()), 0) << what;
    EXPECT_EQ(cns_of(names.get()), (std::vector<std::string>{"Root p256"})) << what;
    EXPECT_NE(ERR_peek_error(), 0u) << what;
    ERR_clear_error();
  }
}

TEST_F(CaFileTest, DirectoriesCannotBeListedHere) {
  names_ptr names(sk_X509_NAME_new_null());
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names.get(), "QZCANAMES:"), 0);
  const char* data = nullptr;
  int flags = 0;
  // This takes the oldest entry off the queue, the system error with the failed call as its text.
  // The SSL error raised after it is then read as the last one.
  const unsigned long sys = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_LIB(sys), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_FUNC(sys), SYS_F_OPENDIR);
  EXPECT_EQ(ERR_GET_REASON(sys), 22);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "TOLVANE_DIR_read(&ctx, 'QZCANAMES:')");
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK,
                                   ERR_R_SYS_LIB, "ssl/ssl_ca_names_dir"}));
  EXPECT_EQ(sk_X509_NAME_num(names.get()), 0);
}

}  // namespace
