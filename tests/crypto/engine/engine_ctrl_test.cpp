// Control commands through the dynamic engine's table, the "engines"
// configuration module, and the software engine's records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rc4.h"

namespace {

// Sends control commands to engines by number and by name, configures engines from text, and
// compares the software engine's RC4 records with RC4 itself. The fixture loads the built-in
// engines for each test and clears the error queue before the base fixture is torn down. Many
// checks pair a return value with reasons(), which empties the queue, so errors must be read
// before the next call that could add to them. References from ENGINE_by_id and ENGINE_new go back
// through ENGINE_free, those from ENGINE_init and ENGINE_get_digest_engine through ENGINE_finish.
class EngineCtrlTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ERR_load_ENGINE_strings();
    ENGINE_load_builtin_engines();
  }
  void TearDown() override {
    ERR_clear_error();
    OpenerTest::TearDown();
  }
};

// Takes the errors out oldest first and keeps only their reason codes. A second call straight
// afterwards returns an empty list.
std::vector<int> reasons() {
  std::vector<int> out;
  while (unsigned long code = ERR_get_error()) out.push_back(ERR_GET_REASON(code));
  return out;
}

TEST_F(EngineCtrlTest, GenericQueriesAnswerFromTheCommandTable) {
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_HAS_CTRL_FUNCTION, 0, nullptr, nullptr), 1);
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), 200);
  // 206 is the last command in the table, and 0 marks the end of the walk.
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_NEXT_CMD_TYPE, 206, nullptr, nullptr), 0);
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char*>("LOAD"), nullptr), 206);
  // The length leaves out the terminating zero: SO_PATH counts 7, and the buffer below needs 8.
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_NAME_LEN_FROM_CMD, 200, nullptr, nullptr), 7);
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_CMD_FLAGS, 206, nullptr, nullptr), ENGINE_CMD_FLAG_NO_INPUT);
  char name[8];
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_NAME_FROM_CMD, 200, name, nullptr), 7);
  EXPECT_STREQ(name, "SO_PATH");
  const int desc_len = ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_DESC_LEN_FROM_CMD, 206, nullptr, nullptr);
  std::vector<char> desc(static_cast<size_t>(desc_len) + 1);
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_DESC_FROM_CMD, 206, desc.data(), nullptr), desc_len);
  EXPECT_STREQ(desc.data(), "Load up the ENGINE specified by other settings");
  // 199 is not in the table. The query wants an existing command to continue from, so it fails
  // instead of moving on to 200.
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_NEXT_CMD_TYPE, 199, nullptr, nullptr), -1);
  EXPECT_EQ(reasons(), std::vector<int>{ENGINE_R_INVALID_CMD_NUMBER});
  EXPECT_EQ(ENGINE_ctrl(dynamic, ENGINE_CTRL_GET_NAME_FROM_CMD, 200, nullptr, nullptr), -1);
  EXPECT_EQ(reasons(), std::vector<int>{ERR_R_PASSED_NULL_PARAMETER});
  ENGINE_free(dynamic);

  ENGINE* plain = ENGINE_new();
  // Asking whether a control function exists is a valid question for an engine without one, so the
  // answer 0 queues no error. The two calls after it do queue one each, although they return
  // different values.
  EXPECT_EQ(ENGINE_ctrl(plain, ENGINE_CTRL_HAS_CTRL_FUNCTION, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0ul);
  EXPECT_EQ(ENGINE_ctrl(plain, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), -1);
  EXPECT_EQ(ENGINE_ctrl(plain, 300, 0, nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{ENGINE_R_NO_CONTROL_FUNCTION, ENGINE_R_NO_CONTROL_FUNCTION}));
  ENGINE_free(plain);
}

TEST_F(EngineCtrlTest, CommandsByNameCheckTheirInput) {
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  ASSERT_NE(dynamic, nullptr);
  // An error queued beforehand makes the clearing visible. The last argument of the next call, 1,
  // marks the command as optional, which turns an unknown name into success.
  ERR_put_error(ERR_LIB_ENGINE, 0, ENGINE_R_NOT_LOADED, "earlier", 1);
  EXPECT_EQ(ENGINE_ctrl_cmd_string(dynamic, "NO_SUCH", "x", 1), 1);
  EXPECT_EQ(ERR_peek_error(), 0ul) << "an optional unknown command clears the queue";

  struct case_row {
    const char* command;
    const char* argument;
    int result;
    std::vector<int> reasons;
  };
  // The rows run in order on one engine, so an accepted command stays in effect for the rows after
  // it. An unknown name queues the same reason twice. For numeric commands, a leading space is
  // skipped, while trailing text or the lack of any digit is refused. An empty SO_PATH fails
  // without an error.
  const case_row rows[] = {
      {"NO_SUCH", "x", 0, {ENGINE_R_INVALID_CMD_NAME, ENGINE_R_INVALID_CMD_NAME}},
      {"LIST_ADD", "3", 0, {ENGINE_R_INVALID_ARGUMENT}},
      {"LIST_ADD", "-1", 0, {ENGINE_R_INVALID_ARGUMENT}},
      {"DIR_LOAD", "2", 1, {}},
      {"LIST_ADD", " 1", 1, {}},
      {"LIST_ADD", "1x", 0, {ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER}},
      {"LIST_ADD", "", 0, {ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER}},
      {"LIST_ADD", "  ", 0, {ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER}},
      {"LIST_ADD", nullptr, 0, {ENGINE_R_COMMAND_TAKES_INPUT}},
      {"LOAD", "x", 0, {ENGINE_R_COMMAND_TAKES_NO_INPUT}},
      {"SO_PATH", "", 0, {}},
      {"DIR_ADD", "", 0, {ENGINE_R_INVALID_ARGUMENT}},
  };
  for (const case_row& row : rows) {
    EXPECT_EQ(ENGINE_ctrl_cmd_string(dynamic, row.command, row.argument, 0), row.result)
        << row.command << " " << (row.argument ? row.argument : "(none)");
    // Reading the queue after each row keeps one row's errors out of the next comparison.
    EXPECT_EQ(reasons(), row.reasons) << row.command << " " << (row.argument ? row.argument : "(none)");
  }
  // Neither a path nor an identifier: the load fails quietly and the engine
  // takes no further command.
  EXPECT_EQ(ENGINE_ctrl_cmd_string(dynamic, "LOAD", nullptr, 0), 0);
  EXPECT_EQ(reasons(), std::vector<int>{});
  EXPECT_EQ(ENGINE_ctrl_cmd_string(dynamic, "ID", "x", 0), 0);
  EXPECT_EQ(reasons(), std::vector<int>{ENGINE_R_ALREADY_LOADED});
  ENGINE_free(dynamic);
}

TEST_F(EngineCtrlTest, TheDynamicEngineCannotBeInitialised) {
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  ASSERT_NE(dynamic, nullptr);
  // A failed initialisation gives no functional reference, so there is nothing to finish and only
  // the reference from the lookup is freed.
  EXPECT_EQ(ENGINE_init(dynamic), 0);
  ENGINE_free(dynamic);
}

// Returns -2 when the text cannot be parsed, and otherwise the result of CONF_modules_load. The
// length -1 makes the BIO measure the string itself. It reads the caller's text in place, so it is
// freed before the function returns.
int load_configuration(const char* text) {
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text, -1);
  long line = 0;
  int loaded = NCONF_load_bio(conf, in, &line) == 1 ? CONF_modules_load(conf, "qz_app", 0) : -2;
  BIO_free(in);
  NCONF_free(conf);
  return loaded;
}

TEST_F(EngineCtrlTest, TheEnginesModuleConfiguresEnginesFromText) {
  // The text names its module as "engines", so that module must be registered before any text is
  // loaded.
  ENGINE_add_conf_module();
  // The software engine is not listed by the built-in loader; list it.
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ENGINE_TOLVANE, nullptr), 1);

  // With soft_load set, an engine that cannot be found is passed over: the load succeeds and
  // queues nothing, even though init = 1 asks for it to be initialised.
  EXPECT_EQ(load_configuration("qz_app = mods\n[mods]\nengines = engs\n[engs]\nsoft = soft_section\n"
                               "[soft_section]\nengine_id = qz-absent\nsoft_load = 1\ninit = 1\n"),
            1);
  EXPECT_EQ(ERR_peek_error(), 0ul);

  EXPECT_EQ(load_configuration("qz_app = mods\n[mods]\nengines = engs\n[engs]\nsw = sw_section\n"
                               "[sw_section]\nengine_id = tolvane\ndefault_algorithms = DIGESTS\n"),
            1);
  ENGINE* chosen = ENGINE_get_digest_engine(64);
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(ENGINE_get_id(chosen), "tolvane");
  // The lookup returned an initialised engine, so its reference is given up with ENGINE_finish and
  // not with ENGINE_free.
  ENGINE_finish(chosen);

  EXPECT_LE(load_configuration("qz_app = mods\n[mods]\nengines = engs\n[engs]\nsw = sw_section\n"
                               "[sw_section]\nengine_id = tolvane\ninit = 2\n"),
            0);
  std::vector<int> seen = reasons();
  ASSERT_GE(seen.size(), 2u);
  // The cause is queued first and the module's general error after it. Together they show that the
  // init value was refused, not the text itself. Further errors may follow.
  EXPECT_EQ(seen[0], ENGINE_R_INVALID_INIT_VALUE);
  EXPECT_EQ(seen[1], ENGINE_R_ENGINE_CONFIGURATION_ERROR);
  CONF_modules_unload(1);
  ENGINE* sw = ENGINE_by_id("tolvane");
  // Takes back the registration made by default_algorithms, so that digest lookups no longer lead
  // to this engine.
  ENGINE_unregister_digests(sw);
  ENGINE_free(sw);
}

TEST_F(EngineCtrlTest, TheSoftwareEngineOffersRc4AndSha1) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ENGINE_TOLVANE, nullptr), 1);
  ENGINE* sw = ENGINE_by_id("tolvane");
  ASSERT_NE(sw, nullptr);
  EXPECT_STREQ(ENGINE_get_name(sw), "Software engine support");
  EXPECT_EQ(ENGINE_get_RSA(sw), RSA_get_default_method());
  ASSERT_EQ(ENGINE_init(sw), 1);
  const EVP_CIPHER* rc4 = ENGINE_get_cipher(sw, 5);
  const EVP_CIPHER* rc4_40 = ENGINE_get_cipher(sw, 97);
  ASSERT_NE(rc4, nullptr);
  ASSERT_NE(rc4_40, nullptr);
  EXPECT_NE(ENGINE_get_digest(sw, 64), nullptr);
  EXPECT_EQ(ENGINE_get_digest(sw, 4), nullptr);
  // The list must match exactly, so this also shows that the successful lookups before it queued
  // nothing.
  EXPECT_EQ(reasons(), std::vector<int>{ENGINE_R_UNIMPLEMENTED_DIGEST});

  // The 40-bit record's keystream for a key is the 128-bit record's for the
  // same key, and both are RC4's.
  const unsigned char key[5] = {1, 2, 3, 4, 5};
  const unsigned char zeros[16] = {0};
  RC4_KEY schedule;
  RC4_set_key(&schedule, 5, key);
  unsigned char expected[16];
  RC4(&schedule, 16, zeros, expected);
  for (const EVP_CIPHER* cipher : {rc4_40, rc4}) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The cipher is set without a key, because the key length has to be changed first. With the
    // 128-bit record, giving the key at once would read 16 bytes from an array of 5.
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, cipher, sw, nullptr, nullptr), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, 5), 1);
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nullptr), 1);
    unsigned char out[16];
    int n = 0;
    ASSERT_EQ(EVP_EncryptUpdate(ctx, out, &n, zeros, 16), 1);
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);
    // The key copy holds 16 bytes: a longer key is refused.
    EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, 17), 1);
    const unsigned char long_key[17] = {0};
    // Setting the length to 17 is accepted on its own. The refusal comes only here, when a key of
    // that length is to be copied.
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, long_key, nullptr), 0);
    EVP_CIPHER_CTX_free(ctx);
  }
  ERR_clear_error();
  // The functional reference from ENGINE_init is returned first, then the one from the lookup by
  // name.
  ENGINE_finish(sw);
  ENGINE_free(sw);
}

}  // namespace
