// ANSI X9.31 signature blocks and their hash identifiers.
#include <cstring>

#include "crypto/rsa/rsa_local.h"

namespace {

constexpr const char* source_path = "crypto/rsa/rsa_x931";

}  // namespace

extern "C" {

int RSA_padding_add_X931(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  // The header, the data and the trailer leave j bytes for the padding.
  int j = tlen - flen - 2;
  if (j < 0) {
    rsa_raise(RSA_F_RSA_PADDING_ADD_X931, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return -1;
  }
  unsigned char* p = to;
  if (j == 0) {
    *p++ = 0x6a;
  } else {
    *p++ = 0x6b;
    if (j > 1) {
      std::memset(p, 0xbb, static_cast<size_t>(j - 1));
      p += j - 1;
    }
    *p++ = 0xba;
  }
  std::memcpy(p, from, static_cast<size_t>(flen));
  p[flen] = 0xcc;
  return 1;
}

int RSA_padding_check_X931(unsigned char* to, int tlen, const unsigned char* from, int flen,
                           int num) {
  constexpr int func = RSA_F_RSA_PADDING_CHECK_X931;
  const unsigned char* p = from;
  // A header and a trailer at least.
  if (num != flen || flen < 2 || (*p != 0x6a && *p != 0x6b)) {
    rsa_raise(func, RSA_R_INVALID_HEADER, source_path);
    return -1;
  }
  int j;
  if (*p++ == 0x6b) {
    j = flen - 3;
    int i = 0;
    for (; i < j; ++i, ++p) {
      if (*p == 0xba) break;
      if (*p != 0xbb) {
        rsa_raise(func, RSA_R_INVALID_PADDING, source_path);
        return -1;
      }
    }
    if (i == 0) {
      rsa_raise(func, RSA_R_INVALID_PADDING, source_path);
      return -1;
    }
    j -= i;
    if (i < flen - 3) ++p;  // past the 0xBA
  } else {
    j = flen - 2;
  }
  if (p[j] != 0xcc) {
    rsa_raise(func, RSA_R_INVALID_TRAILER, source_path);
    return -1;
  }
  // The data must fit the caller's buffer.
  if (j > tlen) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE, source_path);
    return -1;
  }
  std::memcpy(to, p, static_cast<size_t>(j));
  return j;
}

int RSA_X931_hash_id(int nid) {
  switch (nid) {
    case rsa_nid::sha1:
      return 0x33;
    case rsa_nid::sha256:
      return 0x34;
    case rsa_nid::sha384:
      return 0x36;
    case rsa_nid::sha512:
      return 0x35;
    default:
      return -1;
  }
}

}  // extern "C"
