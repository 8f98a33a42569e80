/*
 * Tests the one-time configuration step of the library's start-up, both through TOLVANE_config and
 * through TOLVANE_init_crypto with its load and no-load options. Whether a file was read is seen
 * from the TLS command lists: system_default can be found only if the ssl_conf module ran. The
 * first request decides for good, so later ones return 1 without reading anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/conf/conf_local.h"
#include "crypto/conf/conf_ssl.h"
#include "crypto/init_steps.h"
#include "frame/runtime_memory.h"
#include "tests/crypto/conf/conf_fixture.h"

namespace {

using conf_test::ConfTest;

TEST_F(ConfTest, TheConfigurationStepWithoutAFileLeavesNoError) {
  // The default file is Quorza:tolvane.cnf, and this folder holds no such file. With the variable
  // unset, nothing else names one.
  standin_set_assign("Quorza", folder_.c_str());
  standin_set_var("TOLVANE_CONF", nullptr);
  ERR_put_error(ERR_LIB_CONF, 0, 1, "earlier", 1);
  EXPECT_EQ(TOLVANE_config(nullptr), 1);
  // The queue is completely empty: the earlier error is gone as well, not just those of the step.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ConfTest, TheConfigurationStepLoadsTheSettingsFileOnce) {
  put("app.cnf", "myapp = mods\n[mods]\nssl_conf = lists\n[lists]\nsystem_default = cmds\n[cmds]\nA = 1\n");
  TOLVANE_INIT_SETTINGS* settings = TOLVANE_INIT_new();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->flags, 0x32u);
  // Name strings are allocated rather than pointed at literals, as they belong to the settings
  // until TOLVANE_INIT_free. "QZCONF:app.cnf" needs 15 bytes of the 32 and "myapp" 6 of the 8.
  settings->filename = static_cast<char*>(frame::runtime_malloc(32));
  std::strcpy(settings->filename, "QZCONF:app.cnf");
  settings->appname = static_cast<char*>(frame::runtime_malloc(8));
  std::strcpy(settings->appname, "myapp");
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CONFIG, settings), 1);
  TOLVANE_INIT_free(settings);
  std::size_t idx = 0;
  // The file has only a myapp entry and no tolvane_conf, so finding the list shows that both the
  // file name and the application name were used.
  EXPECT_EQ(conf_ssl_name_find("system_default", &idx), 1);

  // The step ran: another file is never read.
  put("app.cnf", "bad line\n");
  EXPECT_EQ(tolvane_config_int(nullptr), 1);
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CONFIG, nullptr), 1);
  // The lists from the first run are still stored; the repeated calls did not reset them.
  EXPECT_EQ(conf_ssl_name_find("system_default", &idx), 1);
}

TEST_F(ConfTest, NoConfigurationMeansNoneLater) {
  put("tolvane.cnf",
      "tolvane_conf = mods\n[mods]\nssl_conf = lists\n[lists]\nsystem_default = cmds\n[cmds]\nA = 1\n");
  // Names a valid file that would store the list, so its absence at the end proves that nothing
  // was loaded.
  standin_set_var("TOLVANE_CONF", "QZCONF:tolvane.cnf");
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_NO_LOAD_CONFIG, nullptr), 1);
  // Reports success although the step was already settled as "no configuration".
  EXPECT_EQ(TOLVANE_config(nullptr), 1);
  standin_set_var("TOLVANE_CONF", nullptr);
  std::size_t idx = 0;
  EXPECT_EQ(conf_ssl_name_find("system_default", &idx), 0);
}

}  // namespace
