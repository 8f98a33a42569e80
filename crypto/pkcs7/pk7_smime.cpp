// The one-call operations: signing, verifying, encrypting and decrypting
// a message, steered by the flag word.
#include <span>

#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509_vfy.h"

namespace {

// Builds and checks whole messages by joining the signer, recipient and BIO chain functions.
// Signing and encrypting first prepare a structure and then share PKCS7_final, which pushes the
// content through a chain; streaming callers get the structure back before that step. Verifying
// and decrypting get their chain from PKCS7_dataDecode and read it to its end, since the digests
// and the cipher's final status are complete only then. The functions free the chains they obtain,
// but an input BIO stays the caller's.
constexpr const char source_path[] = "crypto/pkcs7/pk7_smime";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

constexpr int copy_buffer_size = 4096;

// The capabilities a new signer announces, strongest first; those the
// library does not know are left out.
struct capability {
  int nid;
  bool cipher;
  int key_bits;
};
// Array order is announcement order, because add_capabilities appends row by row. A nid may repeat
// with different key_bits: NID_rc2_cbc stands here with 128, 64 and 40.
constexpr capability capabilities[] = {
    {NID_aes_256_cbc, true, 0},      {NID_GOST_R_34_11_2012_with_256_bit_hash, false, 0},
    {NID_GOST_R_34_11_2012_with_512_bit_hash, false, 0}, {NID_GOST_R_34_11_94, false, 0},
    {NID_GOST_28147_89, true, 0},  {NID_aes_192_cbc, true, 0},
    {NID_aes_128_cbc, true, 0},      {NID_des_ede3_cbc, true, 0},
    {NID_rc2_cbc, true, 128},        {NID_rc2_cbc, true, 64},
    {NID_des_cbc, true, 0},          {NID_rc2_cbc, true, 40},
};

bool known(const capability& c) {
  const char* name = OBJ_nid2sn(c.nid);
  return c.cipher ? EVP_get_cipherbyname(name) != nullptr : EVP_get_digestbyname(name) != nullptr;
}

bool add_capabilities(PKCS7_SIGNER_INFO* si) {
  STACK_OF(X509_ALGOR)* smcap = sk_X509_ALGOR_new_null();
  if (smcap == nullptr) {
    raise(PKCS7_F_PKCS7_SIGN_ADD_SIGNER, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = true;
  // Once an append fails, ok skips the remaining rows, and control still reaches the release of
  // smcap below.
  for (const capability& c : capabilities)
    if (ok && known(c)) ok = PKCS7_simple_smimecap(smcap, c.nid, c.key_bits) != 0;
  ok = ok && PKCS7_add_attrib_smimecap(si, smcap) != 0;
  sk_X509_ALGOR_pop_free(smcap, X509_ALGOR_free);
  return ok;
}

// The messageDigest of an earlier signer with the same digest.
bool pkcs7_copy_existing_digest(PKCS7* p7, PKCS7_SIGNER_INFO* si) {
  // The walk stops at si, which is already in the list when this runs, so only signers ahead of it
  // count. Entries without authenticated attributes have no messageDigest to copy. The first entry
  // with the same digest algorithm settles the result, even if its messageDigest is missing.
  STACK_OF(PKCS7_SIGNER_INFO)* sinfos = PKCS7_get_signer_info(p7);
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
    PKCS7_SIGNER_INFO* earlier = sk_PKCS7_SIGNER_INFO_value(sinfos, i);
    if (earlier == si) break;
    if (sk_X509_ATTRIBUTE_num(earlier->auth_attr) <= 0) continue;
    if (OBJ_cmp(earlier->digest_alg->algorithm, si->digest_alg->algorithm) == 0) {
      ASN1_OCTET_STRING* osdig = PKCS7_digest_from_attributes(earlier->auth_attr);
      return osdig != nullptr && PKCS7_add1_attrib_digest(si, osdig->data, osdig->length) != 0;
    }
  }
  raise(PKCS7_F_PKCS7_COPY_EXISTING_DIGEST, PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND);
  return false;
}

STACK_OF(X509)* message_certs(PKCS7* p7) { return p7->d.sign != nullptr ? p7->d.sign->cert : nullptr; }

// The content as a chain reads it: a memory BIO's bytes through a new
// read-only view, so the caller's BIO keeps its read position and data.
BIO* content_input(BIO* indata, bool* made) {
  *made = false;
  if (indata == nullptr || BIO_method_type(indata) != BIO_TYPE_MEM) return indata;
  char* ptr = nullptr;
  const long len = BIO_get_mem_data(indata, &ptr);
  if (len <= 0) return indata;
  // The view points into indata's buffer without copying it, so indata must stay unchanged and
  // alive until the view is freed.
  BIO* view = BIO_new_mem_buf(ptr, static_cast<int>(len));
  if (view == nullptr) {
    raise(PKCS7_F_PKCS7_VERIFY, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  *made = true;
  return view;
}

// The first signer that fails ends the loop and fails the call. One context serves the signers in
// turn, with an init and a cleanup for each.
bool verify_signer_certs(PKCS7* p7, STACK_OF(X509)* signers, X509_STORE* store, int flags) {
  X509_STORE_CTX* cert_ctx = X509_STORE_CTX_new();
  if (cert_ctx == nullptr) return false;
  bool ok = true;
  for (int k = 0; ok && k < sk_X509_num(signers); ++k) {
    X509* signer = sk_X509_value(signers, k);
    int init_ok;
    // With PKCS7_NOCHAIN the message's certificates are not offered for building the chain, and
    // the smime_sign defaults are not applied.
    if ((flags & PKCS7_NOCHAIN) == 0) {
      init_ok = X509_STORE_CTX_init(cert_ctx, store, signer, message_certs(p7));
      if (init_ok) X509_STORE_CTX_set_default(cert_ctx, "smime_sign");
    } else {
      init_ok = X509_STORE_CTX_init(cert_ctx, store, signer, nullptr);
    }
    if (!init_ok) {
      raise(PKCS7_F_PKCS7_VERIFY, ERR_R_X509_LIB);
      ok = false;
      break;
    }
    // This has to follow each init, which resets what an earlier round put into the context.
    if ((flags & PKCS7_NOCRL) == 0) X509_STORE_CTX_set0_crls(cert_ctx, p7->d.sign->crl);
    if (X509_verify_cert(cert_ctx) <= 0) {
      const int error = X509_STORE_CTX_get_error(cert_ctx);
      raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_CERTIFICATE_VERIFY_ERROR);
      ERR_add_error_data(2, "Verify error:", X509_verify_cert_error_string(error));
      ok = false;
    }
    X509_STORE_CTX_cleanup(cert_ctx);
  }
  X509_STORE_CTX_free(cert_ctx);
  return ok;
}

// Reads the chain to its end, handing each block to out when given.
bool drain(BIO* chain, BIO* out, int func) {
  auto* buf = static_cast<char*>(CRYPTO_malloc(copy_buffer_size, source_path, __LINE__));
  if (buf == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = true;
  for (;;) {
    const int i = BIO_read(chain, buf, copy_buffer_size);
    // Zero and negative reads both end the loop with ok still true, so the result tells only of
    // failed writes or a failed allocation.
    if (i <= 0) break;
    if (out != nullptr && BIO_write(out, buf, i) != i) {
      ok = false;
      break;
    }
  }
  CRYPTO_free(buf, source_path, __LINE__);
  return ok;
}

// Frees a chain; a BIO of the caller's at its end is detached first.
void free_chain(BIO* chain, BIO* callers) {
  if (chain == nullptr) return;
  // Walks to the filter just before callers and cuts callers off, so that BIO_free_all does not
  // reach it. In a chain of two filters and then callers, the two filters are freed and callers
  // survives. A chain that is callers itself is left alone.
  if (callers != nullptr && chain != callers) {
    BIO* b = chain;
    while (BIO_next(b) != nullptr && BIO_next(b) != callers) b = BIO_next(b);
    if (BIO_next(b) == callers) BIO_pop(callers);
  }
  if (chain != callers) BIO_free_all(chain);
}

// A cipher filter at the head whose final block or padding was bad.
bool bad_decryption(BIO* chain) {
  // The status tells about the final block only after the chain has been read to its end. A head
  // of another type counts as good.
  return BIO_method_type(chain) == BIO_TYPE_CIPHER && BIO_get_cipher_status(chain) == 0;
}

}  // namespace

extern "C" PKCS7_SIGNER_INFO* PKCS7_sign_add_signer(PKCS7* p7, X509* signcert, EVP_PKEY* pkey,
                                                    const EVP_MD* md, int flags) {
  if (!X509_check_private_key(signcert, pkey)) {
    raise(PKCS7_F_PKCS7_SIGN_ADD_SIGNER, PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
    return nullptr;
  }
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7, signcert, pkey, md);
  if (si == nullptr) {
    raise(PKCS7_F_PKCS7_SIGN_ADD_SIGNER, PKCS7_R_PKCS7_ADD_SIGNATURE_ERROR);
    return nullptr;
  }
  // From here on si belongs to p7, so the error returns do not free it; it goes when the caller
  // frees p7, as PKCS7_sign does.
  if ((flags & PKCS7_NOCERTS) == 0 && !PKCS7_add_certificate(p7, signcert)) return nullptr;
  if ((flags & PKCS7_NOATTR) == 0) {
    if (!PKCS7_add_attrib_content_type(si, nullptr)) return nullptr;
    if ((flags & PKCS7_NOSMIMECAP) == 0 && !add_capabilities(si)) return nullptr;
    // A copied digest spares a second reading of the content, so the attributes can be signed at
    // once unless PKCS7_PARTIAL puts that off. PKCS7_NOATTR skips this too, since the digest is
    // carried in an attribute.
    if ((flags & PKCS7_REUSE_DIGEST) != 0) {
      if (!pkcs7_copy_existing_digest(p7, si)) return nullptr;
      if ((flags & PKCS7_PARTIAL) == 0 && !PKCS7_SIGNER_INFO_sign(si)) return nullptr;
    }
  }
  return si;
}

extern "C" int PKCS7_final(PKCS7* p7, BIO* data, int flags) {
  BIO* p7bio = PKCS7_dataInit(p7, nullptr);
  if (p7bio == nullptr) {
    raise(PKCS7_F_PKCS7_FINAL, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  // The order matters: the copy feeds the filters, the flush pushes out what they still hold, such
  // as a cipher's last padded block, and only then can PKCS7_dataFinal complete p7.
  if (SMIME_crlf_copy(data, p7bio, flags) && BIO_flush(p7bio) > 0 && PKCS7_dataFinal(p7, p7bio))
    ret = 1;
  else
    raise(PKCS7_F_PKCS7_FINAL, PKCS7_R_PKCS7_DATASIGN);
  BIO_free_all(p7bio);
  return ret;
}

extern "C" PKCS7* PKCS7_sign(X509* signcert, EVP_PKEY* pkey, STACK_OF(X509)* certs, BIO* data, int flags) {
  PKCS7* p7 = PKCS7_new();
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_SIGN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!PKCS7_set_type(p7, NID_pkcs7_signedData) || !PKCS7_content_new(p7, NID_pkcs7_data)) goto fail;
  // A null pkey gives a message without a signer, which can still carry certificates.
  if (pkey != nullptr && PKCS7_sign_add_signer(p7, signcert, pkey, nullptr, flags) == nullptr) {
    raise(PKCS7_F_PKCS7_SIGN, PKCS7_R_PKCS7_ADD_SIGNER_ERROR);
    goto fail;
  }
  if ((flags & PKCS7_NOCERTS) == 0)
    for (int i = 0; i < sk_X509_num(certs); ++i)
      if (!PKCS7_add_certificate(p7, sk_X509_value(certs, i))) goto fail;
  if ((flags & PKCS7_DETACHED) != 0) PKCS7_set_detached(p7, 1);
  // With either flag data has not been read yet, and the structure is returned unfinished.
  if ((flags & (PKCS7_STREAM | PKCS7_PARTIAL)) != 0) return p7;
  if (PKCS7_final(p7, data, flags)) return p7;
fail:
  PKCS7_free(p7);
  return nullptr;
}

// The new list has one entry per signer info, in the same order and with repeats kept, so
// PKCS7_verify can pair the two by index. The certificates are borrowed without a reference of
// their own: free the list with sk_X509_free, not its elements.
extern "C" STACK_OF(X509)* PKCS7_get0_signers(PKCS7* p7, STACK_OF(X509)* certs, int flags) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_GET0_SIGNERS, PKCS7_R_INVALID_NULL_POINTER);
    return nullptr;
  }
  if (!PKCS7_type_is_signed(p7)) {
    raise(PKCS7_F_PKCS7_GET0_SIGNERS, PKCS7_R_WRONG_CONTENT_TYPE);
    return nullptr;
  }
  STACK_OF(PKCS7_SIGNER_INFO)* sinfos = PKCS7_get_signer_info(p7);
  if (sk_PKCS7_SIGNER_INFO_num(sinfos) <= 0) {
    raise(PKCS7_F_PKCS7_GET0_SIGNERS, PKCS7_R_NO_SIGNERS);
    return nullptr;
  }
  STACK_OF(X509)* signers = sk_X509_new_null();
  if (signers == nullptr) {
    raise(PKCS7_F_PKCS7_GET0_SIGNERS, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
    PKCS7_ISSUER_AND_SERIAL* ias = sk_PKCS7_SIGNER_INFO_value(sinfos, i)->issuer_and_serial;
    X509* signer = nullptr;
    if (ias != nullptr) {
      // The caller's certificates are searched before the message's own, and PKCS7_NOINTERN turns
      // the second search off. One signer not found fails the whole call.
      if (certs != nullptr) signer = X509_find_by_issuer_and_serial(certs, ias->issuer, ias->serial);
      if (signer == nullptr && (flags & PKCS7_NOINTERN) == 0 && message_certs(p7) != nullptr)
        signer = X509_find_by_issuer_and_serial(message_certs(p7), ias->issuer, ias->serial);
    }
    if (signer == nullptr) {
      raise(PKCS7_F_PKCS7_GET0_SIGNERS, PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND);
      sk_X509_free(signers);
      return nullptr;
    }
    if (!sk_X509_push(signers, signer)) {
      sk_X509_free(signers);
      return nullptr;
    }
  }
  return signers;
}

extern "C" int PKCS7_verify(PKCS7* p7, STACK_OF(X509)* certs, X509_STORE* store, BIO* indata, BIO* out,
                            int flags) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_INVALID_NULL_POINTER);
    return 0;
  }
  if (!PKCS7_type_is_signed(p7)) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  if (PKCS7_get_detached(p7) && indata == nullptr) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_NO_CONTENT);
    return 0;
  }
  if ((flags & PKCS7_NO_DUAL_CONTENT) != 0 && !PKCS7_get_detached(p7) && indata != nullptr) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_CONTENT_AND_DATA_PRESENT);
    return 0;
  }
  STACK_OF(PKCS7_SIGNER_INFO)* sinfos = PKCS7_get_signer_info(p7);
  if (sk_PKCS7_SIGNER_INFO_num(sinfos) <= 0) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_NO_SIGNATURES_ON_DATA);
    return 0;
  }
  STACK_OF(X509)* signers = PKCS7_get0_signers(p7, certs, flags);
  if (signers == nullptr) return 0;
  int ret = 0;
  bool made_input = false;
  BIO* input = nullptr;
  BIO* p7bio = nullptr;
  BIO* tmpout = nullptr;
  if ((flags & PKCS7_NOVERIFY) == 0 && !verify_signer_certs(p7, signers, store, flags)) goto done;
  input = content_input(indata, &made_input);
  if (indata != nullptr && input == nullptr) goto done;
  p7bio = PKCS7_dataDecode(p7, nullptr, input, nullptr);
  if (p7bio == nullptr) goto done;
  if ((flags & PKCS7_TEXT) != 0) {
    tmpout = BIO_new(BIO_s_mem());
    if (tmpout == nullptr) {
      raise(PKCS7_F_PKCS7_VERIFY, ERR_R_MALLOC_FAILURE);
      goto done;
    }
    // An emptied memory BIO now reports end of file as 0, not as a retry with -1, so SMIME_text
    // sees where the text ends.
    BIO_set_mem_eof_return(tmpout, 0);
  }
  // This must come before the signature checks, because the digest filters hash the content only
  // as it is read. As a result, out may already hold data when the function returns 0.
  if (!drain(p7bio, tmpout != nullptr ? tmpout : out, PKCS7_F_PKCS7_VERIFY)) goto done;
  if (tmpout != nullptr && !SMIME_text(tmpout, out)) {
    raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_SMIME_TEXT_ERROR);
    goto done;
  }
  if ((flags & PKCS7_NOSIGS) == 0) {
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
      if (PKCS7_signatureVerify(p7bio, p7, sk_PKCS7_SIGNER_INFO_value(sinfos, i), sk_X509_value(signers, i)) <=
          0) {
        raise(PKCS7_F_PKCS7_VERIFY, PKCS7_R_SIGNATURE_FAILURE);
        goto done;
      }
    }
  }
  ret = 1;
done:
  BIO_free(tmpout);
  // A view made here is part of the chain and is freed with it, hence the null. If no chain was
  // built, the view has to be freed by itself. The caller's own indata is detached and kept.
  if (p7bio != nullptr) {
    free_chain(p7bio, made_input ? nullptr : indata);
  } else if (made_input) {
    BIO_free(input);
  }
  sk_X509_free(signers);
  return ret;
}

extern "C" PKCS7* PKCS7_encrypt(STACK_OF(X509)* certs, BIO* in, const EVP_CIPHER* cipher, int flags) {
  PKCS7* p7 = PKCS7_new();
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_ENCRYPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!PKCS7_set_type(p7, NID_pkcs7_envelopedData)) goto fail;
  if (!PKCS7_set_cipher(p7, cipher)) {
    raise(PKCS7_F_PKCS7_ENCRYPT, PKCS7_R_ERROR_SETTING_CIPHER);
    goto fail;
  }
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    if (PKCS7_add_recipient(p7, sk_X509_value(certs, i)) == nullptr) {
      raise(PKCS7_F_PKCS7_ENCRYPT, PKCS7_R_ERROR_ADDING_RECIPIENT);
      goto fail;
    }
  }
  // A streaming caller gets the cipher and recipients set up, with in still unread.
  if ((flags & PKCS7_STREAM) != 0) return p7;
  if (PKCS7_final(p7, in, flags)) return p7;
fail:
  PKCS7_free(p7);
  return nullptr;
}

extern "C" int PKCS7_decrypt(PKCS7* p7, EVP_PKEY* pkey, X509* cert, BIO* data, int flags) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_DECRYPT, PKCS7_R_INVALID_NULL_POINTER);
    return 0;
  }
  if (!PKCS7_type_is_enveloped(p7)) {
    raise(PKCS7_F_PKCS7_DECRYPT, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  if (cert != nullptr && !X509_check_private_key(cert, pkey)) {
    raise(PKCS7_F_PKCS7_DECRYPT, PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
    return 0;
  }
  BIO* chain = PKCS7_dataDecode(p7, pkey, nullptr, cert);
  if (chain == nullptr) {
    raise(PKCS7_F_PKCS7_DECRYPT, PKCS7_R_DECRYPT_ERROR);
    return 0;
  }
  int ret = 0;
  if ((flags & PKCS7_TEXT) != 0) {
    // SMIME_text reads line by line, which a cipher filter does not offer, so a buffering filter
    // goes in front.
    BIO* buffered = BIO_new(BIO_f_buffer());
    if (buffered == nullptr) {
      raise(PKCS7_F_PKCS7_DECRYPT, ERR_R_MALLOC_FAILURE);
      BIO_free_all(chain);
      return 0;
    }
    BIO_push(buffered, chain);
    ret = SMIME_text(buffered, data);
    // chain still points to the decoding head behind the buffer. Its status must be read before
    // BIO_free_all below, which frees both.
    if (ret > 0 && bad_decryption(chain)) ret = 0;
    BIO_free_all(buffered);
    return ret;
  }
  auto* buf = static_cast<char*>(CRYPTO_malloc(copy_buffer_size, source_path, __LINE__));
  if (buf == nullptr) {
    raise(PKCS7_F_PKCS7_DECRYPT, ERR_R_MALLOC_FAILURE);
    BIO_free_all(chain);
    return 0;
  }
  for (;;) {
    const int i = BIO_read(chain, buf, copy_buffer_size);
    if (i <= 0) {
      // A bad final block also shows as a read of 0 or less, so the cipher status has to tell it
      // from a normal end.
      ret = bad_decryption(chain) ? 0 : 1;
      break;
    }
    // A short write leaves ret at 0, so the call fails.
    if (BIO_write(data, buf, i) != i) break;
  }
  CRYPTO_free(buf, source_path, __LINE__);
  BIO_free_all(chain);
  return ret;
}
