// Fuzz target of the configuration reader: the first byte chooses the
// method, the rest is the text. Whatever loads is walked: every section's
// entries are looked up again by section and name, and the table is dumped.
// A failed load leaves no table behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"

namespace {

void check_entries(const CONF* conf, const CONF_VALUE* section_record) {
  auto* values = reinterpret_cast<STACK_OF(CONF_VALUE)*>(section_record->value);
  if (NCONF_get_section(conf, section_record->section) != values) std::abort();
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    auto* v = sk_CONF_VALUE_value(values, i);
    if (v->section != section_record->section) std::abort();
    if (NCONF_get_string(conf, v->section, v->name) != v->value) std::abort();
  }
}

void walk(void* item, void* conf) {
  auto* v = static_cast<const CONF_VALUE*>(item);
  if (v->name == nullptr) check_entries(static_cast<const CONF*>(conf), v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  CONF* conf = NCONF_new(input[0] % 2 == 0 ? NCONF_default() : NCONF_WIN32());
  BIO* in = BIO_new_mem_buf(input + 1, static_cast<int>(size - 1));
  long line = -1;
  if (NCONF_load_bio(conf, in, &line) == 1) {
    if (line != -1) std::abort();
    TOLVANE_LH_doall_arg(conf->data, walk, conf);
    BIO* out = BIO_new(BIO_s_null());
    NCONF_dump_bio(conf, out);
    BIO_free(out);
  } else {
    if (conf->data != nullptr || line < 0) std::abort();
  }
  BIO_free(in);
  NCONF_free(conf);
  ERR_clear_error();
  return 0;
}
