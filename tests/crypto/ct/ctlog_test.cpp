// The log store and the log list file.
#include <gtest/gtest.h>

#include <string>

#include "ct_fixtures.h"
#include "frame/interface_operations.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/evp.h"

namespace {

using ct_test::bytes;

class CtlogTest : public qz_test::OpenerTest {
 protected:
  // The base class is set up first here and torn down last in TearDown. The error queue is cleared
  // at the end so that errors from the set-up cannot reach a test's checks.
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_CT_FIXTURES();
    const std::string logs = ct_test::read_text(ct_test::fixtures().dir + "logs.cnf");
    rsa_key_ = value_of(logs, "[rsa_log]");
    ec_key_ = value_of(logs, "[ec_log]");
    // Files are read through DOS: the fixture folder is an assign.
    standin_set_assign("QZCT", ct_test::fixtures().dir.c_str());
    store_.reset(CTLOG_STORE_new());
    ASSERT_NE(store_, nullptr);
    ERR_clear_error();
  }
  // The variable is unset here because one test sets it, and it would otherwise steer the default
  // file of the tests that run later.
  void TearDown() override {
    store_.reset();
    standin_set_var("CTLOG_FILE", nullptr);
    OpenerTest::TearDown();
  }

  // The "key" value of a section of the generator's file.
  static std::string value_of(const std::string& text, const std::string& section) {
    // Takes the first "key = " after the section's name; 6 is the length of that text. With "key =
    // AB" at 10 the newline is at 18, so the value starts at 16 and has 18 - 10 - 6 = 2
    // characters.
    const size_t at = text.find("key = ", text.find(section));
    return text.substr(at + 6, text.find('\n', at) - at - 6);
  }

  // Overwrites the same file on each call but loads into the current store, which keeps the logs
  // it already has. Reset store_ first when a test must see the new file alone.
  int load(const std::string& text) {
    ct_test::write_text(ct_test::fixtures().dir + "test_logs.cnf", text);
    return CTLOG_STORE_load_file(store_.get(), "QZCT:test_logs.cnf");
  }

  // An empty description or key leaves its line out, which is how the tests build incomplete
  // sections.
  std::string section(const std::string& name, const std::string& description,
                      const std::string& key) const {
    std::string s = "[" + name + "]\n";
    if (!description.empty()) s += "description = " + description + "\n";
    if (!key.empty()) s += "key = " + key + "\n";
    return s;
  }

  // Looks a log up by the SHA-256 of its DER public key, which is how a v1 log id is defined. The
  // result belongs to store_ and dies with it.
  const CTLOG* by_id_of(const std::string& key_base64) {
    bytes der(key_base64.size());
    const int len =
        EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(key_base64.data()),
                        static_cast<int>(key_base64.size()));
    // Strip the padding the block decoder counts.
    size_t n = static_cast<size_t>(len);
    // EVP_DecodeBlock gives three bytes for every four characters, padding included. For "qrs=" it
    // returns 3 and the one '=' brings n down to 2; hashing the extra zero byte would give another
    // id.
    for (size_t i = key_base64.size(); i > 0 && key_base64[i - 1] == '='; --i) --n;
    unsigned char id[32];
    unsigned int id_len = 0;
    EVP_Digest(der.data(), n, id, &id_len, EVP_sha256(), nullptr);
    return CTLOG_STORE_get0_log_by_id(store_.get(), id, id_len);
  }

  std::string rsa_key_, ec_key_;
  ct_test::store_ptr store_;
};

// The blank name between the commas must be passed over without failing the load.
TEST_F(CtlogTest, LogsLoadInOrderAndAreFoundByTheirKeyHash) {
  ASSERT_EQ(load("enabled_logs = a, , b\n" + section("a", "Log A", rsa_key_) +
                 section("b", "Log B", ec_key_)),
            1);
  const CTLOG* a = by_id_of(rsa_key_);
  const CTLOG* b = by_id_of(ec_key_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(CTLOG_get0_name(a), "Log A");
  EXPECT_STREQ(CTLOG_get0_name(b), "Log B");
  EXPECT_EQ(EVP_PKEY_id(CTLOG_get0_public_key(a)), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_id(CTLOG_get0_public_key(b)), EVP_PKEY_EC);
  const uint8_t* id = nullptr;
  size_t id_len = 0;
  CTLOG_get0_log_id(a, &id, &id_len);
  ASSERT_EQ(id_len, 32u);
  // The id's first 31 bytes are right and still must not match: a lookup needs the full length,
  // and a length of 0 finds nothing.
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), id, 31), nullptr);
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), id, 0), nullptr);
  // Loading again appends; the first of equal ids is found.
  ASSERT_EQ(load("enabled_logs = a\n" + section("a", "Again", rsa_key_)), 1);
  // Compares pointers, not names: the entry from the first load must still be there and win over
  // "Again".
  EXPECT_EQ(by_id_of(rsa_key_), a);
}

TEST_F(CtlogTest, BadEntriesFailTheLoadButKeepTheOthers) {
  struct bad_case {
    const char* what;
    std::string bad_section;
    int reason;
  };
  // The last two rows reach the same reason by different ways: one text is not base64 at all, the
  // other is, but holds no key.
  const bad_case cases[] = {
      {"no description", section("bad", "", ec_key_), CT_R_LOG_CONF_MISSING_DESCRIPTION},
      {"no key", section("bad", "Bad", ""), CT_R_LOG_CONF_MISSING_KEY},
      {"key not base64", section("bad", "Bad", "MFkw*EwYHKoZIzj0CAQYI"), CT_R_LOG_CONF_INVALID_KEY},
      {"key not a public key", section("bad", "Bad", "AAAAAAAA"), CT_R_LOG_CONF_INVALID_KEY},
  };
  for (const bad_case& c : cases) {
    // A fresh store for each case, as a "Good" log left from the case before would satisfy the
    // lookup below even if this load had dropped it.
    store_.reset(CTLOG_STORE_new());
    ERR_clear_error();
    // The bad log is listed first, so finding the good one proves that the loader went on after
    // the fault.
    EXPECT_EQ(load("enabled_logs = bad,good\n" + c.bad_section + section("good", "Good", ec_key_)),
              0)
        << c.what;
    EXPECT_NE(by_id_of(ec_key_), nullptr) << c.what;
    bool found = false;
    unsigned long e, last = 0;
    // ERR_get_error hands out the oldest error first, so last ends as the newest. The specific
    // reason may be anywhere in the queue, but the general CT_R_LOG_CONF_INVALID must close it.
    while ((e = ERR_get_error()) != 0) {
      found = found || ERR_GET_REASON(e) == c.reason;
      last = e;
    }
    EXPECT_TRUE(found) << c.what;
    EXPECT_EQ(ERR_GET_REASON(last), CT_R_LOG_CONF_INVALID) << c.what;
  }
}

TEST_F(CtlogTest, FilesWithoutALogListFail) {
  // The section itself is complete; what is missing is the enabled_logs line that would name it.
  EXPECT_EQ(load("[a]\ndescription = A\nkey = " + ec_key_ + "\n"), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_LOG_CONF_INVALID);
  // Both failures give the same reason, so without this the second check could pass on the first
  // one's error.
  ERR_clear_error();
  EXPECT_EQ(CTLOG_STORE_load_file(store_.get(), "QZCT:absent.cnf"), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_LOG_CONF_INVALID);
}

TEST_F(CtlogTest, DefaultFileFromTheAssignOrTheVariable) {
  const std::string folder = ct_test::fixtures().dir + "quorza";
  ASSERT_EQ(ct_test::run_quiet("mkdir -p " + folder), 0);
  ct_test::write_text(folder + "/ct_log_list.cnf",
                      "enabled_logs = a\n" + section("a", "From the assign", ec_key_));
  // CTLOG_FILE is not set at this point, so the default load has to find ct_log_list.cnf through
  // this assign.
  standin_set_assign("Quorza", folder.c_str());
  ASSERT_EQ(CTLOG_STORE_load_default_file(store_.get()), 1);
  ASSERT_NE(by_id_of(ec_key_), nullptr);
  EXPECT_STREQ(CTLOG_get0_name(by_id_of(ec_key_)), "From the assign");

  // A task reads the variable once it has its context.
  const TagItem none[] = {{TAG_DONE, 0}};
  ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
  // A guard object, because a failing ASSERT returns from the test early and the context must be
  // cleaned up then too.
  struct context_cleanup {
    qz_test::opener_copy& o;
    ~context_cleanup() { task_context_cleanup_taglist(o.interface(), nullptr); }
  } cleanup{opener()};
  // Called for the file it writes. What it loads goes into the old store, which the next line
  // throws away.
  ASSERT_EQ(load("enabled_logs = a\n" + section("a", "From the variable", ec_key_)), 1);
  // The same key is used in both files and the first of equal ids is found, so the old store would
  // still answer "From the assign".
  store_.reset(CTLOG_STORE_new());
  // The assign is still in place, so the name found below also shows that the variable takes
  // precedence over it.
  standin_set_var("CTLOG_FILE", "QZCT:test_logs.cnf");
  ASSERT_EQ(CTLOG_STORE_load_default_file(store_.get()), 1);
  ASSERT_NE(by_id_of(ec_key_), nullptr);
  EXPECT_STREQ(CTLOG_get0_name(by_id_of(ec_key_)), "From the variable");
}

}  // namespace
