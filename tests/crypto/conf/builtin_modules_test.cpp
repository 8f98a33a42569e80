/*
 * Drives the library's built-in configuration modules, the ones behind oid_section, stbl_section
 * and alg_section, from texts loaded into the fixture's record. Each test writes a module list,
 * loads it with CONF_modules_load, then looks at the global ASN.1 string table or at one library's
 * errors on the queue. The table and the queue outlive a single load, so tests save the standard
 * row first, empty the queue after each case, and finish the modules to see what is taken back.
 * The fixture registers the modules before a test and unloads them after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/crypto/conf/conf_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

// The errors of one library on the queue, oldest first, as
// "function:reason:data"; the queue is emptied.
std::vector<std::string> errors_of(int lib) {
  // Entries of other libraries are popped and dropped too, such as the CONF error that the module
  // loader adds after a module fails. A caller can therefore check only one library per load.
  std::vector<std::string> out;
  const char* data = nullptr;
  int flags = 0;
  while (unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) {
    if (ERR_GET_LIB(e) != lib) continue;
    // The data pointer is read as text only when the flag says so; otherwise the third part stays
    // empty and the string ends in a colon.
    out.push_back(std::to_string(ERR_GET_FUNC(e)) + ":" + std::to_string(ERR_GET_REASON(e)) + ":" +
                  ((flags & ERR_TXT_STRING) ? data : ""));
  }
  return out;
}

std::string asn1_error(int func, int reason, const std::string& data = "") {
  return std::to_string(func) + ":" + std::to_string(reason) + ":" + data;
}

class BuiltinModulesTest : public conf_test::ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    TOLVANE_load_builtin_modules();
  }
  void TearDown() override {
    // Modules are unloaded while the base fixture's opener, task context and conf_ still exist;
    // the base teardown releases those.
    CONF_modules_unload(1);
    ConfTest::TearDown();
  }
  // Loads "module = sect" with the lines of [sect]; the modules' result.
  int load_module(const std::string& module, const std::string& section_lines) {
    // -99 marks a text that did not parse, so a mistake in a test's text cannot pass for the -1 of
    // a failed module.
    if (load("tolvane_conf = mods\n[mods]\n" + module + " = sect\n[sect]\n" + section_lines) != 1) return -99;
    return CONF_modules_load(conf_, nullptr, 0);
  }
};

struct row {
  long minsize;
  long maxsize;
  unsigned long mask;
  unsigned long flags;
  // Compares all four fields, so one EXPECT_EQ covers a whole row.
  bool operator==(const row&) const = default;
};

row table_row(int nid) {
  const ASN1_STRING_TABLE* t = ASN1_STRING_TABLE_get(nid);
  // A missing row gives sizes of -99, not -1, because -1 is what a real row holds when no size was
  // set.
  return t != nullptr ? row{t->minsize, t->maxsize, t->mask, t->flags} : row{-99, -99, 0, 0};
}

TEST_F(BuiltinModulesTest, StringTableRowsFromTheSectionUntilTheModulesFinish) {
  // Saved before the load changes the row; the end of the test compares against it.
  const row standard_cn = table_row(OBJ_sn2nid("CN"));
  // oid_section stands before stbl_section because modules run in list order and the last row
  // names qzAttr, which must be a known object by then.
  ASSERT_EQ(load("tolvane_conf = mods\n[mods]\noid_section = oids\nstbl_section = rows\n"
                 "[oids]\nqzAttr = 1.3.6.1.4.1.55555.7\n"
                 "[rows]\n"
                 "CN = min:0x10, max:010, mask:UTF8|BMP, flags:nomask\n"
                 "organizationName = min:2,min:7, flags:none\n"
                 "qzAttr = mask:DIR\n"),
            1);
  ASSERT_EQ(CONF_modules_load(conf_, nullptr, 0), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Sizes follow C's number prefixes: 0x10 is 16 and 010 is octal 8. A minimum above the maximum
  // is accepted as written.
  EXPECT_EQ(table_row(OBJ_sn2nid("CN")),
            (row{16, 8, B_ASN1_UTF8STRING | B_ASN1_BMPSTRING, STABLE_NO_MASK | STABLE_FLAGS_MALLOC}));
  // The entry used the long name organizationName and the row is found under the short name O. Of
  // the two min fields the later one wins, so 7 replaces 2.
  const row organization = table_row(OBJ_sn2nid("O"));
  EXPECT_EQ(organization.minsize, 7);
  EXPECT_EQ(organization.flags, static_cast<unsigned long>(STABLE_FLAGS_CLEAR));
  const int nid = OBJ_sn2nid("qzAttr");
  ASSERT_NE(nid, NID_undef);
  // qzAttr had no row before, so the sizes its entry leaves out are -1.
  EXPECT_EQ(table_row(nid), (row{-1, -1, B_ASN1_DIRECTORYSTRING, STABLE_FLAGS_MALLOC}));

  CONF_modules_finish();
  // Finishing puts the standard CN row back, while qzAttr, which has no standard row, loses its
  // row altogether.
  EXPECT_EQ(table_row(OBJ_sn2nid("CN")), standard_cn);
  EXPECT_EQ(ASN1_STRING_TABLE_get(nid), nullptr);
}

TEST_F(BuiltinModulesTest, BadStringTableEntriesNameTheFieldOrTheEntry) {
  // The data text shows how far parsing got. With a split field and a bad value it names the
  // field, and a field without a colon has the value <NULL>. When the entry cannot be split, as
  // with "min:", or its object is unknown, it names the whole entry. A bad mask is quoted whole,
  // so FOO|BAR is not cut at the bar.
  const struct {
    const char* line;
    const char* data;
  } cases[] = {
      {"CN = min:10x", "field=min, value=10x"},
      {"CN = max:1, max:-", "field=max, value=-"},
      {"CN = min", "field=min, value=<NULL>"},
      {"CN = mask:INTEGER", "field=mask, value=INTEGER"},
      {"CN = mask:FOO|BAR", "field=mask, value=FOO|BAR"},
      {"CN = mask", "field=mask, value=<NULL>"},
      {"CN = flags:mask", "field=flags, value=mask"},
      {"CN = flags", "field=flags, value=<NULL>"},
      {"CN = size:1", "field=size, value=1"},
      {"CN = min:", "name=CN, value=min:"},
      {"noSuchObject = min:1", "name=noSuchObject, value=min:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(load_module("stbl_section", std::string(c.line) + "\n"), -1);
    // The inner error comes first because it is raised first; the module's init then adds its own
    // without data.
    EXPECT_EQ(errors_of(ERR_LIB_ASN1),
              (std::vector<std::string>{
                  asn1_error(ASN1_F_DO_TCREATE, ASN1_R_INVALID_STRING_TABLE_VALUE, c.data),
                  asn1_error(ASN1_F_STBL_MODULE_INIT, ASN1_R_INVALID_VALUE)}));
  }
}

// The module's finish runs for the failed instance and takes back the rows
// that the entries before the bad one added.
TEST_F(BuiltinModulesTest, AFailedSectionLeavesTheStandardRows) {
  const row standard_cn = table_row(OBJ_sn2nid("CN"));
  // The first entry is valid and changes CN before the second one fails.
  EXPECT_EQ(load_module("stbl_section", "CN = min:5\nO = min:x\n"), -1);
  ERR_clear_error();
  EXPECT_EQ(table_row(OBJ_sn2nid("CN")), standard_cn);
}

TEST_F(BuiltinModulesTest, StringTableSectionMissing) {
  ASSERT_EQ(load("tolvane_conf = mods\n[mods]\nstbl_section = absent\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, 0), -1);
  EXPECT_EQ(errors_of(ERR_LIB_ASN1),
            (std::vector<std::string>{asn1_error(ASN1_F_STBL_MODULE_INIT, ASN1_R_ERROR_LOADING_SECTION)}));
}

TEST_F(BuiltinModulesTest, AlgorithmSectionAcceptsOnlyAFalseFipsMode) {
  // An unreadable boolean gives reason 168 and a true one 167, and both fail the load. An unknown
  // name only leaves reason 169 on the queue: the load still returns 1 and later entries are still
  // read. Names are case-sensitive, so FIPS_MODE counts as unknown and its "yes" is never judged.
  const struct {
    const char* lines;
    int result;
    std::vector<std::string> evp_errors;
  } cases[] = {
      {"fips_mode = no\n", 1, {}},
      {"fips_mode = FALSE\n", 1, {}},
      {"fips_mode = yes\n", -1, {"177:167:"}},
      {"fips_mode = maybe\n", -1, {"177:168:"}},
      {"foo = bar\nfips_mode = n\n", 1, {"177:169:name=foo, value=bar"}},
      {"FIPS_MODE = yes\n", 1, {"177:169:name=FIPS_MODE, value=yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(load_module("alg_section", c.lines), c.result);
    EXPECT_EQ(errors_of(ERR_LIB_EVP), c.evp_errors);
    // Some cases succeed and leave a live instance, which must go before the next case loads.
    CONF_modules_finish();
  }
}

TEST_F(BuiltinModulesTest, AlgorithmSectionMissing) {
  ASSERT_EQ(load("tolvane_conf = mods\n[mods]\nalg_section = absent\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, 0), -1);
  EXPECT_EQ(errors_of(ERR_LIB_EVP), (std::vector<std::string>{"177:165:"}));
}

TEST_F(BuiltinModulesTest, EvpErrorTexts) {
  ASSERT_EQ(ERR_load_EVP_strings(), 1);
  // The function text is looked up by library and function alone, so the reason is 0; the reason
  // lookups below leave the function 0 instead.
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_EVP, EVP_F_AESNI_INIT_KEY, 0)), "aesni_init_key");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_EVP, EVP_F_ALG_MODULE_INIT, 0)), "alg_module_init");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_FIPS_MODE_NOT_SUPPORTED)),
               "fips mode not supported");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_BAD_KEY_LENGTH)), "bad key length");
}

}  // namespace
