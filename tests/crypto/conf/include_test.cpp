/*
 * Exercises the .include directive with real files in the fixture's folder, reached through the
 * assign "QZCONF:". An included file is read as if its lines stood at that point, so the current
 * section, the variables and the line count all carry across. An include that is missing,
 * recursive, nested too deeply or a directory is skipped and the load still succeeds, whereas a
 * syntax error inside an included file fails the whole load. The tests therefore check the
 * resulting sections as well as the error queue.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/crypto/conf/conf_fixture.h"

namespace {

using conf_test::newest_error;
using conf_test::raised;

// Loads by file name instead of from memory, so that the parser knows the name of the outermost
// file when it looks for recursion.
class IncludeTest : public conf_test::ConfTest {
 protected:
  int load_file(const char* name, long* line = nullptr) {
    // A new record is needed each time, because a load into an already filled table fails.
    NCONF_free(conf_);
    conf_ = NCONF_new(nullptr);
    return NCONF_load(conf_, name, line);
  }
};

TEST_F(IncludeTest, TheThreeFormsReadTheFileAtThatPoint) {
  put("a.cnf", "a = 1\n");
  put("b.cnf", "b = 2\n[inb]\n");
  put("c.cnf", "c = $dir\n");
  // The path may follow a blank, an equal sign or both, and blanks around it are dropped. It is
  // expanded like a value: ${dir}c.cnf becomes QZCONF:c.cnf. The dir set here is also what $dir
  // inside c.cnf resolves to.
  put("main.cnf",
      "dir = QZCONF:\n"
      "first = 0\n"
      ".include QZCONF:a.cnf\n"
      "[s]\n"
      ".include=QZCONF:b.cnf\n"
      "after = 3\n"
      ".include  =  ${dir}c.cnf  \n"
      "last = 4\n");
  ASSERT_EQ(load_file("QZCONF:main.cnf"), 1);
  EXPECT_EQ(section("default"), "dir=QZCONF:;first=0;a=1;");
  // The header of b.cnf stays in effect after it.
  EXPECT_EQ(section("s"), "b=2;");
  // The [inb] header ends b.cnf, so "after", the c read from c.cnf and "last" all land there
  // instead of in [s].
  EXPECT_EQ(section("inb"), "after=3;c=QZCONF:;last=4;");
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(IncludeTest, LinesCountAcrossTheIncludedFiles) {
  put("two.cnf", "x = 1\n\n");
  put("main.cnf", "a = 1\n.include QZCONF:two.cnf\nbad\n");
  long line = 0;
  EXPECT_EQ(load_file("QZCONF:main.cnf", &line), 0);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(newest_error().data, "line 5");
}

TEST_F(IncludeTest, AMissingFileIsPassedOver) {
  put("main.cnf", "a = 1\n.include QZCONF:absent.cnf\nb = 2\n");
  ASSERT_EQ(load_file("QZCONF:main.cnf"), 1);
  EXPECT_EQ(section("default"), "a=1;b=2;");
  // The load returned 1, yet the failed stat stays on the queue; callers cannot take a non-empty
  // queue as a failed load.
  EXPECT_EQ(newest_error(), (raised{ERR_LIB_SYS, SYS_F_STAT, 2, "QZCONF:absent.cnf"}));
}

TEST_F(IncludeTest, AFileIncludingItselfIsRefused) {
  put("self.cnf", "a = 1\n.include QZCONF:self.cnf\nb = 2\n");
  ASSERT_EQ(load_file("QZCONF:self.cnf"), 1);
  // Only the include line is refused; reading goes on with b.
  EXPECT_EQ(section("default"), "a=1;b=2;");
  EXPECT_EQ(newest_error(),
            (raised{ERR_LIB_CONF, CONF_F_PROCESS_INCLUDE, CONF_R_RECURSIVE_INCLUDE, "QZCONF:self.cnf"}));
}

TEST_F(IncludeTest, FilesIncludingEachOtherAreRefused) {
  put("one.cnf", "[one]\na = 1\n.include QZCONF:two.cnf\nb = 2\n");
  put("two.cnf", "[two]\nc = 3\n.include QZCONF:one.cnf\nd = 4\n");
  ASSERT_EQ(load_file("QZCONF:one.cnf"), 1);
  EXPECT_EQ(section("one"), "a=1;");
  // two.cnf reads c, has its include of one.cnf refused and reads d. Back in one.cnf the current
  // section is still [two], so b goes there as well.
  EXPECT_EQ(section("two"), "c=3;d=4;b=2;");
  EXPECT_EQ(newest_error(),
            (raised{ERR_LIB_CONF, CONF_F_PROCESS_INCLUDE, CONF_R_RECURSIVE_INCLUDE, "QZCONF:one.cnf"}));

  // Read from a BIO, the first file is known by no name: it is read once
  // more, nested, before the loop is refused.
  NCONF_free(conf_);
  conf_ = NCONF_new(nullptr);
  BIO* in = BIO_new_file("QZCONF:one.cnf", "r");
  ASSERT_EQ(NCONF_load_bio(conf_, in, nullptr), 1);
  BIO_free(in);
  // The nested reading of one.cnf switches back to [one] and sets a and b again. Returning to
  // two.cnf, d lands in [one] too, and the outer b then replaces the nested one, which moves it
  // behind d.
  EXPECT_EQ(section("one"), "a=1;d=4;b=2;");
  EXPECT_EQ(section("two"), "c=3;");
  EXPECT_EQ(newest_error().reason, CONF_R_RECURSIVE_INCLUDE);
}

TEST_F(IncludeTest, NestingStopsAtTheDepthLimit) {
  // Twelve files are more than the limit allows, so the chain is cut by depth before it could
  // reach f12.cnf, which is not written. Each file sets its variable before including the next, so
  // the variables show which files were read.
  for (int i = 0; i < 12; ++i) {
    put("f" + std::to_string(i) + ".cnf",
        "v" + std::to_string(i) + " = 1\n.include QZCONF:f" + std::to_string(i + 1) + ".cnf\n");
  }
  ASSERT_EQ(load_file("QZCONF:f0.cnf"), 1);
  // f0 and eight nested files are read; the ninth include is refused.
  EXPECT_EQ(section("default"), "v0=1;v1=1;v2=1;v3=1;v4=1;v5=1;v6=1;v7=1;v8=1;");
  EXPECT_EQ(newest_error(),
            (raised{ERR_LIB_CONF, CONF_F_PROCESS_INCLUDE, CONF_R_INCLUDE_NESTING_TOO_DEEP, "QZCONF:f9.cnf"}));
}

TEST_F(IncludeTest, AnIncludedFileKeepsItsByteOrderMark) {
  // The literal is split after the mark because "a" is a hexadecimal digit and would otherwise be
  // taken into the \xBF escape.
  put("bom.cnf",
      "\xEF\xBB\xBF"
      "a = 1\n");
  put("main.cnf",
      "\xEF\xBB\xBF"
      "m = 1\n.include QZCONF:bom.cnf\n");
  long line = 0;
  EXPECT_EQ(load_file("QZCONF:main.cnf", &line), 0);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(newest_error().reason, CONF_R_MISSING_EQUAL_SIGN);
}

TEST_F(IncludeTest, ADirectoryContributesNothing) {
  // The directory must exist before put writes into it, since opening a stream creates no folders.
  ASSERT_EQ(mkdir((folder_ + "/conf.d").c_str(), 0755), 0);
  put("conf.d/x.cnf", "x = 1\n");
  put("main.cnf", "a = 1\n.include QZCONF:conf.d\nb = 2\n");
  ASSERT_EQ(load_file("QZCONF:main.cnf"), 1);
  EXPECT_EQ(section("default"), "a=1;b=2;");
}

TEST_F(IncludeTest, MissingTopLevelFile) {
  // The outermost file is required: unlike a missing include, its absence fails the load.
  EXPECT_EQ(load_file("QZCONF:absent.cnf"), 0);
  conf_test::raised e = newest_error();
  EXPECT_EQ(e.func, CONF_F_DEF_LOAD);
  EXPECT_EQ(e.reason, CONF_R_NO_SUCH_FILE);

  long line = 0;
  EXPECT_EQ(CONF_load(nullptr, "QZCONF:absent.cnf", &line), nullptr);
  e = newest_error();
  EXPECT_EQ(e.func, CONF_F_CONF_LOAD);
  // The older call reports the same situation under its own function and with a general system
  // reason.
  EXPECT_EQ(e.reason, ERR_R_SYS_LIB);
}

}  // namespace
