/*
 * Tests the parser behind both methods, the default syntax and the Win32 one. Texts are loaded
 * from memory and the resulting table is read back as sections or single values; failing texts are
 * judged by return value, line number and error. Escapes, quotes and variables are resolved while
 * loading, so later changes to the environment do not alter stored values. Further tests cover
 * size limits, failed allocations, the dump and the character tables that steer the parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "crypto/conf/conf_def.h"
#include "support/counting_allocator.h"
#include "tests/crypto/conf/conf_fixture.h"
#include "tolvane/bio.h"

namespace {

using conf_test::ConfTest;
using conf_test::newest_error;

TEST_F(ConfTest, EmptyInputMakesOnlyTheDefaultSection) {
  ASSERT_EQ(load(""), 1);
  // The table holds a record for each section besides the assignments, so the default section
  // alone counts as one item.
  EXPECT_EQ(TOLVANE_LH_num_items(conf_->data), 1u);
  EXPECT_EQ(section("default"), "");
}

TEST_F(ConfTest, SectionHeaders) {
  // Blanks inside the brackets are trimmed at the ends but kept in the middle. An escaped dollar
  // is allowed in a name, text after the closing bracket is ignored, and a repeated header adds to
  // the existing section, so d joins a.
  ASSERT_EQ(load("[ my section ]\na = 1\n[]\nb = 2\n[\\$x] trailing text\nc = 3\n[my section]\nd = 4\n"), 1);
  EXPECT_EQ(section("my section"), "a=1;d=4;");
  EXPECT_EQ(section(""), "b=2;");
  EXPECT_EQ(section("$x"), "c=3;");
}

// The function tells the stage that failed: DEF_LOAD_BIO for the shape of the line, STR_COPY for
// expanding its value.
struct bad_line {
  const char* text;
  int func;
  int reason;
  long line;
};

TEST_F(ConfTest, BadLinesFailWithTheirLine) {
  // A name ends at the first character that cannot belong to it, and an equal sign must follow: in
  // "two names" and "a$b" something else does. ".includes" is not the directive but a name without
  // a value. A reference must close right after its name, so "$(d x)" fails at the blank.
  const bad_line cases[] = {
      {"a = 1\n[$x]\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 2},
      {"[open\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 1},
      {"a = 1\n\nnameonly\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 3},
      {"two names = x\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 1},
      {"# c\na$b = c\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 2},
      {".include\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 1},
      {"a = 1\n.includes\n", CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 2},
      {"d = x\nv = ${d\n", CONF_F_STR_COPY, CONF_R_NO_CLOSE_BRACE, 2},
      {"v = $(d x)\n", CONF_F_STR_COPY, CONF_R_NO_CLOSE_BRACE, 1},
      {"a = 1\nb = 2\nv = $nowhere\n", CONF_F_STR_COPY, CONF_R_VARIABLE_HAS_NO_VALUE, 3},
  };
  for (const bad_line& c : cases) {
    SCOPED_TRACE(c.text);
    long line = -1;
    EXPECT_EQ(load(c.text, nullptr, &line), 0);
    EXPECT_EQ(line, c.line);
    // A table made by the failed load is gone.
    EXPECT_EQ(conf_->data, nullptr);
    conf_test::raised e = newest_error();
    EXPECT_EQ(e.lib, ERR_LIB_CONF);
    EXPECT_EQ(e.func, c.func);
    EXPECT_EQ(e.reason, c.reason);
    EXPECT_EQ(e.data, "line " + std::to_string(c.line));
  }
}

TEST_F(ConfTest, AssignmentsAndTheTwoColonForm) {
  // The repeated a drops its old entry and is added at the end, after b. The form s::x places one
  // assignment in another section without switching to it, so y still goes to the default section
  // and z to [t].
  ASSERT_EQ(load("a = 1\nb = 2\na = 3\ns::x = in s\ny = in default\n[t]\nu::v=w\nz=1\n"), 1);
  EXPECT_EQ(section("default"), "b=2;a=3;y=in default;");
  EXPECT_EQ(section("s"), "x=in s;");
  EXPECT_EQ(section("u"), "v=w;");
  EXPECT_EQ(section("t"), "z=1;");
  // Names keep their escapes; values lose them.
  ASSERT_EQ(load("n\\=m = a\\=b\n"), 1);
  EXPECT_EQ(section("default"), "n\\=m=a=b;");
}

TEST_F(ConfTest, DefaultSyntax) {
  // A backslash before the line end joins the lines and keeps the next line's leading blanks. In b
  // the two backslashes form an escaped one, so the line is not continued. A backslash as the very
  // last character is dropped.
  ASSERT_EQ(load("a = one\\\n   two\n"
                 "b = x\\\\\n"
                 "c = \"q # r\" # comment\n"
                 "d = p\\nq \"s\\nt\" 'u\"v' `w`\n"
                 "e = \\r\\b\\t\\z  \n"
                 "  # only a comment\n"
                 "f = x\\"),
            1);
  EXPECT_EQ(value(nullptr, "a"), "one   two");
  EXPECT_EQ(value(nullptr, "b"), "x\\");
  EXPECT_EQ(value(nullptr, "c"), "q # r");
  // Outside quotes \n becomes a newline. Inside quotes the backslash only protects the next
  // character, so "s\nt" gives snt, and a different kind of quote is plain text.
  EXPECT_EQ(value(nullptr, "d"), "p\nq snt u\"v w");
  EXPECT_EQ(value(nullptr, "e"), "\r\b\tz");
  EXPECT_EQ(value(nullptr, "f"), "x");
}

TEST_F(ConfTest, Win32Syntax) {
  ASSERT_EQ(
      load("; a comment\n  ;another\na = x # y\nb = \"p\"\"q\"\"r\"\nc = x\\\nd = 'z'\n", NCONF_WIN32()), 1);
  EXPECT_STREQ(conf_->meth->name, "WIN32");
  // Only a semicolon starts a comment here, so # stays in the value. A doubled quote inside quoted
  // text stands for one quote. The backslash does not continue the line, so d is an assignment of
  // its own, and single quotes are ordinary characters.
  EXPECT_EQ(section("default"), "a=x # y;b=p\"q\"r;c=x\\;d='z';");
}

TEST_F(ConfTest, VariableReferences) {
  standin_set_var("QZ_CONF_TEST_VAR", "from env");
  ASSERT_EQ(load("dir = /tmp\n"
                 "x = $dir/x\n"
                 "y = ${dir}/y\n"
                 "z = $(default::dir)\n"
                 "e = $ENV::QZ_CONF_TEST_VAR.\n"
                 "[s]\n"
                 "dir = /s\n"
                 "own = $dir\n"),
            1);
  // Removed before the values are read, which shows that the reference was expanded during the
  // load.
  standin_set_var("QZ_CONF_TEST_VAR", nullptr);
  EXPECT_EQ(value(nullptr, "x"), "/tmp/x");
  EXPECT_EQ(value(nullptr, "y"), "/tmp/y");
  EXPECT_EQ(value(nullptr, "z"), "/tmp");
  EXPECT_EQ(value(nullptr, "e"), "from env.");
  // A plain reference looks in the current section first, then in the default one.
  EXPECT_EQ(value("s", "own"), "/s");
  EXPECT_EQ(value("s", "x"), "/tmp/x");
}

TEST_F(ConfTest, ExpansionLengthLimit) {
  // The running length starts at the value's length plus 1 ("$b$b" and its
  // end) and each reference is replaced by its value.
  std::string at_limit(32767, 'x');
  // The length starts at 5, and each two-character reference is exchanged for 32767: 5 - 2 + 32767
  // = 32770, then 32770 - 2 + 32767 = 65535, which is accepted.
  ASSERT_EQ(load("b = " + at_limit + "\nv = $b$b\n"), 1);
  EXPECT_EQ(value(nullptr, "v").size(), 2 * at_limit.size());

  long line = 0;
  // One more character in b counts twice, and the 65537 it leads to is refused.
  EXPECT_EQ(load("b = " + at_limit + "x\nv = $b$b\n", nullptr, &line), 0);
  EXPECT_EQ(line, 2);
  conf_test::raised e = newest_error();
  EXPECT_EQ(e.func, CONF_F_STR_COPY);
  EXPECT_EQ(e.reason, CONF_R_VARIABLE_EXPANSION_TOO_LONG);

  // A long value without references is no expansion.
  std::string long_value(70000, 'y');
  // 70000 is above both lengths, so the limit applies only where a reference is expanded.
  ASSERT_EQ(load("a = " + long_value + "\n"), 1);
  EXPECT_EQ(value(nullptr, "a"), long_value);
}

TEST_F(ConfTest, LinesLongerThanAPieceCountOnce) {
  // Longer than the piece the parser reads at once, so the line arrives in parts; the bad line
  // after it must still be number 2.
  std::string long_name(600, 'n');
  long line = 0;
  EXPECT_EQ(load(long_name + " = v\nbad\n", nullptr, &line), 0);
  EXPECT_EQ(line, 2);
  ERR_clear_error();
  ASSERT_EQ(load(long_name + " = v\n"), 1);
  EXPECT_EQ(value(nullptr, long_name.c_str()), "v");
}

TEST_F(ConfTest, ByteOrderMarkOfTheInput) {
  // The literals are split after the mark because "a" and "b" are hexadecimal digits that the
  // escape would absorb.
  ASSERT_EQ(load("\xEF\xBB\xBF"
                 "a = 1\n"),
            1);
  EXPECT_EQ(section("default"), "a=1;");
  // Only at the start.
  EXPECT_EQ(load("a = 1\n\xEF\xBB\xBF"
                 "b = 2\n"),
            0);
  // Elsewhere the mark's bytes are no name characters, so the line fails like any other without a
  // proper name.
  EXPECT_EQ(newest_error().reason, CONF_R_MISSING_EQUAL_SIGN);
}

TEST_F(ConfTest, ALoadIntoAFilledTableFailsAndKeepsIt) {
  ASSERT_EQ(load("a = 1\n"), 1);
  BIO* in = BIO_new_mem_buf("b = 2\n", -1);
  EXPECT_EQ(NCONF_load_bio(conf_, in, nullptr), 0);
  BIO_free(in);
  // The load begins by creating the default section, which already exists in a filled table.
  EXPECT_EQ(newest_error().reason, CONF_R_UNABLE_TO_CREATE_NEW_SECTION);
  EXPECT_EQ(section("default"), "a=1;");

  // Empties the record but keeps the record itself and its method, so it can be loaded again.
  NCONF_free_data(conf_);
  EXPECT_EQ(conf_->data, nullptr);
  in = BIO_new_mem_buf("b = 2\n", -1);
  EXPECT_EQ(NCONF_load_bio(conf_, in, nullptr), 1);
  BIO_free(in);
  EXPECT_EQ(section("default"), "b=2;");
}

// Every failed allocation fails the load with "malloc failure"; a load that
// succeeds holds every assignment.
using ConfAllocationTest = qz_test::OpenerTest;
TEST_F(ConfAllocationTest, ALoadFailsOnEveryFailedAllocation) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  // The error queue exists before the allocations start failing.
  ERR_put_error(ERR_LIB_CONF, 0, CONF_R_MISSING_EQUAL_SIGN, "test", 1);
  ERR_clear_error();
  const char text[] = "a = 1\n[s]\nb = 2\nc = $b\n[t]\nd = 4\n";
  // Each round allows one more allocation than the last, so every allocation of the load has
  // failed once by the time a round succeeds and ends the loop.
  for (int succeeding = 0;; ++succeeding) {
    CONF* conf = NCONF_new(nullptr);
    BIO* in = BIO_new_mem_buf(text, -1);
    ASSERT_NE(in, nullptr);
    // Set only now, so that making the record and the BIO is not counted; -1 afterwards lifts the
    // limit for the checks and the clean-up.
    counting_allocator::allocations_left = succeeding;
    int ret = NCONF_load_bio(conf, in, nullptr);
    counting_allocator::allocations_left = -1;
    BIO_free(in);
    if (ret == 1) {
      // Looking up each value shows that no failed allocation was swallowed and left a gap. The c
      // entry also covers the expansion of $b.
      for (auto [section, name, value] : {std::tuple{"default", "a", "1"}, {"s", "b", "2"},
                                          {"s", "c", "2"}, {"t", "d", "4"}}) {
        const char* got = NCONF_get_string(conf, section, name);
        ASSERT_NE(got, nullptr) << succeeding << " " << name;
        EXPECT_STREQ(got, value);
      }
      NCONF_free(conf);
      break;
    }
    // The line buffer and a section record that cannot be made have
    // reasons of their own.
    int reason = newest_error().reason;
    EXPECT_TRUE(reason == ERR_GET_REASON(ERR_R_MALLOC_FAILURE) ||
                reason == ERR_GET_REASON(ERR_R_BUF_LIB) ||
                reason == CONF_R_UNABLE_TO_CREATE_NEW_SECTION)
        << succeeding << " " << reason;
    NCONF_free(conf);
  }
}

TEST_F(ConfTest, DumpPrintsSectionsAndEntries) {
  ASSERT_EQ(load("a = 1\n[s]\nb = 2\n"), 1);
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(NCONF_dump_bio(conf_, out), 1);
  char* text = nullptr;
  long n = BIO_get_mem_data(out, &text);
  // Copied because the text belongs to the BIO, which is freed next.
  std::string dumped(text, static_cast<size_t>(n));
  BIO_free(out);
  // Lines are searched for one by one, so the test does not depend on the order in which the hash
  // table is walked.
  for (const char* line : {"[[default]]\n", "[default] a=1\n", "[[s]]\n", "[s] b=2\n"}) {
    EXPECT_NE(dumped.find(line), std::string::npos) << line;
  }
  // The four lines have 12, 14, 6 and 8 characters, 40 in all, so nothing else was printed.
  EXPECT_EQ(dumped.size(), 40u);
}

TEST_F(ConfTest, CharacterClassesOfTheMethods) {
  EXPECT_EQ(CONF_type_default['#'], CONF_COMMENT);
  EXPECT_EQ(CONF_type_win32['#'], 0);
  EXPECT_EQ(CONF_type_win32[';'], CONF_PUNCT | CONF_FCOMMENT);
  EXPECT_EQ(CONF_type_default['\\'], CONF_ESC);
  EXPECT_EQ(CONF_type_win32['"'], CONF_DQUOTE);
  // These have no class in the table, although some of them matter in the syntax. The cast keeps
  // the index from being negative where char is signed.
  for (char c : std::string("\v\f$():<=>[]{}\x7f")) {
    EXPECT_EQ(CONF_type_default[static_cast<unsigned char>(c)], 0) << int(c);
  }
  CONF* conf = NCONF_new(nullptr);
  EXPECT_EQ(conf->meth->is_number(conf, '7'), 1);
  // 0xB7 is '7' with the top bit set; a lookup that masked that bit would wrongly call it a digit.
  EXPECT_EQ(conf->meth->is_number(conf, static_cast<char>(0xB7)), 0);
  EXPECT_EQ(conf->meth->to_int(conf, '7'), 7);
  NCONF_free(conf);
}

}  // namespace
