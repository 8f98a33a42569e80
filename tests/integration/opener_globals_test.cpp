// Each kind of global has one instance per opener: what one opener's
// calls leave in a one-shot result buffer, a setting or a registry is not
// seen, overwritten or undone through another opener's interface.
#include <cstring>
#include <string>

#include "two_openers.h"

namespace {

using qz_test::TwoOpeners;

// Runs the same library calls through two openers in turn and checks that what the first call left
// behind has not moved or changed. Assigning IQuorza picks the opener that the plain call names go
// through, so the tests keep to one pattern: switch, act, switch, look, and where needed switch
// back. Values found through the untouched opener are compared with what it gave earlier, or with
// its answer for something it was never told. The module test also counts initialiser runs in a
// variable of the test itself, which both openers' calls would raise.
TEST_F(TwoOpeners, OneShotResultBuffersAreEachOpenersOwn) {
  IQuorza = one_;
  const unsigned char* first = SHA256(reinterpret_cast<const unsigned char*>("abc"), 3, nullptr);
  // Copied at once, because the null output argument makes SHA256 return a pointer to a buffer of
  // the library, which a later one-shot call could overwrite.
  const std::string first_digest(reinterpret_cast<const char*>(first), 32);
  const char* first_text = ERR_error_string(0x20064041ul, nullptr);
  const std::string first_error = first_text;

  IQuorza = two_;
  const unsigned char* second = SHA256(reinterpret_cast<const unsigned char*>("xyz"), 3, nullptr);
  const char* second_text = ERR_error_string(0x0D07207Bul, nullptr);
  EXPECT_NE(second, first);
  EXPECT_NE(second_text, first_text);
  EXPECT_NE(std::string(second_text), first_error);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 32), first_digest);
  EXPECT_EQ(std::string(first_text), first_error);
}

TEST_F(TwoOpeners, SettingsAnApplicationChangesStayWithItsOpener) {
  IQuorza = two_;
  const int mult = BN_get_params(0);
  const unsigned long mask = ASN1_STRING_get_default_mask();

  IQuorza = one_;
  BN_set_params(5, 4, 3, 2);
  ASN1_STRING_set_default_mask(0x1234);
  EXPECT_EQ(BN_get_params(0), 5);
  EXPECT_EQ(ASN1_STRING_get_default_mask(), 0x1234ul);

  IQuorza = two_;
  EXPECT_EQ(BN_get_params(0), mult);
  EXPECT_EQ(ASN1_STRING_get_default_mask(), mask);
}

TEST_F(TwoOpeners, RegistryAdditionsStayWithTheirOpener) {
  constexpr int string_table_nid = 13;  // commonName
  IQuorza = two_;
  const ASN1_STRING_TABLE* before = ASN1_STRING_TABLE_get(string_table_nid);
  // -1 stands for "no entry", so the comparison at the end holds whether or not the table starts
  // with an entry for this nid.
  const long before_max = before != nullptr ? before->maxsize : -1;

  IQuorza = one_;
  const int nid = OBJ_create("1.3.6.1.4.1.55555.1", "qzIsolated", "quorza isolation test");
  ASSERT_GT(nid, 0);
  EXPECT_EQ(OBJ_add_sigid(nid, 672, 6), 1);  // with SHA256 and rsaEncryption
  ASSERT_EQ(ASN1_STRING_TABLE_add(string_table_nid, 1, 7, 0, 0), 1);
  int digest = 0, key = 0;
  EXPECT_EQ(OBJ_find_sigid_algs(nid, &digest, &key), 1);
  EXPECT_EQ(OBJ_sn2nid("qzIsolated"), nid);
  EXPECT_EQ(ASN1_STRING_TABLE_get(string_table_nid)->maxsize, 7);

  IQuorza = two_;
  EXPECT_EQ(OBJ_sn2nid("qzIsolated"), 0);
  EXPECT_EQ(OBJ_find_sigid_algs(nid, &digest, &key), 0);
  const ASN1_STRING_TABLE* after = ASN1_STRING_TABLE_get(string_table_nid);
  EXPECT_EQ(after != nullptr ? after->maxsize : -1, before_max);
}

int module_inits = 0;
// Returns the raised count, so the first run gives 1; a module initialiser must return a positive
// value to count as successful.
int count_module_init(CONF_IMODULE*, const CONF*) { return ++module_inits; }

// Loads configuration text that names the module "qz_isolated".
int load_configuration() {
  static const char text[] = "qz_app = qz_modules\n[qz_modules]\nqz_isolated = on\n";
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text, -1);
  long line = 0;
  // CONF_MFLAGS_NO_DSO keeps an unknown module name from being looked for as a shared library, so
  // only modules registered with CONF_module_add or built in can match. -2 marks text that did not
  // parse.
  int loaded = NCONF_load_bio(conf, in, &line) == 1 ? CONF_modules_load(conf, "qz_app", CONF_MFLAGS_NO_DSO) : -2;
  BIO_free(in);
  NCONF_free(conf);
  return loaded;
}

TEST_F(TwoOpeners, DefaultMethodsAndModulesStayWithTheirOpener) {
  IQuorza = two_;
  const RSA_METHOD* builtin = RSA_get_default_method();

  IQuorza = one_;
  RSA_METHOD* mine = RSA_meth_dup(builtin);
  ASSERT_NE(mine, nullptr);
  RSA_set_default_method(mine);
  EXPECT_EQ(RSA_get_default_method(), mine);
  ASSERT_EQ(CONF_module_add("qz_isolated", count_module_init, nullptr), 1);
  EXPECT_EQ(load_configuration(), 1);
  EXPECT_EQ(module_inits, 1);

  IQuorza = two_;
  EXPECT_EQ(RSA_get_default_method(), builtin);
  EXPECT_LE(load_configuration(), 0) << "the module is known to the other opener only";
  EXPECT_EQ(module_inits, 1);
  ERR_clear_error();

  IQuorza = one_;
  // The default goes back to the built-in method before the copy is freed; otherwise this opener's
  // default would point at freed memory.
  RSA_set_default_method(builtin);
  RSA_meth_free(mine);
  // The added module has no shared library behind it, and such modules are unloaded only when the
  // argument is nonzero.
  CONF_modules_unload(1);
}

// Initialisation runs once per opener: a second opener's does not find it
// done, and its clean-up does not undo the first's.
TEST_F(TwoOpeners, InitialisationAndCleanUpStayWithTheirOpener) {
  const unsigned long code = ERR_PACK(ERR_LIB_ASN1, 0, ASN1_R_NESTED_TOO_DEEP);
  IQuorza = one_;
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_STREQ(ERR_reason_error_string(code), "nested too deep");
  IQuorza = two_;
  // Its first decision not to load them holds in this opener alone.
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_EQ(ERR_reason_error_string(code), nullptr) << "the strings were loaded in the other opener only";
  TOLVANE_cleanup();
  IQuorza = one_;
  EXPECT_STREQ(ERR_reason_error_string(code), "nested too deep") << "the other opener's clean-up undid it";
}

}  // namespace
