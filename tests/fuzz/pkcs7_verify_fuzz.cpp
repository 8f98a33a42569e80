// Fuzz target of PKCS#7 content processing on received messages: the
// first byte picks DER or S/MIME; the message is verified (no certificate
// paths) with its own content and with separate content, and its reading
// chain is built and read to the end.
#include <cstddef>
#include <cstdint>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

void drain(BIO* chain) {
  char buf[256];
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
}

void check(PKCS7* p7, BIO* bcont) {
  static const char separate[] = "separate content\r\n";
  BIO* out = BIO_new(BIO_s_mem());
  PKCS7_verify(p7, nullptr, nullptr, bcont, out, PKCS7_NOVERIFY);
  PKCS7_verify(p7, nullptr, nullptr, bcont, out, PKCS7_NOVERIFY | PKCS7_TEXT);
  BIO* extra = BIO_new_mem_buf(separate, sizeof separate - 1);
  PKCS7_verify(p7, nullptr, nullptr, extra, out, PKCS7_NOVERIFY | PKCS7_NOSIGS);
  BIO_free(extra);
  BIO_free(out);
  if (BIO* chain = PKCS7_dataDecode(p7, nullptr, nullptr, nullptr)) {
    drain(chain);
    BIO_free_all(chain);
  }
}

void message(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const bool mime = (data[0] & 1) != 0;
  ++data;
  --size;
  if (!mime) {
    const unsigned char* p = data;
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(size));
    if (p7 == nullptr) return;
    check(p7, nullptr);
    PKCS7_free(p7);
    return;
  }
  BIO* in = BIO_new_mem_buf(data, static_cast<int>(size));
  BIO* bcont = nullptr;
  PKCS7* p7 = SMIME_read_PKCS7(in, &bcont);
  if (p7 != nullptr) check(p7, bcont);
  PKCS7_free(p7);
  BIO_free(bcont);
  BIO_free(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  message(data, size);
  ERR_clear_error();
  return 0;
}
