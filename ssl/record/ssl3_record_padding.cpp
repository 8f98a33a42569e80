// Removal of the CBC padding of a decrypted record, decided without a
// branch on the padding: the whole window it can occupy is checked.
#include "ssl/record/record_ct.h"
#include "ssl/record/record_prot.h"

namespace {

constexpr std::size_t max_padding = 256;

}  // namespace

int tls1_cbc_remove_padding(const SSL* s, SSL3_RECORD* rec, std::size_t block_size,
                            std::size_t mac_size) {
  const std::size_t overhead = 1 + mac_size;
  if (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_EXPLICIT_IV) {
    if (rec->length < overhead + block_size) return 0;
    rec->data += block_size;
    rec->input += block_size;
    rec->length -= block_size;
    rec->orig_len -= block_size;
  } else if (rec->length < overhead) {
    return 0;
  }
  // Behind a barrier, so that the compiler cannot fold it into the
  // addresses of the bytes checked.
  const std::size_t padding_length = ct_barrier(rec->data[rec->length - 1]);
  // A stitched cipher-and-MAC mode has checked its padding already.
  if (EVP_CIPHER_flags(EVP_CIPHER_CTX_cipher(s->enc_read_ctx)) & EVP_CIPH_FLAG_AEAD_CIPHER) {
    rec->length -= padding_length + 1;
    return 1;
  }
  ct_mask good = ct_ge(rec->length, overhead + padding_length);
  std::size_t to_check = max_padding;
  if (to_check > rec->length) to_check = rec->length;
  const unsigned char* last = rec->data + rec->length - 1;
  for (std::size_t i = 0; i < to_check; ++i) {
    // A copy of i the compiler cannot relate to the address, or it would
    // rebase the loop on the padding length.
    const ct_mask in_padding = ct_ge(padding_length, ct_barrier(i));
    const unsigned char b = last[0 - i];
    good &= ~(in_padding & (padding_length ^ b));
  }
  // Only the low byte of each comparison counts.
  good = ct_eq(0xff, good & 0xff);
  rec->length -= good & (padding_length + 1);
  return ct_select_int(good, 1, -1);
}
