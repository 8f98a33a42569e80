/*
 * Checks the public calls that sit above the parser: making records, looking up strings, sections
 * and numbers, and the older calls that work on a bare hash table. Most tests load a small text
 * into conf_, make a call and then read the newest error, which also empties the queue for the
 * next check. Lookups differ in how they fall back and in whether a miss raises an error, and the
 * tests pin down those differences.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/crypto/conf/conf_fixture.h"

namespace {

using conf_test::ConfTest;
using conf_test::newest_error;

TEST_F(ConfTest, RecordsOfTheTwoMethods) {
  CONF* conf = NCONF_new(nullptr);
  EXPECT_STREQ(conf->meth->name, "Tolvane default");
  // A null method selects the default one, and it is the same object, not a copy.
  EXPECT_EQ(conf->meth, NCONF_default());
  NCONF_free(conf);
  conf = NCONF_new(NCONF_WIN32());
  EXPECT_STREQ(conf->meth->name, "WIN32");
  NCONF_free(conf);
}

TEST_F(ConfTest, StringLookupsAndTheirErrors) {
  standin_set_var("QZ_CONF_ONLY_ENV", "env value");
  ASSERT_EQ(load("a = in default\n[s]\nb = in s\n"), 1);
  EXPECT_STREQ(NCONF_get_string(conf_, "s", "b"), "in s");
  // A name missing from the section is looked for in the default section.
  EXPECT_STREQ(NCONF_get_string(conf_, "s", "a"), "in default");
  // ENV is a reserved section name that reads the environment.
  EXPECT_STREQ(NCONF_get_string(conf_, "ENV", "QZ_CONF_ONLY_ENV"), "env value");
  // Without a record the environment is the only source left.
  EXPECT_STREQ(NCONF_get_string(nullptr, nullptr, "QZ_CONF_ONLY_ENV"), "env value");
  // Another section does not reach the environment.
  EXPECT_EQ(NCONF_get_string(conf_, "s", "QZ_CONF_ONLY_ENV"), nullptr);
  conf_test::raised e = newest_error();
  EXPECT_EQ(e.func, CONF_F_NCONF_GET_STRING);
  EXPECT_EQ(e.reason, CONF_R_NO_VALUE);
  EXPECT_EQ(e.data, "group=s name=QZ_CONF_ONLY_ENV");
  EXPECT_EQ(NCONF_get_string(conf_, nullptr, "x"), nullptr);
  // A null section is printed as <NULL> in the error data.
  EXPECT_EQ(newest_error().data, "group=<NULL> name=x");
  standin_set_var("QZ_CONF_ONLY_ENV", nullptr);
  EXPECT_EQ(NCONF_get_string(nullptr, nullptr, "QZ_CONF_ONLY_ENV"), nullptr);
  // With no record the miss has its own reason, since there was no configuration to search.
  EXPECT_EQ(newest_error().reason, CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE);
}

TEST_F(ConfTest, SectionLookups) {
  ASSERT_EQ(load("[s]\na = 1\n"), 1);
  // A section that does not exist is an ordinary answer and raises nothing, unlike a missing
  // string. Only a null name or a null record is an error.
  EXPECT_EQ(NCONF_get_section(conf_, "missing"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(NCONF_get_section(conf_, nullptr), nullptr);
  EXPECT_EQ(newest_error().reason, CONF_R_NO_SECTION);
  EXPECT_EQ(NCONF_get_section(nullptr, "s"), nullptr);
  EXPECT_EQ(newest_error().reason, CONF_R_NO_CONF);
}

TEST_F(ConfTest, NumbersReadTheLeadingDigits) {
  ASSERT_EQ(load("a = 123abc\nb =\nc = -5\nd = 2147483647\ne = 2147483648\n"), 1);
  // Reading stops at the first character that is not a digit: "123abc" gives 123, while an empty
  // value and "-5" stop at once and give 0, so a minus sign is never honoured. 2147483647 is
  // accepted and one more is refused.
  struct {
    const char* name;
    int ok;
    long number;
  } const cases[] = {{"a", 1, 123}, {"b", 1, 0}, {"c", 1, 0}, {"d", 1, 2147483647}, {"e", 0, -1}};
  for (const auto& c : cases) {
    // The start value shows whether the call wrote its result: the refused number leaves -1 in
    // place.
    long n = -1;
    EXPECT_EQ(NCONF_get_number_e(conf_, nullptr, c.name, &n), c.ok) << c.name;
    EXPECT_EQ(n, c.number) << c.name;
  }
  EXPECT_EQ(newest_error().reason, CONF_R_NUMBER_TOO_LARGE);
  // The null result pointer is refused although "a" holds a valid number.
  EXPECT_EQ(NCONF_get_number_e(conf_, nullptr, "a", nullptr), 0);
  EXPECT_EQ(newest_error().reason, ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(ConfTest, TheOlderFamilyWorksOnTheBareTable) {
  // Placed on the queue so that the missing number below can be shown to leave older errors alone.
  ERR_put_error(ERR_LIB_CONF, 0, 1, "earlier", 1);
  // A length of -1 makes the BIO measure the text up to its NUL.
  BIO* in = BIO_new_mem_buf("n = 42\n[s]\nv = x\n", -1);
  TOLVANE_LHASH* table = CONF_load_bio(nullptr, in, nullptr);
  // The table stays usable after its BIO is gone.
  BIO_free(in);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CONF_get_number(table, nullptr, "n"), 42);
  EXPECT_STREQ(CONF_get_string(table, "s", "v"), "x");
  EXPECT_EQ(sk_CONF_VALUE_num(CONF_get_section(table, "s")), 1);
  // A missing number raises nothing the caller sees.
  EXPECT_EQ(CONF_get_number(table, nullptr, "absent"), 0);
  // The error of the failed lookup has been taken off again without clearing the queue, so the
  // earlier one is still the newest.
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_CONF, 0, 1));
  ERR_clear_error();
  // Here a null table gives null silently, where NCONF_get_section raises an error for a null
  // record.
  EXPECT_EQ(CONF_get_section(nullptr, "s"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  CONF_free(table);
}

TEST_F(ConfTest, NullRecordsAreRefused) {
  // Each refusal is told apart by the function in its error; newest_error empties the queue
  // between the calls.
  EXPECT_EQ(NCONF_load(nullptr, "QZCONF:x", nullptr), 0);
  EXPECT_EQ(newest_error().func, CONF_F_NCONF_LOAD);
  EXPECT_EQ(NCONF_load_bio(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(newest_error().func, CONF_F_NCONF_LOAD_BIO);
  EXPECT_EQ(NCONF_dump_bio(nullptr, nullptr), 0);
  EXPECT_EQ(newest_error().func, CONF_F_NCONF_DUMP_BIO);
  // Both release calls accept null and do nothing.
  NCONF_free(nullptr);
  NCONF_free_data(nullptr);
}

TEST_F(ConfTest, ErrorTextsOfTheLibrary) {
  // The texts must be registered before the lookups can return them.
  ERR_load_CONF_strings();
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_CONF, CONF_F_SSL_MODULE_INIT, 0)), "ssl_module_init");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CONF, 0, CONF_R_NUMBER_TOO_LARGE)),
               "number too large");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CONF, 0, CONF_R_RECURSIVE_INCLUDE)),
               "recursive include");
}

}  // namespace
