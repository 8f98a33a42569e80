// PKCS#1 v1.5 blocks: type 1 for signatures, type 2 for encryption.
#include <cstring>

#include "crypto/err/err_local.h"
#include "crypto/rsa/rsa_ct.h"
#include "crypto/rsa/rsa_local.h"
#include "crypto/rsa/rsa_pk1_random.h"

namespace {

// Builds and parses PKCS#1 v1.5 blocks, laid out as a zero byte, a type byte, padding, a zero
// separator and the data. Type 1 pads with 0xff and its parser stops at the first error with a
// specific reason. Type 2 pads with nonzero random bytes and its parser merges all findings on the
// decrypted bytes into one mask and one error.
constexpr const char* source_path = "crypto/rsa/rsa_pk1";

}  // namespace

extern "C" {

int RSA_padding_add_PKCS1_type_1(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  if (flen > tlen - RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(RSA_F_RSA_PADDING_ADD_PKCS1_TYPE_1, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  // Three bytes go to the leading zero, the type and the separator: tlen 256 and flen 51 leave 202
  // bytes of padding.
  int pad = tlen - 3 - flen;
  to[0] = 0;
  to[1] = 1;
  std::memset(to + 2, 0xff, static_cast<size_t>(pad));
  to[2 + pad] = 0;
  std::memcpy(to + 3 + pad, from, static_cast<size_t>(flen));
  return 1;
}

int RSA_padding_check_PKCS1_type_1(unsigned char* to, int tlen, const unsigned char* from, int flen,
                                   int num) {
  constexpr int func = RSA_F_RSA_PADDING_CHECK_PKCS1_TYPE_1;
  if (num < RSA_PKCS1_PADDING_SIZE) return -1;
  const unsigned char* p = from;
  // The leading zero is optional in the input: a block of num bytes must start with it, and one of
  // num - 1 bytes is taken as having lost it.
  if (flen == num) {
    if (*p++ != 0x00) {
      rsa_raise(func, RSA_R_INVALID_PADDING, source_path);
      return -1;
    }
    --flen;
  }
  if (num != flen + 1 || *p++ != 0x01) {
    rsa_raise(func, RSA_R_BLOCK_TYPE_IS_NOT_01, source_path);
    return -1;
  }
  int rest = flen - 1;
  int i = 0;
  for (; i < rest; ++i, ++p) {
    if (*p == 0xff) continue;
    if (*p == 0x00) {
      ++p;
      break;
    }
    rsa_raise(func, RSA_R_BAD_FIXED_HEADER_DECRYPT, source_path);
    return -1;
  }
  // Running off the end means no separator was seen. A separator in the last byte stops at rest -
  // 1 and is valid, giving an empty message.
  if (i == rest) {
    rsa_raise(func, RSA_R_NULL_BEFORE_BLOCK_MISSING, source_path);
    return -1;
  }
  if (i < 8) {
    rsa_raise(func, RSA_R_BAD_PAD_BYTE_COUNT, source_path);
    return -1;
  }
  // For a full 256-byte block rest is 254; after 202 padding bytes that leaves 51 bytes of data.
  int mlen = rest - i - 1;
  if (mlen > tlen) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE, source_path);
    return -1;
  }
  std::memcpy(to, p, static_cast<size_t>(mlen));
  return mlen;
}

int RSA_padding_add_PKCS1_type_2(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  constexpr int func = RSA_F_RSA_PADDING_ADD_PKCS1_TYPE_2;
  if (flen > tlen - RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  int pad = tlen - 3 - flen;
  to[0] = 0;
  to[1] = 2;
  // Padding must contain no zero, since the parser takes the first zero as the separator.
  if (!rsa_nonzero_random(to + 2, pad)) return 0;
  to[2 + pad] = 0;
  std::memcpy(to + 3 + pad, from, static_cast<size_t>(flen));
  return 1;
}

int RSA_padding_check_PKCS1_type_2(unsigned char* to, int tlen, const unsigned char* from, int flen,
                                   int num) {
  constexpr int func = RSA_F_RSA_PADDING_CHECK_PKCS1_TYPE_2;
  if (tlen <= 0 || flen <= 0) return -1;
  if (flen > num || num < RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(func, RSA_R_PKCS_DECODING_ERROR, source_path);
    return -1;
  }
  rsa_ct_block block(from, flen, num);
  unsigned char* em = block.get();
  if (em == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  // These checks are combined without branching, so the code does not reveal which of them failed.
  rsa_mask good = rsa_ct_is_zero(em[0]) & rsa_ct_eq(em[1], 2);
  int zero_index = rsa_ct_first_zero(em, 2, num);
  // At least eight padding bytes before the separator.
  good &= rsa_ct_ge_int(zero_index, 2 + 8);
  // With num 256 and the separator at 10, the earliest allowed place, the message has 245 bytes.
  int mlen = num - zero_index - 1;
  good &= rsa_ct_ge_int(tlen, mlen);
  rsa_ct_compact_copy(to, tlen, em, num, RSA_PKCS1_PADDING_SIZE, mlen, good);
  // Raised on every block and then cleared under the mask, so success and failure follow the same
  // steps.
  rsa_raise(func, RSA_R_PKCS_DECODING_ERROR, source_path);
  err_clear_last_constant_time(static_cast<int>(1 & good));
  return bn_ct_select_int(good, mlen, -1);
}

}  // extern "C"
