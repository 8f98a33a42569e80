// Fuzz target of CA-name files: the input is a PEM file read through DOS
// into a new list and added to a list that holds a name already. A list
// read never holds a name twice; a failed addition leaves the list as it
// was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"
#include "tolvane/x509.h"

namespace {

const std::string& folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qz_ca_names_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    standin_set_assign("QZCAFUZZ", pattern);
    return std::string(pattern);
  }();
  return dir;
}

void check_unique(const STACK_OF(X509_NAME) * names) {
  for (int i = 0; i < sk_X509_NAME_num(names); ++i) {
    for (int j = i + 1; j < sk_X509_NAME_num(names); ++j) {
      if (X509_NAME_cmp(sk_X509_NAME_value(names, i), sk_X509_NAME_value(names, j)) == 0)
        std::abort();
    }
  }
}

STACK_OF(X509_NAME) * list_with_one_name() {
  STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
  X509_NAME* name = X509_NAME_new();
  if (names == nullptr || name == nullptr ||
      !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("Fuzz CA"), -1, -1, 0) ||
      !sk_X509_NAME_push(names, name)) {
    std::abort();
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const std::string file = folder() + "/cas.pem";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  STACK_OF(X509_NAME)* loaded = SSL_load_client_CA_file("QZCAFUZZ:cas.pem");
  if (loaded != nullptr && sk_X509_NAME_num(loaded) == 0) std::abort();
  check_unique(loaded);
  sk_X509_NAME_pop_free(loaded, X509_NAME_free);

  STACK_OF(X509_NAME)* names = list_with_one_name();
  const std::vector<const X509_NAME*> before = {sk_X509_NAME_value(names, 0)};
  if (SSL_add_file_cert_subjects_to_stack(names, "QZCAFUZZ:cas.pem") == 1) {
    check_unique(names);
  } else if (sk_X509_NAME_num(names) != 1 || sk_X509_NAME_value(names, 0) != before[0]) {
    std::abort();
  }
  sk_X509_NAME_pop_free(names, X509_NAME_free);
  ERR_clear_error();
  return 0;
}
