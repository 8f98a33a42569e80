// The controls and text controls of the RSA and RSA-PSS key methods, and
// the restrictions that an RSA-PSS key's parameters put on its contexts.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/rsa/rsa_params.h"
#include "crypto/rsa/rsa_pmeth.h"
#include "tolvane/err.h"

namespace {

// Checks the settings of an RSA or RSA-PSS context and stores them in the state that the
// operations read later. Text settings are parsed and sent on through the general control calls,
// so they meet the same checks as numeric ones. Order matters: the salt length, MGF1 and OAEP
// settings are refused until a padding mode that uses them is in place. For an RSA-PSS key with
// parameters, the init hook loads the key's digests and minimum salt length, and the setters then
// accept only values that agree with them.
constexpr const char* source_path = "crypto/rsa/rsa_pmeth_ctrl";

constexpr int min_keygen_bits = 512;

// The digests a DigestInfo or PSS signature, or OAEP, may name.
constexpr int allowed_digests[] = {3, 4, 64, 95, 114, 117, 257, 672, 673, 674, 675, 1096, 1097, 1098, 1099};

// Tells whether md may go with padding. set_padding and set_md both ask, so the pair is checked
// whichever of the two is set first. No digest at all passes with every mode, while a digest with
// no padding is refused.
int check_padding_md(const EVP_MD* md, int padding) {
  if (md == nullptr) return 1;
  const int type = EVP_MD_type(md);
  if (padding == RSA_PAD_NONE) {
    rsa_raise(RSA_F_CHECK_PADDING_MD, RSA_R_INVALID_PADDING_MODE, source_path);
    return 0;
  }
  // X9.31 goes by its own hash identifiers, where -1 means the digest has none; the list of
  // allowed digests is not consulted.
  if (padding == RSA_PAD_X931) {
    if (RSA_X931_hash_id(type) == -1) {
      rsa_raise(RSA_F_CHECK_PADDING_MD, RSA_R_INVALID_X931_DIGEST, source_path);
      return 0;
    }
    return 1;
  }
  for (int allowed : allowed_digests)
    if (allowed == type) return 1;
  rsa_raise(RSA_F_CHECK_PADDING_MD, RSA_R_INVALID_DIGEST, source_path);
  return 0;
}

// Raises the error and hands ret back, so a caller can refuse in one return statement.
int ctrl_error(int reason, int ret) {
  rsa_raise(RSA_F_PKEY_RSA_CTRL, reason, source_path);
  return ret;
}

// The state is written only after the checks, so a refused mode leaves the old padding and digest
// in place. PSS needs a signing or verifying operation, OAEP an encrypting or decrypting one, and
// an RSA-PSS context takes PSS alone.
int set_padding(EVP_PKEY_CTX* ctx, RSA_PKEY_CTX* rctx, int pad) {
  // Modes are accepted by range, so a new mode numbered outside these two bounds would be refused
  // here.
  if (pad < RSA_PAD_PKCS1 || pad > RSA_PAD_PSS) return ctrl_error(RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, -2);
  if (!check_padding_md(rctx->md, pad)) return 0;
  const EVP_MD* md = rctx->md;
  if (pad == RSA_PAD_PSS) {
    if (!(ctx->operation & (EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY)))
      return ctrl_error(RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, -2);
  } else if (rsa_pkey_is_pss(ctx)) {
    return ctrl_error(RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, -2);
  } else if (pad == RSA_PAD_OAEP && !(ctx->operation & EVP_PKEY_OP_TYPE_CRYPT)) {
    return ctrl_error(RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, -2);
  }
  // PSS and OAEP both need a digest, so SHA-1 fills the gap; a digest chosen earlier is kept.
  if ((pad == RSA_PAD_PSS || pad == RSA_PAD_OAEP) && md == nullptr) md = EVP_sha1();
  rctx->md = md;
  rctx->pad_mode = pad;
  return 1;
}

// PSS_SALT_MAX is the lowest of the special markers, so a smaller value has no meaning and is
// refused without raising an error. Values from 0 up are lengths in bytes.
int set_saltlen(EVP_PKEY_CTX* ctx, RSA_PKEY_CTX* rctx, int saltlen) {
  if (saltlen < PSS_SALT_MAX) return -2;
  if (rsa_pkey_restricted(rctx)) {
    // A verifier that recovered a shorter salt would accept what the key forbids.
    if (saltlen == PSS_SALT_AUTO && ctx->operation == EVP_PKEY_OP_VERIFY)
      return ctrl_error(RSA_R_INVALID_PSS_SALTLEN, -2);
    // With a minimum of 32, an explicit 20 is refused and 32 passes, while the digest marker
    // passes only if the digest has at least 32 bytes. The maximum marker meets neither test, as
    // its length is worked out only when the block is encoded or checked.
    if ((saltlen == PSS_SALT_DIGEST && rctx->min_saltlen > EVP_MD_size(rctx->md)) ||
        (saltlen >= 0 && saltlen < rctx->min_saltlen))
      return ctrl_error(RSA_R_PSS_SALTLEN_TOO_SMALL, 0);
  }
  rctx->saltlen = saltlen;
  return 1;
}

// A restricted context keeps the key's digests: only the same one passes.
bool same_digest(const EVP_MD* kept, const EVP_MD* offered) {
  return kept != nullptr && offered != nullptr && EVP_MD_type(kept) == EVP_MD_type(offered);
}

// On a restricted context, naming the kept digest again succeeds and changes nothing, while
// another digest or null is refused. On an unrestricted one null clears the choice.
int set_md(RSA_PKEY_CTX* rctx, const EVP_MD* md) {
  if (md != nullptr && !check_padding_md(md, rctx->pad_mode)) return 0;
  if (rsa_pkey_restricted(rctx)) {
    if (!same_digest(rctx->md, md)) return ctrl_error(RSA_R_DIGEST_NOT_ALLOWED, 0);
    return 1;
  }
  rctx->md = md;
  return 1;
}

int set_mgf1_md(RSA_PKEY_CTX* rctx, const EVP_MD* md) {
  if (rsa_pkey_restricted(rctx)) {
    if (!same_digest(rctx->mgf1md, md)) return ctrl_error(RSA_R_MGF1_DIGEST_NOT_ALLOWED, 0);
    return 1;
  }
  // Null makes the MGF1 digest follow md again.
  rctx->mgf1md = md;
  return 1;
}

// A label that is kept belongs to the context from here on, and the next call or the clean-up
// releases it with CRYPTO_free, so it must come from the matching allocator. A null label or a
// length of 0 or less leaves the context without one.
int set_oaep_label(RSA_PKEY_CTX* rctx, int len, void* label) {
  CRYPTO_free(rctx->oaep_label, source_path, __LINE__);
  if (label != nullptr && len > 0) {
    rctx->oaep_label = static_cast<unsigned char*>(label);
    rctx->oaep_labellen = len;
  } else {
    rctx->oaep_label = nullptr;
    rctx->oaep_labellen = 0;
  }
  return 1;
}

int set_pub_exp(RSA_PKEY_CTX* rctx, BIGNUM* e) {
  // An even exponent shares the factor 2 with p - 1 and so has no inverse, and an exponent of 1
  // would leave each message unchanged. A refused e stays with the caller; an accepted one belongs
  // to the state.
  if (e == nullptr || !BN_is_odd(e) || BN_is_one(e)) return ctrl_error(RSA_R_BAD_E_VALUE, -2);
  BN_free(rctx->pub_exp);
  rctx->pub_exp = e;
  return 1;
}

bool pss_or_oaep(const RSA_PKEY_CTX* rctx) {
  // These are the two modes that use a mask generation function.
  return rctx->pad_mode == RSA_PAD_PSS || rctx->pad_mode == RSA_PAD_OAEP;
}

// The decimal number the text starts with; 0 when there is none.
int leading_int(const char* text) {
  long v = std::strtol(text, nullptr, 10);
  // Where long is wider than int, a plain cast would wrap: 4294967298 would turn into 2. Clamping
  // keeps it at INT_MAX instead.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

struct padding_name {
  const char* name;
  int pad;
};
// The spellings oeap and oaep both lead to the same mode.
constexpr padding_name padding_names[] = {
    {"pkcs1", RSA_PAD_PKCS1}, {"sslv23", RSA_PAD_SSLV23}, {"none", RSA_PAD_NONE}, {"oeap", RSA_PAD_OAEP},
    {"oaep", RSA_PAD_OAEP},   {"x931", RSA_PAD_X931},     {"pss", RSA_PAD_PSS},
};

// A known name can still be refused by the control behind it, for example oaep on a signing
// context; that result is returned unchanged.
int padding_from_text(EVP_PKEY_CTX* ctx, const char* value) {
  for (const padding_name& p : padding_names)
    if (std::strcmp(value, p.name) == 0) return EVP_PKEY_CTX_set_rsa_padding(ctx, p.pad);
  rsa_raise(RSA_F_PKEY_RSA_CTRL_STR, RSA_R_UNKNOWN_PADDING_TYPE, source_path);
  return -2;
}

int saltlen_from_text(const char* value) {
  if (std::strcmp(value, "digest") == 0) return PSS_SALT_DIGEST;
  if (std::strcmp(value, "max") == 0) return PSS_SALT_MAX;
  if (std::strcmp(value, "auto") == 0) return PSS_SALT_AUTO;
  return leading_int(value);
}

// An accepted e belongs to the context, so it is freed here only when the control refuses it.
int pubexp_from_text(EVP_PKEY_CTX* ctx, const char* value) {
  BIGNUM* e = nullptr;
  if (!BN_asc2bn(&e, value)) return 0;
  int ret = EVP_PKEY_CTX_set_rsa_keygen_pubexp(ctx, e);
  if (ret <= 0) BN_free(e);
  return ret;
}

// The text is hexadecimal: 0a0b gives a label of two bytes. The buffer passes to the context if
// the control accepts it and is freed here otherwise. A length beyond int counts as a refusal,
// since the control takes an int.
int label_from_text(EVP_PKEY_CTX* ctx, const char* value) {
  long len = 0;
  unsigned char* label = TOLVANE_hexstr2buf(value, &len);
  if (label == nullptr) return 0;
  int ret = len <= INT_MAX ? EVP_PKEY_CTX_set0_rsa_oaep_label(ctx, label, static_cast<int>(len)) : 0;
  if (ret <= 0) CRYPTO_free(label, source_path, __LINE__);
  return ret;
}

// The keys that only a context of the RSA-PSS method knows: the
// restrictions a generated key is to carry.
int pss_keygen_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (std::strcmp(type, "rsa_pss_keygen_mgf1_md") == 0)
    return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_MGF1_MD, value);
  if (std::strcmp(type, "rsa_pss_keygen_md") == 0)
    return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_MD, value);
  if (std::strcmp(type, "rsa_pss_keygen_saltlen") == 0)
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA_PSS, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_PSS_SALTLEN,
                             leading_int(value), nullptr);
  return -2;
}

}  // namespace

// Getters share a case with their setter where both need the same padding mode. The setters return
// 1, or 0 or -2 when they refuse; the label getter returns a length instead.
int pkey_rsa_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_RSA_PADDING:
      return set_padding(ctx, rctx, p1);
    case EVP_PKEY_CTRL_GET_RSA_PADDING:
      *static_cast<int*>(p2) = rctx->pad_mode;
      return 1;
    case EVP_PKEY_CTRL_RSA_PSS_SALTLEN:
    case EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN:
      if (rctx->pad_mode != RSA_PAD_PSS) return ctrl_error(RSA_R_INVALID_PSS_SALTLEN, -2);
      if (type == EVP_PKEY_CTRL_RSA_PSS_SALTLEN) return set_saltlen(ctx, rctx, p1);
      *static_cast<int*>(p2) = rctx->saltlen;
      return 1;
    case EVP_PKEY_CTRL_RSA_KEYGEN_BITS:
      if (p1 < min_keygen_bits) return ctrl_error(RSA_R_KEY_SIZE_TOO_SMALL, -2);
      rctx->nbits = p1;
      return 1;
    case EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP:
      return set_pub_exp(rctx, static_cast<BIGNUM*>(p2));
    case EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES:
      if (p1 < 2 || p1 > RSA_MAX_PRIME_NUM) return ctrl_error(RSA_R_KEY_PRIME_NUM_INVALID, -2);
      rctx->primes = p1;
      return 1;
    case EVP_PKEY_CTRL_RSA_OAEP_MD:
    case EVP_PKEY_CTRL_GET_RSA_OAEP_MD:
      // The OAEP digest lives in md, the same field as the signature digest. Setting the OAEP mode
      // has already filled in SHA-1 if none was chosen, so this setting replaces that default.
      if (rctx->pad_mode != RSA_PAD_OAEP) return ctrl_error(RSA_R_INVALID_PADDING_MODE, -2);
      if (type == EVP_PKEY_CTRL_GET_RSA_OAEP_MD)
        *static_cast<const EVP_MD**>(p2) = rctx->md;
      else
        rctx->md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_RSA_MGF1_MD:
    case EVP_PKEY_CTRL_GET_RSA_MGF1_MD:
      if (!pss_or_oaep(rctx)) return ctrl_error(RSA_R_INVALID_MGF1_MD, -2);
      if (type == EVP_PKEY_CTRL_RSA_MGF1_MD) return set_mgf1_md(rctx, static_cast<const EVP_MD*>(p2));
      *static_cast<const EVP_MD**>(p2) = rctx->mgf1md != nullptr ? rctx->mgf1md : rctx->md;
      return 1;
    case EVP_PKEY_CTRL_RSA_OAEP_LABEL:
      if (rctx->pad_mode != RSA_PAD_OAEP) return ctrl_error(RSA_R_INVALID_PADDING_MODE, -2);
      return set_oaep_label(rctx, p1, p2);
    case EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL:
      if (rctx->pad_mode != RSA_PAD_OAEP) return ctrl_error(RSA_R_INVALID_PADDING_MODE, -2);
      *static_cast<unsigned char**>(p2) = rctx->oaep_label;
      // The length is 0 when there is no label. The pointer handed out still belongs to the
      // context, so the caller must not free it.
      return rctx->oaep_labellen;
    case EVP_PKEY_CTRL_MD:
      return set_md(rctx, static_cast<const EVP_MD*>(p2));
    case EVP_PKEY_CTRL_GET_MD:
      *static_cast<const EVP_MD**>(p2) = rctx->md;
      return 1;
    case EVP_PKEY_CTRL_PEER_KEY:
      return ctrl_error(RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, -2);
    case EVP_PKEY_CTRL_PKCS7_ENCRYPT:
    case EVP_PKEY_CTRL_PKCS7_DECRYPT:
    case EVP_PKEY_CTRL_CMS_ENCRYPT:
    case EVP_PKEY_CTRL_CMS_DECRYPT:
      // An RSA-PSS key signs only.
      if (rsa_pkey_is_pss(ctx)) return ctrl_error(RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, -2);
      return 1;
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_CMS_SIGN:
      return 1;
    default:
      return -2;
  }
}

int pkey_rsa_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) {
    rsa_raise(RSA_F_PKEY_RSA_CTRL_STR, RSA_R_VALUE_MISSING, source_path);
    return 0;
  }
  if (std::strcmp(type, "rsa_padding_mode") == 0) return padding_from_text(ctx, value);
  if (std::strcmp(type, "rsa_pss_saltlen") == 0)
    return EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, saltlen_from_text(value));
  if (std::strcmp(type, "rsa_keygen_bits") == 0) return EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, leading_int(value));
  if (std::strcmp(type, "rsa_keygen_pubexp") == 0) return pubexp_from_text(ctx, value);
  if (std::strcmp(type, "rsa_keygen_primes") == 0)
    return EVP_PKEY_CTX_set_rsa_keygen_primes(ctx, leading_int(value));
  // MGF1 serves both PSS and OAEP, so signature and encryption operations are both admitted.
  if (std::strcmp(type, "rsa_mgf1_md") == 0)
    return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_TYPE_SIG | EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_RSA_MGF1_MD, value);
  if (rsa_pkey_is_pss(ctx)) {
    int ret = pss_keygen_ctrl_str(ctx, type, value);
    // -2 stands for an unknown name but may also come from a refused control. In that case the
    // OAEP names below do not match either, so the result is still -2.
    if (ret != -2) return ret;
  }
  if (std::strcmp(type, "rsa_oaep_md") == 0)
    return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_RSA_OAEP_MD, value);
  if (std::strcmp(type, "rsa_oaep_label") == 0) return label_from_text(ctx, value);
  return -2;
}

// Serves as the init hook for signing and verifying with RSA-PSS. A key without parameters leaves
// the context unrestricted; one with parameters overwrites the digests and the salt length.
int pkey_pss_init(EVP_PKEY_CTX* ctx) {
  if (!rsa_pkey_is_pss(ctx)) return 0;
  const RSA* rsa = rsa_pkey_key(ctx);
  if (rsa->pss == nullptr) return 1;
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int min_saltlen = 0;
  if (!rsa_pss_get_param(rsa->pss, &md, &mgf1md, &min_saltlen)) return 0;
  int max_saltlen = RSA_size(rsa) - EVP_MD_size(md);
  // With a modulus of 2049 bits the first of 257 bytes carries none of the encoded block, so it
  // cannot count as room: for a 32-byte digest the bound drops from 225 to 224.
  if ((RSA_bits(rsa) & 0x7) == 1) max_saltlen--;
  if (min_saltlen > max_saltlen) {
    rsa_raise(RSA_F_PKEY_PSS_INIT, RSA_R_INVALID_SALT_LENGTH, source_path);
    return 0;
  }
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  rctx->md = md;
  rctx->mgf1md = mgf1md;
  // The salt length starts at the key's minimum. Storing that minimum also marks the context as
  // restricted, which makes the setters hold to these values.
  rctx->saltlen = min_saltlen;
  rctx->min_saltlen = min_saltlen;
  return 1;
}
