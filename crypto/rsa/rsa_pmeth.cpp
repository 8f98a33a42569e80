// The RSA and RSA-PSS key methods: context state, key generation, signing,
// verification, recovery, encryption and decryption on a public-key
// context, with the padding and digests its controls chose.
#include "crypto/rsa/rsa_pmeth.h"

#include <climits>
#include <cstring>

#include "crypto/rsa/rsa_ct.h"
#include "crypto/rsa/rsa_params.h"
#include "tolvane/err.h"

namespace {

// Carries out RSA operations for a public-key context through two method tables, both built by one
// function at the end. Init hangs a state block on the context, the controls fill in padding,
// digests, salt length and label, and the operations then read that block to choose their path.
// Without a digest the input goes straight to the RSA call with the chosen padding; with one, the
// padding mode decides how the signature is encoded or checked. Paths that need an intermediate
// block share one buffer in the state, so operations on the same context must not overlap.
constexpr const char* source_path = "crypto/rsa/rsa_pmeth";

constexpr int default_bits = 2048;
constexpr int default_primes = 2;

// The block comes zeroed, so pointers not set here start null, which later code reads as not
// chosen or not yet allocated. keygen_info points into the block itself, so the progress values
// live no longer than the state.
int pkey_rsa_init(EVP_PKEY_CTX* ctx) {
  auto* rctx = static_cast<RSA_PKEY_CTX*>(CRYPTO_zalloc(sizeof(RSA_PKEY_CTX), source_path, __LINE__));
  if (rctx == nullptr) return 0;
  rctx->nbits = default_bits;
  rctx->primes = default_primes;
  // An RSA-PSS context starts in the one mode that its padding control accepts.
  rctx->pad_mode = rsa_pkey_is_pss(ctx) ? RSA_PAD_PSS : RSA_PAD_PKCS1;
  rctx->saltlen = PSS_SALT_AUTO;
  // -1 is what rsa_pkey_restricted reads as no restriction; the zero left by the allocation would
  // mark the context as restricted with a minimum of 0.
  rctx->min_saltlen = -1;
  ctx->data = rctx;
  ctx->keygen_info = rctx->gentmp;
  ctx->keygen_info_count = 2;
  return 1;
}

// Does nothing when there is no state, and clears ctx->data at the end so that a second call finds
// none. The digests are not released, because the state only borrows them.
void pkey_rsa_cleanup(EVP_PKEY_CTX* ctx) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  if (rctx == nullptr) return;
  BN_free(rctx->pub_exp);
  // The buffer last held a decrypted block or an encoded message.
  CRYPTO_clear_free(rctx->tbuf, rctx->tbuf_len, source_path, __LINE__);
  CRYPTO_free(rctx->oaep_label, source_path, __LINE__);
  CRYPTO_free(rctx, source_path, __LINE__);
  ctx->data = nullptr;
}

// The settings of src into the fresh state of dst; the copy starts
// unrestricted, with the default salt length and primes.
bool copy_settings(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  const RSA_PKEY_CTX* sctx = rsa_pkey_state(src);
  RSA_PKEY_CTX* dctx = rsa_pkey_state(dst);
  dctx->nbits = sctx->nbits;
  // The exponent and the label are duplicated because each state frees its own at clean-up; shared
  // pointers would be freed twice. The digest pointers are simply shared.
  if (sctx->pub_exp != nullptr) {
    dctx->pub_exp = BN_dup(sctx->pub_exp);
    if (dctx->pub_exp == nullptr) return false;
  }
  dctx->pad_mode = sctx->pad_mode;
  dctx->md = sctx->md;
  dctx->mgf1md = sctx->mgf1md;
  if (sctx->oaep_label != nullptr) {
    dctx->oaep_label = static_cast<unsigned char*>(
        CRYPTO_memdup(sctx->oaep_label, static_cast<size_t>(sctx->oaep_labellen), source_path, __LINE__));
    if (dctx->oaep_label == nullptr) return false;
    // The length is set only once the copy exists, so a failed duplication leaves no length
    // without a label.
    dctx->oaep_labellen = sctx->oaep_labellen;
  }
  return true;
}

// A failed copy releases the state it made: the duplicate is then freed
// without the method's clean-up.
int pkey_rsa_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  // Init comes first so that dst has its own block, with keygen_info pointing into that block and
  // not into the one of src.
  if (!pkey_rsa_init(dst)) return 0;
  if (copy_settings(dst, src)) return 1;
  pkey_rsa_cleanup(dst);
  return 0;
}

// Allocates the work buffer on first use and keeps it for later calls, sized by the key: 256 bytes
// for 2048 bits. A size of 0 or less skips the allocation and ends in the same error as a failed
// one. The callers turn the 0 into -1.
int setup_tbuf(RSA_PKEY_CTX* rctx, EVP_PKEY_CTX* ctx) {
  if (rctx->tbuf != nullptr) return 1;
  int size = EVP_PKEY_size(ctx->pkey);
  if (size > 0)
    rctx->tbuf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__));
  if (rctx->tbuf == nullptr) {
    rsa_raise(RSA_F_SETUP_TBUF, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  rctx->tbuf_len = static_cast<size_t>(size);
  return 1;
}

// Generates into a fresh RSA object that this function owns until EVP_PKEY_assign succeeds, so
// each failure after RSA_new has to free it. Callers must test for a positive result, since the
// generator's own failure value is passed on.
int pkey_rsa_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  // The default exponent is stored in the state, so a later generation on the same context uses it
  // again.
  if (rctx->pub_exp == nullptr) {
    rctx->pub_exp = BN_new();
    if (rctx->pub_exp == nullptr || !BN_set_word(rctx->pub_exp, RSA_F4)) return 0;
  }
  RSA* rsa = RSA_new();
  if (rsa == nullptr) return 0;
  BN_GENCB* pcb = nullptr;
  if (ctx->pkey_gencb != nullptr) {
    pcb = BN_GENCB_new();
    if (pcb == nullptr) {
      RSA_free(rsa);
      return 0;
    }
    evp_pkey_set_cb_translate(pcb, ctx);
  }
  int ret = RSA_generate_multi_prime_key(rsa, rctx->nbits, rctx->primes, rctx->pub_exp, pcb);
  BN_GENCB_free(pcb);
  // An RSA-PSS key gets restrictions only if a digest, an MGF1 digest or a salt length was chosen.
  // With just a digest chosen, saltlen still holds the auto marker, which is not a length, so 0
  // goes into the key as its minimum.
  if (ret > 0 && rsa_pkey_is_pss(ctx) &&
      (rctx->md != nullptr || rctx->mgf1md != nullptr || rctx->saltlen != PSS_SALT_AUTO)) {
    rsa->pss = rsa_pss_params_create(rctx->md, rctx->mgf1md,
                                     rctx->saltlen == PSS_SALT_AUTO ? 0 : rctx->saltlen);
    if (rsa->pss == nullptr) ret = 0;
  }
  // The method's own id is used, so an RSA-PSS context yields an RSA-PSS key and not a plain RSA
  // one.
  if (ret > 0 && !EVP_PKEY_assign(pkey, ctx->pmeth->pkey_id, rsa)) ret = 0;
  if (ret <= 0) RSA_free(rsa);
  return ret;
}

// Turns a length-or-negative result into 1 with the length stored. A ret of 256 stores 256 and
// returns 1; a ret of -1 is returned as it is and *len keeps its value.
int store_length(int ret, size_t* len) {
  if (ret < 0) return ret;
  *len = static_cast<size_t>(ret);
  return 1;
}

int pkey_rsa_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                  size_t tbslen) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  RSA* rsa = rsa_pkey_key(ctx);
  // The RSA calls take int lengths, so a larger size has to be refused before the cast could
  // change it.
  if (tbslen > INT_MAX) return -1;
  const int len = static_cast<int>(tbslen);
  if (rctx->md == nullptr) return store_length(RSA_private_encrypt(len, tbs, sig, rsa, rctx->pad_mode), siglen);

  // With a digest set, tbs must be exactly one digest long: 20 bytes under a 32-byte digest are
  // refused.
  if (len != EVP_MD_size(rctx->md)) {
    rsa_raise(RSA_F_PKEY_RSA_SIGN, RSA_R_INVALID_DIGEST_LENGTH, source_path);
    return -1;
  }
  const int type = EVP_MD_type(rctx->md);
  unsigned int sltmp = 0;
  int ret;
  // MDC2 is signed as a plain octet string and only with PKCS#1 padding. The test must stay ahead
  // of the padding branches, or RSA_sign would take this digest.
  if (type == rsa_nid::mdc2) {
    if (rctx->pad_mode != RSA_PAD_PKCS1) return -1;
    ret = RSA_sign_ASN1_OCTET_STRING(0, tbs, static_cast<unsigned int>(len), sig, &sltmp, rsa);
    if (ret <= 0) return ret;
    ret = static_cast<int>(sltmp);
  } else if (rctx->pad_mode == RSA_PAD_X931) {
    // X9.31 adds one hash identifier byte after the digest, so a 32-byte digest needs a key of at
    // least 33 bytes. The check also keeps the write to tbuf[len] inside the buffer, which has the
    // key's size.
    if (EVP_PKEY_size(ctx->pkey) < len + 1) {
      rsa_raise(RSA_F_PKEY_RSA_SIGN, RSA_R_KEY_SIZE_TOO_SMALL, source_path);
      return -1;
    }
    if (!setup_tbuf(rctx, ctx)) {
      rsa_raise(RSA_F_PKEY_RSA_SIGN, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
    std::memcpy(rctx->tbuf, tbs, tbslen);
    rctx->tbuf[len] = static_cast<unsigned char>(RSA_X931_hash_id(type));
    ret = RSA_private_encrypt(len + 1, rctx->tbuf, sig, rsa, RSA_PAD_X931);
  } else if (rctx->pad_mode == RSA_PAD_PKCS1) {
    ret = RSA_sign(type, tbs, static_cast<unsigned int>(len), sig, &sltmp, rsa);
    if (ret <= 0) return ret;
    ret = static_cast<int>(sltmp);
  } else if (rctx->pad_mode == RSA_PAD_PSS) {
    // The PSS encoding fills tbuf to the full key size, which is why the private operation then
    // runs over RSA_size bytes with no padding of its own.
    if (!setup_tbuf(rctx, ctx) ||
        !RSA_padding_add_PKCS1_PSS_mgf1(rsa, rctx->tbuf, tbs, rctx->md, rctx->mgf1md, rctx->saltlen))
      return -1;
    ret = RSA_private_encrypt(RSA_size(rsa), rctx->tbuf, sig, rsa, RSA_PAD_NONE);
  } else {
    return -1;
  }
  return store_length(ret, siglen);
}

// Gives back the digest that a signature carries. The X9.31 branch leaves it in tbuf and copies it
// out only when rout is given; pkey_rsa_verify relies on this by passing a null rout and comparing
// against tbuf.
int pkey_rsa_verifyrecover(EVP_PKEY_CTX* ctx, unsigned char* rout, size_t* routlen, const unsigned char* sig,
                           size_t siglen) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  RSA* rsa = rsa_pkey_key(ctx);
  if (siglen > INT_MAX) return -1;
  const int len = static_cast<int>(siglen);
  if (rctx->md == nullptr) return store_length(RSA_public_decrypt(len, sig, rout, rsa, rctx->pad_mode), routlen);

  int ret;
  if (rctx->pad_mode == RSA_PAD_X931) {
    if (!setup_tbuf(rctx, ctx)) return -1;
    ret = RSA_public_decrypt(len, sig, rctx->tbuf, rsa, RSA_PAD_X931);
    if (ret < 1) return 0;
    // The last recovered byte is the hash identifier. With 33 bytes recovered, ret becomes 32,
    // which is both the index of the identifier and the digest length checked next.
    ret--;
    if (rctx->tbuf[ret] != RSA_X931_hash_id(EVP_MD_type(rctx->md))) {
      rsa_raise(RSA_F_PKEY_RSA_VERIFYRECOVER, RSA_R_ALGORITHM_MISMATCH, source_path);
      return 0;
    }
    if (ret != EVP_MD_size(rctx->md)) {
      rsa_raise(RSA_F_PKEY_RSA_VERIFYRECOVER, RSA_R_INVALID_DIGEST_LENGTH, source_path);
      return 0;
    }
    if (rout != nullptr) std::memcpy(rout, rctx->tbuf, static_cast<size_t>(ret));
  } else if (rctx->pad_mode == RSA_PAD_PKCS1) {
    size_t sltmp = 0;
    // With no digest to compare against, the call hands the recovered digest out through rout and
    // its length through sltmp.
    if (int_rsa_verify(EVP_MD_type(rctx->md), nullptr, 0, rout, &sltmp, sig, siglen, rsa) <= 0) return 0;
    ret = static_cast<int>(sltmp);
  } else {
    return -1;
  }
  return store_length(ret, routlen);
}

// PKCS#1 and PSS with a digest return from their own verifiers. X9.31 and the path without a
// digest leave the recovered bytes in tbuf and their count in rslen, for the comparison at the
// end.
int pkey_rsa_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                    size_t tbslen) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  RSA* rsa = rsa_pkey_key(ctx);
  if (siglen > INT_MAX || tbslen > INT_MAX) return -1;
  size_t rslen = 0;
  if (rctx->md != nullptr) {
    if (rctx->pad_mode == RSA_PAD_PKCS1)
      return RSA_verify(EVP_MD_type(rctx->md), tbs, static_cast<unsigned int>(tbslen), sig,
                        static_cast<unsigned int>(siglen), rsa);
    if (tbslen != static_cast<size_t>(EVP_MD_size(rctx->md))) {
      rsa_raise(RSA_F_PKEY_RSA_VERIFY, RSA_R_INVALID_DIGEST_LENGTH, source_path);
      return -1;
    }
    if (rctx->pad_mode == RSA_PAD_X931) {
      if (pkey_rsa_verifyrecover(ctx, nullptr, &rslen, sig, siglen) <= 0) return 0;
    } else if (rctx->pad_mode == RSA_PAD_PSS) {
      if (!setup_tbuf(rctx, ctx)) return -1;
      // The public operation runs without padding because the PSS check needs the whole encoded
      // block.
      if (RSA_public_decrypt(static_cast<int>(siglen), sig, rctx->tbuf, rsa, RSA_PAD_NONE) <= 0) return 0;
      return RSA_verify_PKCS1_PSS_mgf1(rsa, tbs, rctx->md, rctx->mgf1md, rctx->tbuf, rctx->saltlen) > 0 ? 1 : 0;
    } else {
      return -1;
    }
  } else {
    if (!setup_tbuf(rctx, ctx)) return -1;
    int ret = RSA_public_decrypt(static_cast<int>(siglen), sig, rctx->tbuf, rsa, rctx->pad_mode);
    if (ret <= 0) return 0;
    rslen = static_cast<size_t>(ret);
  }
  // The lengths are compared first, so the byte comparison runs only when both sides hold rslen
  // bytes.
  return rslen == tbslen && CRYPTO_memcmp(tbs, rctx->tbuf, rslen) == 0 ? 1 : 0;
}

int pkey_rsa_encrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in,
                     size_t inlen) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  RSA* rsa = rsa_pkey_key(ctx);
  if (inlen > INT_MAX) return -1;
  int ret;
  // OAEP is encoded here so that the context's label and digests apply; the full klen bytes then
  // go through the public operation without further padding.
  if (rctx->pad_mode == RSA_PAD_OAEP) {
    const int klen = RSA_size(rsa);
    if (!setup_tbuf(rctx, ctx)) return -1;
    if (!RSA_padding_add_PKCS1_OAEP_mgf1(rctx->tbuf, klen, in, static_cast<int>(inlen), rctx->oaep_label,
                                         rctx->oaep_labellen, rctx->md, rctx->mgf1md))
      return -1;
    ret = RSA_public_encrypt(klen, rctx->tbuf, out, rsa, RSA_PAD_NONE);
    // The encoded block is derived from the plaintext, so it is wiped at once, whether or not the
    // encryption succeeded.
    TOLVANE_cleanse(rctx->tbuf, rctx->tbuf_len);
  } else {
    ret = RSA_public_encrypt(static_cast<int>(inlen), in, out, rsa, rctx->pad_mode);
  }
  return store_length(ret, outlen);
}

int pkey_rsa_decrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in,
                     size_t inlen) {
  RSA_PKEY_CTX* rctx = rsa_pkey_state(ctx);
  RSA* rsa = rsa_pkey_key(ctx);
  if (inlen > INT_MAX) return -1;
  int ret;
  if (rctx->pad_mode == RSA_PAD_OAEP) {
    if (!setup_tbuf(rctx, ctx)) return -1;
    ret = RSA_private_decrypt(static_cast<int>(inlen), in, rctx->tbuf, rsa, RSA_PAD_NONE);
    // A failed private operation ends here with *outlen unchanged; only the result of the padding
    // check goes on to the branch-free ending.
    if (ret <= 0) return ret;
    ret = RSA_padding_check_PKCS1_OAEP_mgf1(out, ret, rctx->tbuf, ret, ret, rctx->oaep_label,
                                            rctx->oaep_labellen, rctx->md, rctx->mgf1md);
    TOLVANE_cleanse(rctx->tbuf, rctx->tbuf_len);
  } else {
    ret = RSA_private_decrypt(static_cast<int>(inlen), in, out, rsa, rctx->pad_mode);
  }
  // No branch on the padding check's outcome: a failure keeps the length
  // and hands back the negative value.
  const rsa_mask failed = rsa_ct_lt_int(ret, 0);
  // For ret = -1 keep is all ones, so the old *outlen stays and -1 is returned. For ret = 5 keep
  // is 0, so *outlen becomes 5 and the result is 1. An empty message, ret = 0, counts as success.
  const size_t keep = static_cast<size_t>(0) - static_cast<size_t>(failed & 1);
  *outlen = (*outlen & keep) | (static_cast<size_t>(static_cast<unsigned int>(ret)) & ~keep);
  return bn_ct_select_int(failed, ret, 1);
}

// The RSA-PSS record signs and verifies only, under the key's restrictions.
constexpr EVP_PKEY_METHOD rsa_method(int id) {
  EVP_PKEY_METHOD r{};
  r.pkey_id = id;
  r.flags = EVP_PKEY_FLAG_AUTOARGLEN;
  r.init = pkey_rsa_init;
  r.copy = pkey_rsa_copy;
  r.cleanup = pkey_rsa_cleanup;
  r.keygen = pkey_rsa_keygen;
  r.sign = pkey_rsa_sign;
  r.verify = pkey_rsa_verify;
  r.ctrl = pkey_rsa_ctrl;
  r.ctrl_str = pkey_rsa_ctrl_str;
  // Entries not set stay null from the initialiser. Only RSA-PSS has the two init hooks, which
  // load the key's restrictions before signing or verifying; only plain RSA has recovery,
  // encryption and decryption.
  if (id == EVP_PKEY_RSA_PSS) {
    r.sign_init = pkey_pss_init;
    r.verify_init = pkey_pss_init;
  } else {
    r.verify_recover = pkey_rsa_verifyrecover;
    r.encrypt = pkey_rsa_encrypt;
    r.decrypt = pkey_rsa_decrypt;
  }
  return r;
}

}  // namespace

constexpr EVP_PKEY_METHOD rsa_pkey_meth = rsa_method(EVP_PKEY_RSA);
constexpr EVP_PKEY_METHOD rsa_pss_pkey_meth = rsa_method(EVP_PKEY_RSA_PSS);
