// Fuzz target of extensions from configuration text. The input's first
// line is the extension name, the rest (up to a NUL) its value, read with a
// small configuration of sections at hand. An extension that is made
// passes the checks of extension_check.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extension_check.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

CONF* sections() {
  static const char text[] =
      "[dn]\nC = SE\nO = Org\n1.OU = A\n+CN = B\n"
      "[bc]\nCA = TRUE\npathlen = 2\n"
      "[gen]\nx = INT:5\n";
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text, -1);
  long eline = 0;
  if (NCONF_load_bio(conf, in, &eline) != 1) std::abort();
  BIO_free(in);
  return conf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static CONF* conf = sections();
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string input(text, std::find(text, text + size, '\0'));
  // A proxy policy "file:" would read a host file of the input's choosing;
  // fuzz_policy_conf reads policy files of its own.
  if (input.find("file:") != std::string::npos) return 0;
  const std::size_t nl = input.find('\n');
  const std::string name = input.substr(0, nl);
  const std::string value = nl == std::string::npos ? "" : input.substr(nl + 1);
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, input.size() % 2 ? X509V3_CTX_TEST : 0);
  X509V3_set_nconf(&ctx, conf);
  X509_EXTENSION* ext = X509V3_EXT_nconf(conf, &ctx, name.c_str(), value.c_str());
  if (ext != nullptr) check_extension(ext, value.c_str());
  X509_EXTENSION_free(ext);
  ERR_clear_error();
  return 0;
}
