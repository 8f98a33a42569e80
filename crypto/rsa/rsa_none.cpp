// Raw blocks: the data fills the modulus.
#include <cstring>

#include "crypto/rsa/rsa_local.h"

namespace {

// Handles RSA blocks without padding, where adding demands data of exactly the block length and
// checking restores leading zeros.
constexpr const char* source_path = "crypto/rsa/rsa_none";

}  // namespace

extern "C" {

int RSA_padding_add_none(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  if (flen > tlen) {
    rsa_raise(RSA_F_RSA_PADDING_ADD_NONE, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  if (flen < tlen) {
    rsa_raise(RSA_F_RSA_PADDING_ADD_NONE, RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE, source_path);
    return 0;
  }
  std::memcpy(to, from, static_cast<size_t>(flen));
  return 1;
}

int RSA_padding_check_none(unsigned char* to, int tlen, const unsigned char* from, int flen,
                           int /*num*/) {
  if (flen > tlen) {
    rsa_raise(RSA_F_RSA_PADDING_CHECK_NONE, RSA_R_DATA_TOO_LARGE, source_path);
    return -1;
  }
  // Right-aligns the number: 3 bytes into a tlen of 4 give one zero and then the data. The result
  // is tlen, not flen.
  std::memset(to, 0, static_cast<size_t>(tlen - flen));
  std::memcpy(to + tlen - flen, from, static_cast<size_t>(flen));
  return tlen;
}

}  // extern "C"
