// The RC2 records: ECB, CBC, 64-bit CFB and OFB with a variable key length
// and effective key bits, which the ASN.1 parameters of RFC 2268 carry as
// a version number beside the IV.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/e_block_family.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"
#include "tolvane/fatal.h"
#include "tolvane/rc2.h"

namespace {

// Keeps an RC2 schedule beside a separate count of effective key bits, which may differ from the
// key length. rc2_ctrl first fills that count from the key length, a caller may then change it,
// and rc2_init_key reads it to build the schedule, so a later change has no effect until the next
// keying. The ASN.1 pair moves the count, as a version number, and the IV between the context and
// the algorithm parameters. Reading parameters sets both the count and the key length, so it
// belongs before the key is given.
constexpr const char* source_path = "crypto/evp/e_rc2";

struct EVP_RC2_KEY {
  int key_bits;  // effective key bits
  RC2_KEY ks;
};

RC2_KEY* rc2_schedule(EVP_RC2_KEY* s) { return &s->ks; }

using rc2_traits = block_family::routines<EVP_RC2_KEY, rc2_schedule, RC2_ecb_encrypt,
                                          RC2_cbc_encrypt, RC2_cfb64_encrypt, RC2_ofb64_encrypt>;

EVP_RC2_KEY* rc2_state(EVP_CIPHER_CTX* ctx) { return block_family::state_of<rc2_traits>(ctx); }

int rc2_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* s = rc2_state(ctx);
  RC2_set_key(&s->ks, EVP_CIPHER_CTX_key_length(ctx), key, s->key_bits);
  return 1;
}

int rc2_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  auto* s = rc2_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      // A newly bound cipher starts at full strength: 16 key bytes give 128 bits, 5 give 40.
      // Changing the key length afterwards leaves this count alone.
      s->key_bits = EVP_CIPHER_CTX_key_length(ctx) * 8;
      return 1;
    case EVP_CTRL_GET_RC2_KEY_BITS:
      *static_cast<int*>(ptr) = s->key_bits;
      return 1;
    case EVP_CTRL_SET_RC2_KEY_BITS:
      if (arg <= 0) return 0;
      s->key_bits = arg;
      return 1;
    default:
      return -1;
  }
}

// The RFC 2268 version numbers of the effective key sizes.
struct rc2_version {
  int key_bits;
  long version;
};
// Searched in both directions, so no size or version may appear twice: 128 bits are written as 58,
// and 58 reads back as 128.
constexpr rc2_version rc2_versions[] = {{128, 58}, {64, 120}, {40, 160}};

long rc2_meth_to_magic(EVP_CIPHER_CTX* ctx) {
  int key_bits = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GET_RC2_KEY_BITS, 0, &key_bits) <= 0) return 0;
  for (const auto& v : rc2_versions) {
    if (v.key_bits == key_bits) return v.version;
  }
  return 0;
}

int rc2_magic_to_meth(long version) {
  for (const auto& v : rc2_versions) {
    if (v.version == version) return v.key_bits;
  }
  err_raise(ERR_LIB_EVP, EVP_F_RC2_MAGIC_TO_METH, EVP_R_UNSUPPORTED_KEY_SIZE, source_path);
  // No table entry has 0 bits, so 0 can signal an unknown version to the caller.
  return 0;
}

int rc2_set_asn1_type_and_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  if (type == nullptr) return 0;
  // The IV comes from oiv, the value first set, because chaining changes the working IV as data
  // passes.
  return ASN1_TYPE_set_int_octetstring(type, rc2_meth_to_magic(ctx), ctx->oiv,
                                       EVP_CIPHER_CTX_iv_length(ctx));
}

int rc2_get_asn1_type_and_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  if (type == nullptr) return 0;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  const int l = EVP_CIPHER_CTX_iv_length(ctx);
  if (l > static_cast<int>(sizeof iv))
    TOLVANE_die("assertion failed: l <= sizeof(iv)", source_path, __LINE__);
  long version = 0;
  // The stored octet string must have exactly the cipher's IV length, 0 for ECB. This and the
  // version are checked before the context is changed.
  if (ASN1_TYPE_get_int_octetstring(type, &version, iv, l) != l) return -1;
  const int key_bits = rc2_magic_to_meth(version);
  if (key_bits == 0) return -1;
  // Null cipher and key with direction -1 replace only the IV; ECB has none and skips the call.
  if (l > 0 && !EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1)) return -1;
  // Version 120, for example, sets 64 effective bits and an 8-byte key length, ready for the key
  // that follows.
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, key_bits, nullptr) <= 0 ||
      EVP_CIPHER_CTX_set_key_length(ctx, key_bits / 8) <= 0)
    return -1;
  return l;
}

constexpr evp_record::record_functions rc2_functions = {rc2_init_key, rc2_set_asn1_type_and_iv,
                                                        rc2_get_asn1_type_and_iv, rc2_ctrl,
                                                        sizeof(EVP_RC2_KEY)};

// EVP_CIPH_CTRL_INIT asks for EVP_CTRL_INIT when the cipher is bound; without it key_bits would
// not be filled in before keying.
constexpr std::uint32_t variable = EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_CTRL_INIT;

constexpr EVP_CIPHER rc2_ecb = evp_record::make({38, 8, 16, 0, EVP_CIPH_ECB_MODE | variable},
                                                rc2_functions, block_family::ecb<rc2_traits>);
constexpr EVP_CIPHER rc2_cbc = evp_record::make({37, 8, 16, 8, EVP_CIPH_CBC_MODE | variable},
                                                rc2_functions, block_family::cbc<rc2_traits>);
// This record and rc2_64_cbc differ from rc2_cbc only in nid and default key length, from which
// EVP_CTRL_INIT derives 40 and 64 effective bits.
constexpr EVP_CIPHER rc2_40_cbc = evp_record::make({98, 8, 5, 8, EVP_CIPH_CBC_MODE | variable},
                                                   rc2_functions, block_family::cbc<rc2_traits>);
constexpr EVP_CIPHER rc2_64_cbc = evp_record::make({166, 8, 8, 8, EVP_CIPH_CBC_MODE | variable},
                                                   rc2_functions, block_family::cbc<rc2_traits>);
constexpr EVP_CIPHER rc2_cfb = evp_record::make({39, 1, 16, 8, EVP_CIPH_CFB_MODE | variable},
                                                rc2_functions, block_family::cfb<rc2_traits>);
constexpr EVP_CIPHER rc2_ofb = evp_record::make({40, 1, 16, 8, EVP_CIPH_OFB_MODE | variable},
                                                rc2_functions, block_family::ofb<rc2_traits>);

}  // namespace

extern "C" const EVP_CIPHER* EVP_rc2_ecb(void) { return &rc2_ecb; }
extern "C" const EVP_CIPHER* EVP_rc2_cbc(void) { return &rc2_cbc; }
extern "C" const EVP_CIPHER* EVP_rc2_40_cbc(void) { return &rc2_40_cbc; }
extern "C" const EVP_CIPHER* EVP_rc2_64_cbc(void) { return &rc2_64_cbc; }
extern "C" const EVP_CIPHER* EVP_rc2_cfb(void) { return &rc2_cfb; }
extern "C" const EVP_CIPHER* EVP_rc2_ofb(void) { return &rc2_ofb; }
