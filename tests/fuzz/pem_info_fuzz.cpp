// Fuzz target of the PEM bundle reader: the input is a stream of blocks
// read into entries (with a fixed pass phrase), appended to a list that
// already holds one entry, which a failing read must leave alone; every
// entry is then written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  BIO* in = BIO_new_mem_buf(data, static_cast<int>(size));
  STACK_OF(X509_INFO)* list = sk_X509_INFO_new_null();
  X509_INFO* first = X509_INFO_new();
  sk_X509_INFO_push(list, first);
  STACK_OF(X509_INFO)* read = PEM_X509_INFO_read_bio(in, list, nullptr, const_cast<char*>("fuzz"));
  if (read == nullptr && (sk_X509_INFO_num(list) != 1 || sk_X509_INFO_value(list, 0) != first)) std::abort();
  if (read != nullptr && read != list) std::abort();
  BIO* out = BIO_new(BIO_s_null());
  for (int i = 0; i < sk_X509_INFO_num(list); ++i) {
    X509_INFO* xi = sk_X509_INFO_value(list, i);
    PEM_X509_INFO_write_bio(out, xi, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_X509_INFO_write_bio(out, xi, const_cast<EVP_CIPHER*>(EVP_aes_128_cbc()),
                            reinterpret_cast<unsigned char*>(const_cast<char*>("fuzz")), 4, nullptr, nullptr);
  }
  BIO_free(out);
  sk_X509_INFO_pop_free(list, X509_INFO_free);
  BIO_free(in);
  ERR_clear_error();
  return 0;
}
