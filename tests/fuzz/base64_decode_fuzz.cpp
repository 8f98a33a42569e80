// Fuzz target of the base64 decoders. The first byte picks the split of
// the streaming decoder's input, the read size of the base64 filter and its
// mode (bit 0: unbroken base64; bit 1: the alternative alphabet for the
// codec); the rest is the text. The codec may produce at most 3 bytes for
// every 4 digits it took, the filter no more than that for the whole text,
// and whatever either decoded must encode and decode back to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/evp/encode_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The streaming decoder over pieces of the text, up to its first result
// that is not "more data expected".
Bytes stream_decode(EVP_ENCODE_CTX* ctx, const unsigned char* text, size_t size, size_t piece, unsigned flags) {
  EVP_DecodeInit(ctx);
  evp_encode_ctx_set_flags(ctx, flags);
  Bytes out;
  for (size_t off = 0; off < size; off += piece) {
    const size_t n = std::min(piece, size - off);
    Bytes buf(n + 80);
    int got = -1;
    const int rv = EVP_DecodeUpdate(ctx, buf.data(), &got, text + off, static_cast<int>(n));
    if (got < 0 || static_cast<size_t>(got) > (n + 64) / 4 * 3) std::abort();
    out.insert(out.end(), buf.begin(), buf.begin() + got);
    if (EVP_ENCODE_CTX_num(ctx) < 0 || EVP_ENCODE_CTX_num(ctx) > 64) std::abort();
    if (rv <= 0) return out;
  }
  unsigned char last[64];
  int got = -1;
  if (EVP_DecodeFinal(ctx, last, &got) == 1) out.insert(out.end(), last, last + got);
  return out;
}

void check_round_trip(EVP_ENCODE_CTX* ctx, const Bytes& data) {
  Bytes text(data.size() / 3 * 4 + 8);
  const int n = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(data.size()));
  Bytes back(text.size());
  EVP_DecodeInit(ctx);
  int got = -1;
  if (EVP_DecodeUpdate(ctx, back.data(), &got, text.data(), n) < 0) std::abort();
  int last = 0;
  if (EVP_DecodeFinal(ctx, back.data() + got, &last) != 1) std::abort();
  back.resize(static_cast<size_t>(got + last));
  if (back != data) std::abort();
}

Bytes filter_decode(const unsigned char* text, size_t size, int read_size, bool unbroken) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_write(mem, text, static_cast<int>(size));
  BIO_set_mem_eof_return(mem, 0);
  BIO* b64 = BIO_push(BIO_new(BIO_f_base64()), mem);
  if (unbroken) BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
  Bytes out;
  Bytes buf(static_cast<size_t>(read_size));
  int n;
  while ((n = BIO_read(b64, buf.data(), read_size)) > 0) {
    if (n > read_size) std::abort();
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  BIO_free_all(b64);
  if (out.size() > size / 4 * 3 + 3) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const unsigned char* text = data + 1;
  const size_t text_size = std::min<size_t>(size - 1, 1 << 16);
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  const Bytes streamed = stream_decode(ctx, text, text_size, (mode >> 2) + 1, mode & 2 ? EVP_ENCODE_CTX_ALT_ALPHABET : 0);
  if ((mode & 2) == 0) check_round_trip(ctx, streamed);
  check_round_trip(ctx, filter_decode(text, text_size, static_cast<int>((mode >> 2) * 37 + 1), (mode & 1) != 0));
  Bytes block(text_size / 4 * 3 + 3);
  if (EVP_DecodeBlock(block.data(), text, static_cast<int>(text_size)) > static_cast<int>(block.size())) std::abort();
  EVP_ENCODE_CTX_free(ctx);
  ERR_clear_error();
  return 0;
}
