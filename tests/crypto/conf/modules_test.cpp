/*
 * Covers how a configuration's module list is turned into module instances. CONF_modules_load
 * finds the list section for an application name, matches each entry to a registered module, and
 * runs that module's init; CONF_modules_finish later runs the finishes in reverse. Some tests use
 * the built-in modules and check their effects, such as stored TLS command lists or new objects,
 * while others register a recorder that notes the order of calls. The flags that silence errors,
 * skip shared objects or excuse missing files are checked by return value and queue together. The
 * last tests cover the list splitter, which needs no configuration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/conf/conf_ssl.h"
#include "tests/crypto/conf/conf_fixture.h"
#include "tolvane/objects.h"

namespace {

using conf_test::newest_error;

// The CONF errors on the queue, oldest first, as "reason:data".
std::vector<std::string> conf_errors() {
  std::vector<std::string> out;
  const char* data = nullptr;
  int flags = 0;
  // Each call removes the oldest entry, and the loop ends at 0, when the queue is empty.
  while (unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) {
    if (ERR_GET_LIB(e) != ERR_LIB_CONF) continue;
    out.push_back(std::to_string(ERR_GET_REASON(e)) + ":" + ((flags & ERR_TXT_STRING) ? data : ""));
  }
  return out;
}

// A test module that records its instances and answers init_result.
struct recorder {
  std::vector<std::string> inits;
  std::vector<std::string> finishes;
  int init_result = 1;
};
// Registration passes no argument through to the callbacks, so they reach the recorder through
// this pointer. The fixture aims it at its own member before a test loads anything.
recorder* current_recorder;

int record_init(CONF_IMODULE* md, const CONF*) {
  current_recorder->inits.push_back(std::string(CONF_imodule_get_name(md)) + "=" +
                                    CONF_imodule_get_value(md));
  // Set before the result is returned, because finish also runs for an instance whose init failed
  // and checks this pointer.
  CONF_imodule_set_usr_data(md, current_recorder);
  return current_recorder->init_result;
}

void record_finish(CONF_IMODULE* md) {
  current_recorder->finishes.push_back(CONF_imodule_get_name(md));
  EXPECT_EQ(CONF_imodule_get_usr_data(md), current_recorder);
}

class ModulesTest : public conf_test::ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    current_recorder = &rec_;
  }
  void TearDown() override {
    // Removes the registered modules as well as their instances, so the next test can register its
    // own names anew.
    CONF_modules_unload(1);
    ConfTest::TearDown();
  }
  void add_recorder(const char* name) { ASSERT_EQ(CONF_module_add(name, record_init, record_finish), 1); }
  recorder rec_;
};

TEST_F(ModulesTest, TlsCommandListsFromAFile) {
  TOLVANE_load_builtin_modules();
  put("tls.cnf",
      "tolvane_conf = init\n"
      "[init]\n"
      "ssl_conf = sslsect\n"
      "[sslsect]\n"
      "system_default = tls_defaults\n"
      "other = tls_other\n"
      "[tls_defaults]\n"
      "1.MinProtocol = TLSv1.2\n"
      "CipherString = DEFAULT\n"
      "[tls_other]\n"
      "Options = -SessionTicket\n");
  ASSERT_EQ(CONF_modules_load_file("QZCONF:tls.cnf", nullptr, 0), 1);
  // Starts at a value no list has here, so the 0 below must have been written by the lookup.
  std::size_t idx = 99;
  ASSERT_EQ(conf_ssl_name_find("system_default", &idx), 1);
  // Lists are numbered in the order of their entries: system_default is 0 and other is 1.
  EXPECT_EQ(idx, 0u);
  const char* name = nullptr;
  std::size_t count = 0;
  const ssl_conf_cmd_st* cmds = conf_ssl_get(idx, &name, &count);
  EXPECT_STREQ(name, "system_default");
  ASSERT_EQ(count, 2u);
  const char* cmd = nullptr;
  const char* arg = nullptr;
  conf_ssl_get_cmd(cmds, 0, &cmd, &arg);
  // The part up to the dot is dropped from the command name. Such prefixes let a section repeat a
  // command, as a second assignment of the same name would otherwise replace the first.
  EXPECT_STREQ(cmd, "MinProtocol");
  EXPECT_STREQ(arg, "TLSv1.2");
  conf_ssl_get_cmd(cmds, 1, &cmd, &arg);
  EXPECT_STREQ(cmd, "CipherString");
  EXPECT_STREQ(arg, "DEFAULT");
  EXPECT_EQ(conf_ssl_name_find("other", &idx), 1);
  EXPECT_EQ(idx, 1u);
  // Names are matched with their case, and a null name is simply not found.
  EXPECT_EQ(conf_ssl_name_find("System_default", &idx), 0);
  EXPECT_EQ(conf_ssl_name_find(nullptr, &idx), 0);

  // Finishing the instance drops the lists.
  CONF_modules_finish();
  EXPECT_EQ(conf_ssl_name_find("system_default", &idx), 0);
}

TEST_F(ModulesTest, TlsSectionErrorsDropTheStoredLists) {
  TOLVANE_load_builtin_modules();
  // The four ways a list can be unusable: the lists section does not exist, or has no entries; a
  // list names a section that does not exist, or one without entries. Each has its own reason
  // number.
  const struct {
    const char* section;
    const char* error;
  } cases[] = {
      {"absent", "120:section=absent"},
      {"empty", "119:section=empty"},
      {"nocmds", "118:name=list, value=nowhere"},
      {"emptycmds", "117:name=list, value=empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    ASSERT_EQ(load(std::string("good = goodmods\nbad = badmods\n"
                               "[goodmods]\nssl_conf = goodlists\n[goodlists]\nlist = cmds\n[cmds]\nA = b\n"
                               "[empty]\n[nocmds]\nlist = nowhere\n[emptycmds]\nlist = empty\n"
                               "[badmods]\nssl_conf = ") +
                   c.section + "\n"),
              1);
    std::size_t idx = 0;
    // A valid load comes first so that there are stored lists for the failing one to drop.
    ASSERT_EQ(CONF_modules_load(conf_, "good", 0), 1);
    ASSERT_EQ(conf_ssl_name_find("list", &idx), 1);
    EXPECT_EQ(CONF_modules_load(conf_, "bad", 0), -1);
    // The module's own error comes first, then the loader's summary. The return code there is
    // padded with blanks to eight characters.
    EXPECT_EQ(conf_errors(), (std::vector<std::string>{c.error, std::string("109:module=ssl_conf, value=") +
                                                                    c.section + ", retcode=-1      "}));
    EXPECT_EQ(conf_ssl_name_find("list", &idx), 0);
    // The instance from the good load is still registered and must go before the next round.
    CONF_modules_finish();
  }
}

TEST_F(ModulesTest, EntriesSelectModulesByPrefix) {
  add_recorder("engines");
  ASSERT_EQ(load("tolvane_conf = list\n[list]\neng = a\nengines.2 = b\nengines = c\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, 0), 1);
  // An entry's name, cut at its dot, only has to be the beginning of a module's name: "eng"
  // matches the first three letters of "engines", and "engines.2" is compared as "engines". The
  // instance keeps the full entry name.
  EXPECT_EQ(rec_.inits, (std::vector<std::string>{"eng=a", "engines.2=b", "engines=c"}));
  CONF_modules_finish();
  // Newest first.
  EXPECT_EQ(rec_.finishes, (std::vector<std::string>{"engines", "engines.2", "eng"}));
}

TEST_F(ModulesTest, UnknownModules) {
  add_recorder("known");
  ASSERT_EQ(load("tolvane_conf = list\n[list]\nnomod = x\nknown = y\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, 0), -1);
  // With no registered match the loader tries a shared object called nomod, which adds reason 110,
  // and then reports the unknown module with 113. The load stops there, so "known" is not
  // initialised.
  EXPECT_EQ(conf_errors(), (std::vector<std::string>{"110:module=nomod, path=nomod", "113:module=nomod"}));
  EXPECT_TRUE(rec_.inits.empty());

  // Without shared objects reason 110 disappears, and ignoring errors lets the loop reach the
  // second entry.
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, CONF_MFLAGS_NO_DSO | CONF_MFLAGS_IGNORE_ERRORS), 1);
  EXPECT_EQ(conf_errors(), (std::vector<std::string>{"113:module=nomod"}));
  EXPECT_EQ(rec_.inits, (std::vector<std::string>{"known=y"}));

  // Silence affects only the queue; the unknown module still fails the load.
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, CONF_MFLAGS_NO_DSO | CONF_MFLAGS_SILENT), -1);
  EXPECT_TRUE(conf_errors().empty());
}

TEST_F(ModulesTest, APathEntryNamesTheSharedObject) {
  ASSERT_EQ(load("tolvane_conf = list\n[list]\nmod = modsect\n[modsect]\npath = LIBS:mod.so\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, CONF_MFLAGS_SILENT), -1);
  // The path comes from the section that the entry's value names, in place of the module name. The
  // silent flag drops the loader's summary but not the error about the shared object itself.
  EXPECT_EQ(conf_errors(), (std::vector<std::string>{"110:module=mod, path=LIBS:mod.so"}));
}

TEST_F(ModulesTest, AFailedInitLeavesNoInstance) {
  add_recorder("bad");
  rec_.init_result = 0;
  ASSERT_EQ(load("tolvane_conf = list\n[list]\nbad = v\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, 0), -1);
  EXPECT_EQ(conf_errors(), (std::vector<std::string>{"109:module=bad, value=v, retcode=-1      "}));
  // Finish is called once right away for the failed instance. The instance is not kept, so the
  // later CONF_modules_finish has nothing to call.
  EXPECT_EQ(rec_.finishes, (std::vector<std::string>{"bad"}));
  rec_.finishes.clear();
  CONF_modules_finish();
  EXPECT_TRUE(rec_.finishes.empty());
}

TEST_F(ModulesTest, TheListSectionOfTheApplication) {
  add_recorder("m");
  ASSERT_EQ(
      load("app = appsect\ntolvane_conf = defsect\nghost = nosect\n[appsect]\nm = a\n[defsect]\nm = d\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, "app", 0), 1);
  // An unknown application falls back to tolvane_conf only with this flag. Without it, the next
  // call succeeds and initialises nothing, which is why only two inits are recorded.
  EXPECT_EQ(CONF_modules_load(conf_, "other", CONF_MFLAGS_DEFAULT_SECTION), 1);
  EXPECT_EQ(CONF_modules_load(conf_, "other", 0), 1);
  EXPECT_EQ(rec_.inits, (std::vector<std::string>{"m=a", "m=d"}));
  EXPECT_EQ(ERR_peek_error(), 0u);
  // An application entry that names a section which does not exist is a failure, unlike an
  // application with no entry.
  EXPECT_EQ(CONF_modules_load(conf_, "ghost", 0), 0);
  // No configuration at all counts as nothing to do.
  EXPECT_EQ(CONF_modules_load(nullptr, "app", 0), 1);
}

TEST_F(ModulesTest, LoadFileFlags) {
  EXPECT_EQ(CONF_modules_load_file("QZCONF:absent.cnf", nullptr, 0), 0);
  EXPECT_EQ(newest_error().reason, CONF_R_NO_SUCH_FILE);
  EXPECT_EQ(CONF_modules_load_file("QZCONF:absent.cnf", nullptr, CONF_MFLAGS_IGNORE_MISSING_FILE), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  put("bad.cnf", "bad line\n");
  // Excusing a missing file does not excuse one that exists and cannot be parsed; the next call
  // needs the wider flag for that.
  EXPECT_EQ(CONF_modules_load_file("QZCONF:bad.cnf", nullptr, CONF_MFLAGS_IGNORE_MISSING_FILE), 0);
  EXPECT_EQ(newest_error().reason, CONF_R_MISSING_EQUAL_SIGN);
  EXPECT_EQ(CONF_modules_load_file("QZCONF:bad.cnf", nullptr, CONF_MFLAGS_IGNORE_RETURN_CODES), 1);
  ERR_clear_error();
}

TEST_F(ModulesTest, DefaultConfigFile) {
  standin_set_var("TOLVANE_CONF", nullptr);
  char* file = CONF_get1_default_config_file();
  EXPECT_STREQ(file, "Quorza:tolvane.cnf");
  // The returned string belongs to the caller.
  CRYPTO_free(file, __FILE__, __LINE__);
  standin_set_var("TOLVANE_CONF", "QZCONF:my.cnf");
  file = CONF_get1_default_config_file();
  EXPECT_STREQ(file, "QZCONF:my.cnf");
  CRYPTO_free(file, __FILE__, __LINE__);
  standin_set_var("TOLVANE_CONF", nullptr);
}

TEST_F(ModulesTest, ObjectIdentifiersFromASection) {
  TOLVANE_load_builtin_modules();
  ASSERT_EQ(load("tolvane_conf = m\n[m]\noid_section = oids\n"
                 "[oids]\nqzOne = 1.2.3.4.5\nqzTwo =  Second Object  ,  1.2.3.4.6\n"),
            1);
  ASSERT_EQ(CONF_modules_load(conf_, nullptr, 0), 1);
  int one = OBJ_sn2nid("qzOne");
  EXPECT_NE(one, 0);
  // Without a separate long name the short name serves as both.
  EXPECT_STREQ(OBJ_nid2ln(one), "qzOne");
  // The text before the comma is the long name, with the blanks around it removed.
  int two = OBJ_txt2nid("1.2.3.4.6");
  EXPECT_EQ(OBJ_sn2nid("qzTwo"), two);
  EXPECT_STREQ(OBJ_nid2ln(two), "Second Object");

  // In turn: no identifier after the comma, no long name before it, a long name of blanks only,
  // and text that is not an identifier.
  for (const char* bad : {"qzBad = Name,", "qzBad = , 1.2.3.9", "qzBad =   ,1.2.3.9", "qzBad = not an oid"}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(load(std::string("tolvane_conf = m\n[m]\noid_section = oids\n[oids]\n") + bad + "\n"), 1);
    // The silent flag keeps the loader's own error off the queue, so the newest error is the one
    // raised by the module.
    EXPECT_EQ(CONF_modules_load(conf_, nullptr, CONF_MFLAGS_SILENT), -1);
    EXPECT_EQ(newest_error().reason, ASN1_R_ADDING_OBJECT);
  }
  ASSERT_EQ(load("tolvane_conf = m\n[m]\noid_section = nowhere\n"), 1);
  EXPECT_EQ(CONF_modules_load(conf_, nullptr, CONF_MFLAGS_SILENT), -1);
  EXPECT_EQ(newest_error().reason, ASN1_R_ERROR_LOADING_SECTION);
}

struct list_call {
  std::vector<std::string> elements;
  // The default never equals a count of elements, so the splitting runs to the end.
  int stop_after = -1;
};

int collect(const char* elem, int len, void* arg) {
  auto* call = static_cast<list_call*>(arg);
  // An empty element arrives as null. Others point into the text and end by length, not by a NUL,
  // so the length has to be used.
  call->elements.push_back(elem == nullptr ? "<null>" : std::string(elem, static_cast<size_t>(len)));
  // Returning 0 stops the splitting.
  return static_cast<int>(call->elements.size()) == call->stop_after ? 0 : 1;
}

TEST(ConfParseList, SplitsAtTheSeparator) {
  // With nospc set, white space around each element is removed, and without it the blanks are
  // kept. Two adjacent separators give an empty element, and so does one at the end: "a," yields
  // two elements.
  const struct {
    const char* text;
    int sep;
    int nospc;
    std::vector<std::string> elements;
  } cases[] = {
      {"a, b,,c", ',', 1, {"a", "b", "<null>", "c"}},
      {"", ',', 1, {"<null>"}},
      {" x | y ", '|', 1, {"x", "y"}},
      {" x | y ", '|', 0, {" x ", " y "}},
      {"a,", ',', 0, {"a", "<null>"}},
      {"\t\v\f\r\n a \t,b", ',', 1, {"a", "b"}},
      // A NUL separator is never found: the whole text is one element.
      {"a,b", 0, 0, {"a,b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    list_call call;
    EXPECT_EQ(CONF_parse_list(c.text, c.sep, c.nospc, collect, &call), 1);
    EXPECT_EQ(call.elements, c.elements);
  }
  list_call stopping;
  stopping.stop_after = 2;
  // The callback's 0 becomes the result, and "r" is never visited.
  EXPECT_EQ(CONF_parse_list("p,q,r", ',', 0, collect, &stopping), 0);
  EXPECT_EQ(stopping.elements, (std::vector<std::string>{"p", "q"}));
}

using ConfParseListErrors = qz_test::OpenerTest;

TEST_F(ConfParseListErrors, ANullListIsRefused) {
  list_call call;
  EXPECT_EQ(CONF_parse_list(nullptr, ',', 1, collect, &call), 0);
  // The refusal comes before any call of the callback.
  EXPECT_TRUE(call.elements.empty());
  conf_test::raised e = newest_error();
  EXPECT_EQ(e.func, CONF_F_CONF_PARSE_LIST);
  EXPECT_EQ(e.reason, CONF_R_LIST_CANNOT_BE_NULL);
}

}  // namespace
