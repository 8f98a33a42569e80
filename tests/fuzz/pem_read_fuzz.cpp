// Fuzz target of the PEM armour reader. The first input byte sets how many
// bytes each read of the stream gives (1 to 64, through a buffering filter
// that gives the reader its lines) and the reader's flags; the rest is the
// stream, read block by block to its end. Each block's header is parsed and
// its body decrypted with a fixed pass phrase, and the block is written
// back and read again, in the same mode, to the same data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chunked_source.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

void check_round_trip(const char* name, const char* header, const unsigned char* data, long len, unsigned int flags) {
  BIO* out = BIO_new(BIO_s_mem());
  if (PEM_write_bio(out, name, header, data, len) > 0) {
    char* n2 = nullptr;
    char* h2 = nullptr;
    unsigned char* d2 = nullptr;
    long l2 = 0;
    if (!PEM_read_bio_ex(out, &n2, &h2, &d2, &l2, flags)) std::abort();
    if (l2 != len || std::memcmp(d2, data, static_cast<size_t>(len)) != 0) std::abort();
    CRYPTO_free(n2, __FILE__, __LINE__);
    CRYPTO_free(h2, __FILE__, __LINE__);
    CRYPTO_free(d2, __FILE__, __LINE__);
  }
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  chunked_source s(data + 1, size - 1, (data[0] & 0x3f) + 1);
  constexpr unsigned int modes[] = {0, PEM_FLAG_COMPATIBLE, PEM_FLAG_ONLY_B64, PEM_FLAG_SECURE | PEM_FLAG_COMPATIBLE};
  const unsigned int flags = modes[data[0] >> 6];
  BIO* in = BIO_push(BIO_new(BIO_f_buffer()), s.new_bio());
  for (int blocks = 0; blocks < 64; ++blocks) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* body = nullptr;
    long len = 0;
    if (!PEM_read_bio_ex(in, &name, &header, &body, &len, flags)) {
      if (name != nullptr || header != nullptr || body != nullptr || len != 0) std::abort();
      break;
    }
    if (len <= 0 || std::strchr(name, '\n') != nullptr) std::abort();
    check_round_trip(name, header, body, len, flags);
    EVP_CIPHER_INFO cipher;
    const std::string kept(header);
    if (PEM_get_EVP_CIPHER_INFO(header, &cipher)) {
      if (kept != header) std::abort();
      long plain = len;
      if (PEM_do_header(&cipher, body, &plain, nullptr, const_cast<char*>("fuzz")) && (plain < 0 || plain > len))
        std::abort();
    }
    CRYPTO_free(name, __FILE__, __LINE__);
    CRYPTO_free(header, __FILE__, __LINE__);
    CRYPTO_free(body, __FILE__, __LINE__);
  }
  BIO_free_all(in);
  ERR_clear_error();
  return 0;
}
