// Fuzz target of the key-blob and PVK readers (the first byte picks the
// reader: 0 private and 1 public blob from memory, 2 and 3 from a stream,
// any other a PVK file under the pass phrase "fuzz"). A key that reads is
// written as a blob and a PVK file again, and those read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"

namespace {

int fuzz_pass_phrase(char* buf, int size, int, void*) {
  if (size < 4) return -1;
  std::memcpy(buf, "fuzz", 4);
  return 4;
}

// What we write reads back as a key.
void write_and_read_back(EVP_PKEY* key) {
  BIO* out = BIO_new(BIO_s_mem());
  if (i2b_PrivateKey_bio(out, key) > 0) {
    EVP_PKEY* again = b2i_PrivateKey_bio(out);
    if (again == nullptr) std::abort();
    EVP_PKEY_free(again);
  }
  if (i2b_PublicKey_bio(out, key) > 0) {
    EVP_PKEY* again = b2i_PublicKey_bio(out);
    if (again == nullptr) std::abort();
    EVP_PKEY_free(again);
  }
  if (i2b_PVK_bio(out, key, 1, fuzz_pass_phrase, nullptr) > 0) {
    EVP_PKEY* again = b2i_PVK_bio(out, fuzz_pass_phrase, nullptr);
    if (again == nullptr) std::abort();
    EVP_PKEY_free(again);
  }
  BIO_free(out);
}

void read_key(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t mode = data[0];
  const unsigned char* p = data + 1;
  const long len = static_cast<long>(size - 1);
  EVP_PKEY* key = nullptr;
  if (mode < 2) {
    key = mode == 0 ? b2i_PrivateKey(&p, len) : b2i_PublicKey(&p, len);
    if (p != data + 1) std::abort();
  } else {
    BIO* in = BIO_new_mem_buf(p, static_cast<int>(len));
    key = mode == 2 ? b2i_PrivateKey_bio(in) : mode == 3 ? b2i_PublicKey_bio(in) : b2i_PVK_bio(in, fuzz_pass_phrase, nullptr);
    BIO_free(in);
  }
  if (key == nullptr) return;
  write_and_read_back(key);
  EVP_PKEY_free(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  read_key(data, size);
  ERR_clear_error();
  return 0;
}
