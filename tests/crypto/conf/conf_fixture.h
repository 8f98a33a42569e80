// A configuration test's opener with a folder of its own behind the assign
// "QZCONF:", and the helpers to load texts and read the newest error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "frame/interface_operations.h"
#include "support/opener_fixture.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"

namespace conf_test {

struct raised {
  int lib;
  int func;
  int reason;
  std::string data;
  bool operator==(const raised&) const = default;
};

inline void PrintTo(const raised& r, std::ostream* os) {
  *os << "lib " << r.lib << " func " << r.func << " reason " << r.reason << " data \"" << r.data << "\"";
}

// The newest error on the queue; the queue is emptied.
inline raised newest_error() {
  const char* data = nullptr;
  int flags = 0;
  unsigned long e = ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  raised r{ERR_GET_LIB(e), ERR_GET_FUNC(e), ERR_GET_REASON(e), (flags & ERR_TXT_STRING) && data ? data : ""};
  ERR_clear_error();
  return r;
}

class ConfTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    char pattern[] = "/tmp/qz_conf_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZCONF", folder_.c_str());
    // Environment lookups answer into the calling task's context.
    const TagItem none[] = {{TAG_DONE, 0}};
    ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
  }
  void TearDown() override {
    NCONF_free(conf_);
    task_context_cleanup_taglist(opener().interface(), nullptr);
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }

  void put(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
  }

  // Loads the text into a fresh record of the method; the load's result.
  int load(const std::string& text, CONF_METHOD* method = nullptr, long* line = nullptr) {
    NCONF_free(conf_);
    conf_ = NCONF_new(method);
    BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    int ret = NCONF_load_bio(conf_, in, line);
    BIO_free(in);
    return ret;
  }

  // The value, or "<none>" when there is none (its error is dropped).
  std::string value(const char* section, const char* name) {
    const char* v = NCONF_get_string(conf_, section, name);
    if (v == nullptr) ERR_clear_error();
    return v != nullptr ? v : "<none>";
  }

  // The names and values of a section, "name=value;..." in list order.
  std::string section(const char* name) {
    STACK_OF(CONF_VALUE)* values = NCONF_get_section(conf_, name);
    if (values == nullptr) return "<none>";
    std::string out;
    for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
      auto* v = sk_CONF_VALUE_value(values, i);
      out += std::string(v->name) + "=" + v->value + ";";
    }
    return out;
  }

  std::string folder_;
  CONF* conf_ = nullptr;
};

}  // namespace conf_test
