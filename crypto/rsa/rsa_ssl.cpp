// Type 2 blocks with the SSL rollback marker: eight bytes 0x03 before the
// separator tell a server that the client could speak a later version.
#include <cstring>

#include "crypto/err/err_local.h"
#include "crypto/rsa/rsa_ct.h"
#include "crypto/rsa/rsa_local.h"
#include "crypto/rsa/rsa_pk1_random.h"

namespace {

// Adds and checks the encryption padding that carries the rollback marker. The block is 00 02,
// nonzero random bytes, eight 03 bytes, a 00 separator and the data. The check refuses a block
// that has the marker, and it folds its conditions into masks so that the block's contents choose
// no branch here.
constexpr const char* source_path = "crypto/rsa/rsa_ssl";
constexpr int marker_length = 8;

}  // namespace

extern "C" {

int RSA_padding_add_SSLv23(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  constexpr int func = RSA_F_RSA_PADDING_ADD_SSLV23;
  if (flen > tlen - RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  // With tlen 128 and flen 48, pad is 69: the marker fills offsets 71 to 78, the separator is at
  // 79 and the data runs from 80 to 127.
  int pad = tlen - RSA_PKCS1_PADDING_SIZE - flen;
  to[0] = 0;
  to[1] = 2;
  if (!rsa_nonzero_random(to + 2, pad)) return 0;
  std::memset(to + 2 + pad, 0x03, marker_length);
  to[2 + pad + marker_length] = 0;
  std::memcpy(to + 3 + pad + marker_length, from, static_cast<size_t>(flen));
  return 1;
}

int RSA_padding_check_SSLv23(unsigned char* to, int tlen, const unsigned char* from, int flen,
                             int num) {
  constexpr int func = RSA_F_RSA_PADDING_CHECK_SSLV23;
  if (tlen <= 0 || flen <= 0) return -1;
  if (flen > num || num < RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(func, RSA_R_DATA_TOO_SMALL, source_path);
    return -1;
  }
  rsa_ct_block block(from, flen, num);
  unsigned char* em = block.get();
  if (em == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  rsa_mask good = rsa_ct_is_zero(em[0]) & rsa_ct_eq(em[1], 2);
  int reason = bn_ct_select_int(good, 0, RSA_R_BLOCK_TYPE_IS_NOT_02);
  int zero_index = rsa_ct_first_zero(em, 2, num);
  // The run of 0x03 bytes just before the separator.
  int threes = 0;
  // Any byte other than 03 resets the count, and from the separator on it is frozen, so the loop
  // visits every byte whatever the block holds.
  for (int i = 2; i < num; ++i) {
    rsa_mask before_zero = rsa_ct_lt_int(i, zero_index);
    int counted = bn_ct_select_int(rsa_ct_eq(em[i], 3), threes + 1, 0);
    threes = bn_ct_select_int(before_zero, counted, threes);
  }
  // At least eight padding bytes must lie between the 02 and the separator, so offset 10 is the
  // earliest allowed.
  rsa_mask step = rsa_ct_ge_int(zero_index, 2 + 8);
  // good & ~step is set only at the first failing test, so a later failure does not replace the
  // reason.
  reason = bn_ct_select_int(good & ~step, RSA_R_NULL_BEFORE_BLOCK_MISSING, reason);
  good &= step;
  step = rsa_ct_lt_int(threes, marker_length);
  reason = bn_ct_select_int(good & ~step, RSA_R_SSLV3_ROLLBACK_ATTACK, reason);
  good &= step;
  // A separator at 79 in a block of 128 leaves 48 bytes of data.
  int mlen = num - zero_index - 1;
  step = rsa_ct_ge_int(tlen, mlen);
  reason = bn_ct_select_int(good & ~step, RSA_R_DATA_TOO_LARGE, reason);
  good &= step;
  rsa_ct_compact_copy(to, tlen, em, num, RSA_PKCS1_PADDING_SIZE, mlen, good);
  // Raised on success too, then removed through the mask, so both outcomes make the same calls.
  rsa_raise(func, reason, source_path);
  err_clear_last_constant_time(static_cast<int>(1 & good));
  return bn_ct_select_int(good, mlen, -1);
}

}  // extern "C"
