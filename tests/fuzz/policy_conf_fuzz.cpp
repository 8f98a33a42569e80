// Fuzz target of the extension texts that read sections of their own:
// certificate policies (policy and notice sections), proxy certificate
// information (sections, policy files) and Strong Extranet IDs. The first
// byte picks the extension, the rest of the first line is its value, and
// what follows is the configuration text of the sections. An extension
// that is made passes the checks of extension_check.h.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension_check.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char* extensions[] = {"certificatePolicies", "proxyCertInfo", "SXNetID"};

// Policy files are named in the input: only plain names in the folder of
// the target's own files are read, never a device or a host file.
bool only_own_files(std::string_view input) {
  static const std::string folder = "QZFUZZPCI:";
  for (std::size_t at = input.find("file:"); at != std::string::npos; at = input.find("file:", at + 1)) {
    if (input.substr(at + 5, folder.size()) != folder) return false;
    for (std::size_t i = at + 5 + folder.size(); i < input.size() && input[i] != ',' && input[i] != '\n'; ++i) {
      const unsigned char c = static_cast<unsigned char>(input[i]);
      if (!std::isalnum(c) && c != '.') return false;
    }
  }
  return true;
}

// The same of every value loaded, once the reader has expanded them.
void check_loaded_value(void* item, void* own) {
  const auto* v = static_cast<const CONF_VALUE*>(item);
  if (v->name != nullptr && !only_own_files(v->value)) *static_cast<bool*>(own) = false;
}

void make_policy_files() {
  // The folder outlives every exit handler: a plain array, removed by one.
  static char folder[] = "/tmp/qz_policy_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  standin_set_assign("QZFUZZPCI", folder);
  std::atexit([] { std::system((std::string("rm -rf ") + folder).c_str()); });
  std::FILE* f = std::fopen((std::string(folder) + "/policy").c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fputs("a proxy policy\n", f);
  std::fclose(f);
  f = std::fopen((std::string(folder) + "/empty").c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  static const bool made = (make_policy_files(), true);
  (void)made;
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!only_own_files(input)) return 0;
  const std::size_t nl = input.find('\n');
  const std::string value = input.substr(0, nl);
  const std::string text = nl == std::string::npos ? "" : input.substr(nl + 1);
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  long eline = 0;
  bool own = true;
  if (NCONF_load_bio(conf, in, &eline) == 1) TOLVANE_LH_doall_arg(conf->data, check_loaded_value, &own);
  if (own && conf->data != nullptr) {
    X509V3_CTX ctx{};
    X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx, conf);
    X509_EXTENSION* ext = X509V3_EXT_nconf(conf, &ctx, extensions[data[0] % 3], value.c_str());
    if (ext != nullptr) check_extension(ext, value.c_str());
    X509_EXTENSION_free(ext);
  }
  BIO_free(in);
  NCONF_free(conf);
  ERR_clear_error();
  return 0;
}
