/*
 * Computes MDC2, a hash built from DES, over two 8-byte chaining values, h and hh. MDC2_Init sets
 * both, MDC2_Update holds back an incomplete block and sends whole ones to mdc2_body, and
 * MDC2_Final pads what is left and writes h followed by hh.
 */
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/digest_oneshot.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/mdc2.h"

namespace {

OPENER_GLOBAL(unsigned char[MDC2_DIGEST_LENGTH], mdc2_result);

// Each 8-byte block is encrypted under h and under hh; the two results,
// XORed with the block, give the new h and hh with their right halves
// exchanged.
void mdc2_body(MDC2_CTX* c, const unsigned char* in, std::size_t len) {
  DES_key_schedule k;
  for (std::size_t i = 0; i < len; i += 8, in += 8) {
    const DES_LONG x0 = tolv::load_le32(in), x1 = tolv::load_le32(in + 4);
    // The encryption works in place, so each gets its own copy while x0 and x1 stay intact for the
    // XOR below.
    DES_LONG d[2] = {x0, x1}, dd[2] = {x0, x1};
    // Bits 6 and 5 of the first byte are forced to 10 in h and to 01 in hh, so the two DES keys
    // always differ. The starting bytes 0x52 and 0x25 already have this form.
    c->h[0] = static_cast<unsigned char>((c->h[0] & 0x9f) | 0x40);
    c->hh[0] = static_cast<unsigned char>((c->hh[0] & 0x9f) | 0x20);
    DES_set_odd_parity(&c->h);
    DES_set_key_unchecked(&c->h, &k);
    DES_encrypt1(d, &k, DES_ENCRYPT);
    DES_set_odd_parity(&c->hh);
    DES_set_key_unchecked(&c->hh, &k);
    DES_encrypt1(dd, &k, DES_ENCRYPT);
    tolv::store_le32(c->h, x0 ^ d[0]);
    tolv::store_le32(c->h + 4, x1 ^ dd[1]);
    tolv::store_le32(c->hh, x0 ^ dd[0]);
    tolv::store_le32(c->hh + 4, x1 ^ d[1]);
  }
  TOLVANE_cleanse(&k, sizeof k);
}

}  // namespace

extern "C" int MDC2_Init(MDC2_CTX* c) {
  c->num = 0;
  c->pad_type = 1;
  std::memset(c->h, 0x52, MDC2_BLOCK);
  std::memset(c->hh, 0x25, MDC2_BLOCK);
  return 1;
}

extern "C" int MDC2_Update(MDC2_CTX* c, const unsigned char* data, size_t len) {
  if (len == 0) return 1;
  if (std::size_t n = c->num; n != 0) {
    // Input that exactly fills the block does not return here: with n = 5 and len = 3, 3 < 3 is
    // false, so the block is processed at once and num stays below 8 between calls.
    if (len < MDC2_BLOCK - n) {
      std::memcpy(c->data + n, data, len);
      c->num += static_cast<unsigned>(len);
      return 1;
    }
    std::memcpy(c->data + n, data, MDC2_BLOCK - n);
    c->num = 0;
    mdc2_body(c, c->data, MDC2_BLOCK);
    data += MDC2_BLOCK - n;
    len -= MDC2_BLOCK - n;
  }
  // Rounds down to a multiple of the block size, which must be a power of two: 21 bytes give 16
  // processed and 5 kept.
  std::size_t whole = len & ~std::size_t{MDC2_BLOCK - 1};
  mdc2_body(c, data, whole);
  std::memcpy(c->data, data + whole, len - whole);
  c->num = static_cast<unsigned>(len - whole);
  return 1;
}

// The record is neither wiped nor reset: num and data keep their values.
extern "C" int MDC2_Final(unsigned char* md, MDC2_CTX* c) {
  std::size_t n = c->num;
  // Pad type 1 fills a partial block with zeros and adds nothing after a whole one. Type 2 always
  // appends 0x80 first, so a message ending on a block boundary gets an extra block of 0x80 and
  // seven zeros.
  if (n > 0 || c->pad_type == 2) {
    if (c->pad_type == 2) c->data[n++] = 0x80;
    std::memset(c->data + n, 0, MDC2_BLOCK - n);
    mdc2_body(c, c->data, MDC2_BLOCK);
  }
  std::memcpy(md, c->h, MDC2_BLOCK);
  std::memcpy(md + MDC2_BLOCK, c->hh, MDC2_BLOCK);
  return 1;
}

extern "C" unsigned char* MDC2(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<MDC2_CTX>(MDC2_Init, MDC2_Update, MDC2_Final, data, len, md,
                                        *mdc2_result);
}
