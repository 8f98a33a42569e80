// The one-call operations on CMS messages: signing and verifying,
// encrypting and decrypting, digested, encrypted and data content, signed
// receipts, and the compression operations the library cannot carry out.
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

constexpr const char source_path[] = "crypto/cms/cms_smime";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Content moves in pieces of at most this size, so 10000 bytes can take reads of 4096, 4096 and
// 1808 before the read that reports the end.
constexpr int copy_buffer_size = 4096;

// Callers run this when no detached content was supplied, since the content must then be inside
// the message. It tells apart a message type without a content slot (pos is null) from an empty
// slot (*pos is null), but reports both the same way.
int check_content(CMS_ContentInfo* cms) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr || *pos == nullptr) {
    raise(CMS_F_CHECK_CONTENT, CMS_R_NO_CONTENT);
    return 0;
  }
  return 1;
}

// Where content goes before the text body is taken out of it.
BIO* text_target(BIO* out, unsigned int flags) {
  // With no output wanted, the data must still be pulled through the chain so that digests and
  // ciphers see it, hence a sink instead of no BIO.
  if (out == nullptr) return BIO_new(BIO_s_null());
  if (flags & CMS_TEXT) {
    BIO* mem = BIO_new(BIO_s_mem());
    // An empty memory BIO normally answers a read with -1, meaning retry. Returning 0 lets
    // SMIME_text take the end of the buffered data as a plain end of file.
    if (mem != nullptr) BIO_set_mem_eof_return(mem, 0);
    return mem;
  }
  return out;
}

// Reading from in is what drives the digest or cipher BIOs of the chain. The result is 1 only if
// the whole content was read and written and, with CMS_TEXT, the text headers could be removed.
int cms_copy_content(BIO* out, BIO* in, unsigned int flags) {
  BIO* target = text_target(out, flags);
  if (target == nullptr) {
    raise(CMS_F_CMS_COPY_CONTENT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned char buf[copy_buffer_size];
  bool ok = true;
  for (;;) {
    const int n = BIO_read(in, buf, sizeof buf);
    if (n <= 0) {
      // A cipher that could not finish (wrong key, bad padding) ends the
      // data like a clean end would.
      if (BIO_method_type(in) == BIO_TYPE_CIPHER && BIO_get_cipher_status(in) == 0) ok = false;
      if (n < 0) ok = false;
      break;
    }
    if (BIO_write(target, buf, n) != n) {
      ok = false;
      break;
    }
  }
  if (ok && (flags & CMS_TEXT) && !SMIME_text(target, out)) {
    raise(CMS_F_CMS_COPY_CONTENT, CMS_R_SMIME_TEXT_ERROR);
    ok = false;
  }
  // The target is freed only when text_target made it; otherwise it is the caller's out.
  if (target != out) BIO_free(target);
  return ok ? 1 : 0;
}

// Frees the chain's BIOs up to the caller's one, which may not be in it.
void do_free_upto(BIO* chain, BIO* upto) {
  if (upto == nullptr) {
    BIO_free_all(chain);
    return;
  }
  // If upto is not in the chain, the walk ends at null and everything is freed. BIO_pop has to
  // come before BIO_free, because it unlinks the BIO and returns the rest of the chain.
  while (chain != nullptr && chain != upto) {
    BIO* next = BIO_pop(chain);
    BIO_free(chain);
    chain = next;
  }
}

// Takes over cms: the caller gets it back, or gets null after it has been freed. With CMS_STREAM
// or CMS_PARTIAL it is returned unfinalized and data is not read, so the content still has to be
// supplied and finalized later.
CMS_ContentInfo* finish(CMS_ContentInfo* cms, BIO* data, unsigned int flags) {
  // Without CMS_DETACHED the content is to be carried in the message, and this has to be settled
  // before CMS_final builds its chain.
  if (!(flags & CMS_DETACHED)) CMS_set_detached(cms, 0);
  if (flags & (CMS_STREAM | CMS_PARTIAL)) return cms;
  if (CMS_final(cms, data, nullptr, flags)) return cms;
  CMS_ContentInfo_free(cms);
  return nullptr;
}

bool is_type(CMS_ContentInfo* cms, int nid, int func, int reason) {
  if (OBJ_obj2nid(CMS_get0_type(cms)) == nid) return true;
  raise(func, reason);
  return false;
}

// The signer certificate must already be set on si; it is borrowed here, not freed. The certs are
// only candidates for building the path, while trust comes from store.
int cms_signerinfo_verify_cert(CMS_SignerInfo* si, X509_STORE* store, STACK_OF(X509) * certs,
                               STACK_OF(X509_CRL) * crls) {
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (ctx == nullptr) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY_CERT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  X509* signer = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, &signer, nullptr, nullptr);
  int r = 0;
  if (!X509_STORE_CTX_init(ctx, store, signer, certs)) {
    raise(CMS_F_CMS_SIGNERINFO_VERIFY_CERT, CMS_R_STORE_INIT_ERROR);
  } else {
    // Selects the parameter set for S/MIME signing, so the path is judged for that purpose and not
    // just for a valid chain.
    X509_STORE_CTX_set_default(ctx, "smime_sign");
    if (crls != nullptr) X509_STORE_CTX_set0_crls(ctx, crls);
    // X509_verify_cert can return a negative value for an internal error, so only a positive
    // result counts as verified.
    if (X509_verify_cert(ctx) <= 0) {
      raise(CMS_F_CMS_SIGNERINFO_VERIFY_CERT, CMS_R_CERTIFICATE_VERIFY_ERROR);
      ERR_add_error_data(
          2, "Verify error:", X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
    } else {
      r = 1;
    }
  }
  X509_STORE_CTX_free(ctx);
  return r;
}

// Counts the signers that have a certificate and searches for the rest only when some are missing.
// With three signers and one known, the search must find two to reach 3; a -1 from it also leaves
// the sum short.
bool all_signers_known(CMS_ContentInfo* cms, STACK_OF(CMS_SignerInfo) * sinfos,
                       STACK_OF(X509) * certs, unsigned int flags) {
  const int n = sk_CMS_SignerInfo_num(sinfos);
  int known = 0;
  for (int i = 0; i < n; ++i) {
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(sinfos, i), nullptr, &signer, nullptr,
                             nullptr);
    if (signer != nullptr) ++known;
  }
  if (known != n) known += CMS_set1_signers_certs(cms, certs, flags);
  return known == n;
}

// Path building gets the certificates carried in the message and the store. The certs passed to
// CMS_verify serve to identify signers and do not reach this step, so intermediates must come from
// one of those two places.
bool signer_paths_verify(CMS_ContentInfo* cms, STACK_OF(CMS_SignerInfo) * sinfos, X509_STORE* store,
                         unsigned int flags) {
  STACK_OF(X509)* cms_certs = CMS_get1_certs(cms);
  STACK_OF(X509_CRL)* crls = (flags & CMS_NOCRL) ? nullptr : CMS_get1_crls(cms);
  bool ok = true;
  for (int i = 0; ok && i < sk_CMS_SignerInfo_num(sinfos); ++i)
    ok = cms_signerinfo_verify_cert(sk_CMS_SignerInfo_value(sinfos, i), store, cms_certs, crls) > 0;
  // Both stacks came from get1 calls, so the elements hold references of their own and are
  // released together with the stack.
  sk_X509_pop_free(cms_certs, X509_free);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  return ok;
}

// One key-agreement recipient info: 1 decrypted, 0 try the next one, -1
// stop (the given certificate's key did not decrypt).
int kari_set1_pkey(CMS_ContentInfo* cms, CMS_RecipientInfo* ri, EVP_PKEY* pk, X509* cert) {
  STACK_OF(CMS_RecipientEncryptedKey)* reks = CMS_RecipientInfo_kari_get0_reks(ri);
  for (int i = 0; i < sk_CMS_RecipientEncryptedKey_num(reks); ++i) {
    CMS_RecipientEncryptedKey* rek = sk_CMS_RecipientEncryptedKey_value(reks, i);
    // With a certificate, keys meant for other recipients are passed over. Without one, the first
    // encrypted key is tried and the loop ends there, since both returns below leave the function.
    if (cert != nullptr && CMS_RecipientEncryptedKey_cert_cmp(rek, cert) != 0) continue;
    CMS_RecipientInfo_kari_set0_pkey(ri, pk);
    const int r = CMS_RecipientInfo_kari_decrypt(cms, ri, rek);
    // The private key is detached again whether or not decryption worked, so the recipient info
    // does not keep it.
    CMS_RecipientInfo_kari_set0_pkey(ri, nullptr);
    if (r > 0) return 1;
    return cert != nullptr ? -1 : 0;
  }
  return 0;
}

}  // namespace

// Data is written through a chain that digests or encrypts it, and CMS_dataFinal then stores the
// results in cms. The chain is torn down last because CMS_dataFinal reads the finished digests
// from it, and a dcont passed by the caller survives.
extern "C" int CMS_final(CMS_ContentInfo* cms, BIO* data, BIO* dcont, unsigned int flags) {
  BIO* chain = CMS_dataInit(cms, dcont);
  if (chain == nullptr) {
    raise(CMS_F_CMS_FINAL, CMS_R_CMS_LIB);
    return 0;
  }
  SMIME_crlf_copy(data, chain, static_cast<int>(flags));
  (void)BIO_flush(chain);
  int r = 1;
  if (!CMS_dataFinal(cms, chain)) {
    raise(CMS_F_CMS_FINAL, CMS_R_CMS_DATAFINAL_ERROR);
    r = 0;
  }
  do_free_upto(chain, dcont);
  return r;
}

// A null pkey makes a message without a signer, which suits carrying certificates alone or adding
// signers later with CMS_PARTIAL. The signer is added before the extra certificates, and a failure
// at either step frees the whole message.
extern "C" CMS_ContentInfo* CMS_sign(X509* signcert, EVP_PKEY* pkey, STACK_OF(X509) * certs,
                                     BIO* data, unsigned int flags) {
  CMS_ContentInfo* cms = CMS_ContentInfo_new();
  if (cms == nullptr || !CMS_SignedData_init(cms)) {
    raise(CMS_F_CMS_SIGN, ERR_R_MALLOC_FAILURE);
    CMS_ContentInfo_free(cms);
    return nullptr;
  }
  bool ok = !(flags & CMS_ASCIICRLF) ||
            CMS_set1_eContentType(cms, OBJ_nid2obj(NID_id_ct_asciiTextWithCRLF));
  if (ok && pkey != nullptr && CMS_add1_signer(cms, signcert, pkey, nullptr, flags) == nullptr) {
    raise(CMS_F_CMS_SIGN, CMS_R_ADD_SIGNER_ERROR);
    ok = false;
  }
  for (int i = 0; ok && i < sk_X509_num(certs); ++i) {
    if (!CMS_add1_cert(cms, sk_X509_value(certs, i))) {
      raise(CMS_F_CMS_SIGN, ERR_R_MALLOC_FAILURE);
      ok = false;
    }
  }
  if (ok) return finish(cms, data, flags);
  CMS_ContentInfo_free(cms);
  return nullptr;
}

// The checks run from cheap to costly: signers present, certificates found, paths valid, signed
// attributes verified, and only then is content read. Content reaches out before its digests are
// compared, so output may exist even when the result is 0, and the return value alone says whether
// it verified.
extern "C" int CMS_verify(CMS_ContentInfo* cms, STACK_OF(X509) * certs, X509_STORE* store,
                          BIO* dcont, BIO* out, unsigned int flags) {
  if (dcont == nullptr && !check_content(cms)) return 0;
  // The content type says the signer used the ASCII CR LF form, so detached text must be converted
  // in the same way before it is digested.
  if (dcont != nullptr && !(flags & CMS_BINARY) &&
      OBJ_obj2nid(CMS_get0_eContentType(cms)) == NID_id_ct_asciiTextWithCRLF)
    flags |= CMS_ASCIICRLF;
  STACK_OF(CMS_SignerInfo)* sinfos = CMS_get0_SignerInfos(cms);
  if (sk_CMS_SignerInfo_num(sinfos) <= 0) {
    raise(CMS_F_CMS_VERIFY, CMS_R_NO_SIGNERS);
    return 0;
  }
  if (!all_signers_known(cms, sinfos, certs, flags)) {
    raise(CMS_F_CMS_VERIFY, CMS_R_SIGNER_CERTIFICATE_NOT_FOUND);
    return 0;
  }
  if (!(flags & CMS_NO_SIGNER_CERT_VERIFY) && !signer_paths_verify(cms, sinfos, store, flags))
    return 0;
  if (!(flags & CMS_NO_ATTR_VERIFY)) {
    for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i) {
      CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sinfos, i);
      // A negative count means this signer has no signed attributes. Its signature then covers the
      // content directly and is checked by CMS_SignerInfo_verify_content further down.
      if (CMS_signed_get_attr_count(si) < 0) continue;
      if (CMS_SignerInfo_verify(si) <= 0) return 0;
    }
  }
  // A memory BIO is read through a view of its bytes: the caller's BIO
  // keeps its data and read position.
  BIO* tmpin = dcont;
  if (dcont != nullptr && BIO_method_type(dcont) == BIO_TYPE_MEM) {
    char* bytes = nullptr;
    const long len = BIO_get_mem_data(dcont, &bytes);
    // For an empty memory BIO tmpin stays equal to dcont, as there are no bytes to preserve. The
    // view does not copy the bytes, so dcont must keep them unchanged until verification ends.
    if (len > 0) tmpin = BIO_new_mem_buf(bytes, static_cast<int>(len));
    if (tmpin == nullptr) {
      raise(CMS_F_CMS_VERIFY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  // Detached text is written through the digest chain into tmpout. In the other case the chain
  // sits on top of the content and is read from, so the two modes place the BIOs, and free them,
  // differently.
  const bool text_mode = dcont != nullptr && !(flags & CMS_BINARY);
  BIO* chain = nullptr;
  BIO* tmpout = nullptr;
  bool ok = false;
  if (text_mode) {
    // The digests see the canonical CR LF form of the detached text.
    tmpout = text_target(out, flags);
    // SMIME_crlf_copy would write a text header of its own if it saw CMS_TEXT, so the flag is
    // masked off; here the flag only asks for the header to be stripped afterwards.
    if (tmpout == nullptr) {
      raise(CMS_F_CMS_VERIFY, ERR_R_MALLOC_FAILURE);
    } else if ((chain = CMS_dataInit(cms, tmpout)) != nullptr &&
               SMIME_crlf_copy(tmpin, chain, static_cast<int>(flags & ~CMS_TEXT))) {
      ok = true;
      if ((flags & CMS_TEXT) && !SMIME_text(tmpout, out)) {
        raise(CMS_F_CMS_VERIFY, CMS_R_SMIME_TEXT_ERROR);
        ok = false;
      }
    }
  } else {
    chain = CMS_dataInit(cms, tmpin);
    ok = chain != nullptr && cms_copy_content(out, chain, flags);
  }
  // This must follow the copy, because the digests in the chain are complete only after all
  // content has passed through. One signer that fails makes the whole message fail.
  for (int i = 0; ok && !(flags & CMS_NO_CONTENT_VERIFY) && i < sk_CMS_SignerInfo_num(sinfos);
       ++i) {
    if (CMS_SignerInfo_verify_content(sk_CMS_SignerInfo_value(sinfos, i), chain) <= 0) {
      raise(CMS_F_CMS_VERIFY, CMS_R_CONTENT_VERIFY_ERROR);
      ok = false;
    }
  }
  if (text_mode) {
    // Here tmpin was only a source and never part of the chain, so a view is freed separately. The
    // walk stops at tmpout, which may be the caller's out.
    do_free_upto(chain, tmpout);
    if (tmpin != dcont) BIO_free(tmpin);
  } else if (chain != nullptr) {
    // If tmpin is dcont, the walk stops there and the caller keeps it. If tmpin is a view, dcont
    // is not in the chain, so the view is freed with the rest.
    do_free_upto(chain, dcont);
  } else if (tmpin != dcont) {
    BIO_free(tmpin);
  }
  // After a text-mode run tmpout is either the caller's out or a BIO made here, and only the
  // latter is freed. In binary mode it is null.
  if (tmpout != out) BIO_free_all(tmpout);
  return ok ? 1 : 0;
}

// Builds a signed message whose content is a receipt for si. The incoming flags are adjusted so
// that the receipt bytes are digested exactly as encoded and finalization waits until the
// attributes are in place.
extern "C" CMS_ContentInfo* CMS_sign_receipt(CMS_SignerInfo* si, X509* signcert, EVP_PKEY* pkey,
                                             STACK_OF(X509) * certs, unsigned int flags) {
  flags &= ~(CMS_STREAM | CMS_TEXT);
  flags |= CMS_PARTIAL | CMS_BINARY | CMS_DETACHED;
  if (pkey == nullptr || signcert == nullptr) {
    raise(CMS_F_CMS_SIGN_RECEIPT, CMS_R_NO_KEY_OR_CERT);
    return nullptr;
  }
  // Without a key this yields a message holding only certs. CMS_PARTIAL makes finish return before
  // it would read the null data.
  CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, certs, nullptr, flags);
  if (cms == nullptr) return nullptr;
  ASN1_OCTET_STRING* os = nullptr;
  BIO* content = nullptr;
  bool ok = CMS_set1_eContentType(cms, OBJ_nid2obj(NID_id_smime_ct_receipt)) != 0;
  CMS_SignerInfo* rct_si = nullptr;
  if (ok && (rct_si = CMS_add1_signer(cms, signcert, pkey, nullptr, flags)) == nullptr) {
    raise(CMS_F_CMS_SIGN_RECEIPT, CMS_R_ADD_SIGNER_ERROR);
    ok = false;
  }
  // The order matters: the digest of the original signature becomes an attribute of rct_si, and
  // CMS_final then signs the attributes, so nothing can be added to them afterwards.
  ok = ok && (os = cms_encode_Receipt(si)) != nullptr &&
       (content = BIO_new_mem_buf(os->data, os->length)) != nullptr &&
       cms_msgSigDigest_add1(rct_si, si) && CMS_final(cms, content, nullptr, flags);
  // The memory BIO only reads the bytes of os and does not own them, so os is still usable below.
  BIO_free(content);
  if (ok) {
    // Digested as detached content, then carried in the message.
    *CMS_get0_content(cms) = os;
    return cms;
  }
  // Reached only on failure, before os was handed to the message, so both are freed here.
  ASN1_OCTET_STRING_free(os);
  CMS_ContentInfo_free(cms);
  return nullptr;
}

// The receipt's own signature is verified first, and only then is it matched against the original
// message in ocms. The receipt must carry its content, because no detached content is passed.
extern "C" int CMS_verify_receipt(CMS_ContentInfo* rcms, CMS_ContentInfo* ocms,
                                  STACK_OF(X509) * certs, X509_STORE* store, unsigned int flags) {
  flags &= ~(CMS_DETACHED | CMS_TEXT);
  const int r = CMS_verify(rcms, certs, store, nullptr, nullptr, flags);
  if (r <= 0) return r;
  return cms_Receipt_verify(rcms, ocms);
}

// With null or empty certs the message has no recipients yet; together with CMS_PARTIAL the caller
// can add them before finalizing.
extern "C" CMS_ContentInfo* CMS_encrypt(STACK_OF(X509) * certs, BIO* data, const EVP_CIPHER* cipher,
                                        unsigned int flags) {
  CMS_ContentInfo* cms = CMS_EnvelopedData_create(cipher);
  if (cms == nullptr) {
    raise(CMS_F_CMS_ENCRYPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    if (CMS_add1_recipient_cert(cms, sk_X509_value(certs, i), flags) == nullptr) {
      raise(CMS_F_CMS_ENCRYPT, CMS_R_RECIPIENT_ERROR);
      CMS_ContentInfo_free(cms);
      return nullptr;
    }
  }
  return finish(cms, data, flags);
}

// The key type decides which recipient infos are tried. For key transport without debug, 1 means
// that a candidate was tried, not that the content key was recovered, so callers must also check
// the result of reading the content.
extern "C" int CMS_decrypt_set1_pkey(CMS_ContentInfo* cms, EVP_PKEY* pk, X509* cert) {
  STACK_OF(CMS_RecipientInfo)* ris = CMS_get0_RecipientInfos(cms);
  // The recipient stack is tested first because d is a union, and envelopedData may be read only
  // for an enveloped message.
  const bool debug = ris != nullptr && cms->d.envelopedData->encryptedContentInfo->debug;
  const int ri_type = cms_pkey_get_ri_type(pk);
  if (ri_type == CMS_RECIPINFO_NONE) {
    raise(CMS_F_CMS_DECRYPT_SET1_PKEY, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
    return 0;
  }
  bool seen = false;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(ris, i);
    if (CMS_RecipientInfo_type(ri) != ri_type) continue;
    seen = true;
    if (ri_type == CMS_RECIPINFO_AGREE) {
      const int r = kari_set1_pkey(cms, ri, pk, cert);
      if (r > 0) return 1;
      if (r < 0) return 0;
    } else if (ri_type == CMS_RECIPINFO_TRANS &&
               (cert == nullptr || CMS_RecipientInfo_ktri_cert_cmp(ri, cert) == 0)) {
      // The recipient info takes over the reference it is given and drops it when the key is reset
      // to null below. The extra reference keeps the caller's pk alive through that.
      EVP_PKEY_up_ref(pk);
      CMS_RecipientInfo_set0_pkey(ri, pk);
      const int r = CMS_RecipientInfo_decrypt(cms, ri);
      CMS_RecipientInfo_set0_pkey(ri, nullptr);
      if (cert != nullptr) {
        // Which recipient gave the key stays hidden unless debugging.
        if (!debug) {
          // Clearing the queue matters as much as the return value, since a leftover error would
          // reveal that the decryption failed.
          ERR_clear_error();
          return 1;
        }
        if (r > 0) return 1;
        raise(CMS_F_CMS_DECRYPT_SET1_PKEY, CMS_R_DECRYPT_ERROR);
        return 0;
      }
      // Without a certificate or debug the loop continues after a success. If the second of three
      // transport recipients fits, all three are still tried, whereas in debug mode the function
      // returns at the second.
      if (r > 0 && debug) return 1;
    }
  }
  if (cert == nullptr && ri_type == CMS_RECIPINFO_TRANS && seen && !debug) {
    ERR_clear_error();
    return 1;
  }
  raise(CMS_F_CMS_DECRYPT_SET1_PKEY, CMS_R_NO_MATCHING_RECIPIENT);
  return 0;
}

// With an id, the first recipient that matches decides the outcome. With a null id, each
// key-encryption-key recipient is tried in turn until one decrypts.
extern "C" int CMS_decrypt_set1_key(CMS_ContentInfo* cms, unsigned char* key, size_t keylen,
                                    const unsigned char* id, size_t idlen) {
  STACK_OF(CMS_RecipientInfo)* ris = CMS_get0_RecipientInfos(cms);
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(ris, i);
    if (CMS_RecipientInfo_type(ri) != CMS_RECIPINFO_KEK) continue;
    if (id != nullptr && CMS_RecipientInfo_kekri_id_cmp(ri, id, idlen) != 0) continue;
    CMS_RecipientInfo_set0_key(ri, key, keylen);
    const int r = CMS_RecipientInfo_decrypt(cms, ri);
    // Resetting the key keeps the recipient info from holding a pointer to the caller's buffer
    // after the return.
    CMS_RecipientInfo_set0_key(ri, nullptr, 0);
    if (r > 0) return 1;
    if (id != nullptr) {
      raise(CMS_F_CMS_DECRYPT_SET1_KEY, CMS_R_DECRYPT_ERROR);
      return 0;
    }
    // A miss is expected while trying keys without an id, so its errors are dropped and do not
    // remain after a later success.
    ERR_clear_error();
  }
  raise(CMS_F_CMS_DECRYPT_SET1_KEY, CMS_R_NO_MATCHING_RECIPIENT);
  return 0;
}

// Password recipients have no id to select by, so each is tried until one decrypts. Errors from
// failed tries stay in the queue, and a wrong password ends as no matching recipient.
extern "C" int CMS_decrypt_set1_password(CMS_ContentInfo* cms, unsigned char* pass, long passlen) {
  STACK_OF(CMS_RecipientInfo)* ris = CMS_get0_RecipientInfos(cms);
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(ris, i);
    if (CMS_RecipientInfo_type(ri) != CMS_RECIPINFO_PASS) continue;
    CMS_RecipientInfo_set0_password(ri, pass, passlen);
    const int r = CMS_RecipientInfo_decrypt(cms, ri);
    CMS_RecipientInfo_set0_password(ri, nullptr, 0);
    if (r > 0) return 1;
  }
  raise(CMS_F_CMS_DECRYPT_SET1_PASSWORD, CMS_R_NO_MATCHING_RECIPIENT);
  return 0;
}

extern "C" int CMS_decrypt(CMS_ContentInfo* cms, EVP_PKEY* pk, X509* cert, BIO* dcont, BIO* out,
                           unsigned int flags) {
  if (!is_type(cms, NID_pkcs7_envelopedData, CMS_F_CMS_DECRYPT, CMS_R_TYPE_NOT_ENVELOPED_DATA))
    return 0;
  if (dcont == nullptr && !check_content(cms)) return 0;
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  // Both settings must be stored before the key is tried, because CMS_decrypt_set1_pkey reads
  // debug from here.
  ec->debug = (flags & CMS_DEBUG_DECRYPT) ? 1 : 0;
  ec->no_cert = cert == nullptr ? 1 : 0;
  // A call with all four null only records the settings. The caller can then supply a key through
  // one of the CMS_decrypt_set1 functions and call again with a null pk to read the content.
  if (pk == nullptr && cert == nullptr && dcont == nullptr && out == nullptr) return 1;
  if (pk != nullptr && !CMS_decrypt_set1_pkey(cms, pk, cert)) return 0;
  BIO* chain = CMS_dataInit(cms, dcont);
  if (chain == nullptr) return 0;
  const int r = cms_copy_content(out, chain, flags);
  do_free_upto(chain, dcont);
  return r;
}

extern "C" int CMS_data(CMS_ContentInfo* cms, BIO* out, unsigned int flags) {
  if (!is_type(cms, NID_pkcs7_data, CMS_F_CMS_DATA, CMS_R_TYPE_NOT_DATA)) return 0;
  BIO* chain = CMS_dataInit(cms, nullptr);
  if (chain == nullptr) return 0;
  const int r = cms_copy_content(out, chain, flags);
  // The chain was built without a caller's BIO, so all of it can be freed.
  BIO_free_all(chain);
  return r;
}

extern "C" CMS_ContentInfo* CMS_data_create(BIO* in, unsigned int flags) {
  CMS_ContentInfo* cms = cms_Data_create();
  if (cms == nullptr) return nullptr;
  // With CMS_STREAM the message is returned before in is read, and the caller finalizes it later.
  if ((flags & CMS_STREAM) || CMS_final(cms, in, nullptr, flags)) return cms;
  CMS_ContentInfo_free(cms);
  return nullptr;
}

extern "C" CMS_ContentInfo* CMS_digest_create(BIO* in, const EVP_MD* md, unsigned int flags) {
  CMS_ContentInfo* cms = cms_DigestedData_create(md != nullptr ? md : EVP_sha1());
  if (cms == nullptr) return nullptr;
  if (!(flags & CMS_DETACHED)) CMS_set_detached(cms, 0);
  if ((flags & CMS_STREAM) || CMS_final(cms, in, nullptr, flags)) return cms;
  CMS_ContentInfo_free(cms);
  return nullptr;
}

extern "C" int CMS_digest_verify(CMS_ContentInfo* cms, BIO* dcont, BIO* out, unsigned int flags) {
  if (!is_type(cms, NID_pkcs7_digestData, CMS_F_CMS_DIGEST_VERIFY, CMS_R_TYPE_NOT_DIGESTED_DATA))
    return 0;
  if (dcont == nullptr && !check_content(cms)) return 0;
  BIO* chain = CMS_dataInit(cms, dcont);
  if (chain == nullptr) return 0;
  int r = cms_copy_content(out, chain, flags);
  // The digest is complete only after the copy has read everything, and the last argument asks for
  // a comparison with the stored digest instead of storing a new one.
  if (r) r = cms_DigestedData_do_final(cms, chain, 1);
  do_free_upto(chain, dcont);
  return r;
}

// The key is used directly on the content, with no recipient infos, so the reader must already
// have it. A null cipher is refused here because CMS_EncryptedData_set1_key accepts one, with the
// meaning used when decrypting.
extern "C" CMS_ContentInfo* CMS_EncryptedData_encrypt(BIO* in, const EVP_CIPHER* cipher,
                                                      const unsigned char* key, size_t keylen,
                                                      unsigned int flags) {
  if (cipher == nullptr) {
    raise(CMS_F_CMS_ENCRYPTEDDATA_ENCRYPT, CMS_R_NO_CIPHER);
    return nullptr;
  }
  CMS_ContentInfo* cms = CMS_ContentInfo_new();
  if (cms == nullptr) return nullptr;
  if (!CMS_EncryptedData_set1_key(cms, cipher, key, keylen)) {
    CMS_ContentInfo_free(cms);
    return nullptr;
  }
  return finish(cms, in, flags);
}

extern "C" int CMS_EncryptedData_decrypt(CMS_ContentInfo* cms, const unsigned char* key,
                                         size_t keylen, BIO* dcont, BIO* out, unsigned int flags) {
  if (!is_type(cms, NID_pkcs7_encryptedData, CMS_F_CMS_ENCRYPTEDDATA_DECRYPT,
               CMS_R_TYPE_NOT_ENCRYPTED_DATA))
    return 0;
  if (dcont == nullptr && !check_content(cms)) return 0;
  // The null cipher means that only the key is set and the algorithm is taken from the message.
  // This must come before CMS_dataInit, which sets up the cipher BIO with that key.
  if (CMS_EncryptedData_set1_key(cms, nullptr, key, keylen) <= 0) return 0;
  BIO* chain = CMS_dataInit(cms, dcont);
  if (chain == nullptr) return 0;
  const int r = cms_copy_content(out, chain, flags);
  do_free_upto(chain, dcont);
  return r;
}

// The arguments are ignored, and the error is queued so that the null result can be explained to
// the caller.
extern "C" CMS_ContentInfo* CMS_compress(BIO*, int, unsigned int) {
  raise(CMS_F_CMS_COMPRESS, CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
  return nullptr;
}

extern "C" int CMS_uncompress(CMS_ContentInfo*, BIO*, BIO*, unsigned int) {
  raise(CMS_F_CMS_UNCOMPRESS, CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
  return 0;
}
