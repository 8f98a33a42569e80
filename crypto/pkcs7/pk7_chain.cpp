// The filter chains through which content is written into a message and
// read out of one: a digest filter per digest algorithm, a cipher filter
// for enveloped content, and the content source or sink at the end.
#include "crypto/err/err_raise.h"
#include "crypto/pkcs7/pk7_local.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/rand.h"

namespace {

// Builds the BIO chains that carry a message's content in either direction. A selector reads the
// message type and collects the digests, recipients, encrypted content and body into chain_parts;
// the builders then add digest filters first, the cipher filter next and the source or sink last.
// With that order the digests see plaintext both when writing and when reading. PKCS7_dataInit
// makes the chain for writing and PKCS7_dataDecode the one for reading, and PKCS7_find_digest
// later picks a digest out of a finished chain.
constexpr const char source_path[] = "crypto/pkcs7/pk7_chain";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

// Appends b after the last BIO of *chain, or makes it the chain.
bool append(BIO** chain, BIO* b) {
  // The first filter becomes the head, which is the end callers read from or write to.
  if (*chain == nullptr) {
    *chain = b;
    return true;
  }
  // When the push fails, b still belongs to the caller, which is why the call sites free it
  // themselves.
  return BIO_push(*chain, b) != nullptr;
}

// The content key and its length, wiped when released.
struct content_key {
  // One object owns the bytes. They are moved by hand, with the source cleared, since two objects
  // holding the same pointer would both free it on destruction.
  unsigned char* bytes = nullptr;
  int length = 0;
  void release() {
    if (bytes != nullptr) CRYPTO_clear_free(bytes, static_cast<size_t>(length), source_path, __LINE__);
    // Cleared so that release can run again, as it does when the destructor follows an explicit
    // call.
    bytes = nullptr;
    length = 0;
  }
  ~content_key() { release(); }
};

// Wraps the content key with the public key of the recipient's certificate and stores the result
// in the recipient's enc_key. The public key is borrowed from the certificate and is not freed
// here.
int pkcs7_encode_rinfo(PKCS7_RECIP_INFO* ri, const unsigned char* key, int keylen) {
  EVP_PKEY* pkey = X509_get0_pubkey(ri->cert);
  if (pkey == nullptr) return 0;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pkey, nullptr);
  if (pctx == nullptr) return 0;
  int ret = 0;
  unsigned char* ek = nullptr;
  size_t eklen = 0;
  if (EVP_PKEY_encrypt_init(pctx) <= 0) goto done;
  // Gives the key's own method the recipient info and the chance to refuse; a key type that cannot
  // be used for PKCS#7 encryption stops here.
  if (EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_ENCRYPT, EVP_PKEY_CTRL_PKCS7_ENCRYPT, 0, ri) <= 0) {
    raise(PKCS7_F_PKCS7_ENCODE_RINFO, PKCS7_R_CTRL_ERROR);
    goto done;
  }
  // With no output buffer the call only reports the room needed, 256 bytes for a 2048-bit RSA key
  // for example. The second call writes the data and sets eklen to the length really used.
  if (EVP_PKEY_encrypt(pctx, nullptr, &eklen, key, static_cast<size_t>(keylen)) <= 0) goto done;
  ek = static_cast<unsigned char*>(CRYPTO_malloc(eklen, source_path, __LINE__));
  if (ek == nullptr) {
    raise(PKCS7_F_PKCS7_ENCODE_RINFO, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (EVP_PKEY_encrypt(pctx, ek, &eklen, key, static_cast<size_t>(keylen)) <= 0) goto done;
  ASN1_STRING_set0(ri->enc_key, ek, static_cast<int>(eklen));
  // The string owns the buffer now; with ek null, the shared exit below frees nothing.
  ek = nullptr;
  ret = 1;
done:
  EVP_PKEY_CTX_free(pctx);
  CRYPTO_free(ek, source_path, __LINE__);
  return ret;
}

// 1 with the new key in *key, 0 when this recipient's key does not
// unwrap, -1 when the key context cannot be set up.
int pkcs7_decrypt_rinfo(content_key* key, PKCS7_RECIP_INFO* ri, EVP_PKEY* pkey, int fixlen) {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pkey, nullptr);
  if (pctx == nullptr) return -1;
  // Starts at -1 so that each exit before the unwrap itself counts as a set-up failure, which the
  // caller treats as fatal.
  int ret = -1;
  unsigned char* ek = nullptr;
  size_t eklen = 0;
  if (EVP_PKEY_decrypt_init(pctx) <= 0) goto done;
  if (EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DECRYPT, EVP_PKEY_CTRL_PKCS7_DECRYPT, 0, ri) <= 0) {
    raise(PKCS7_F_PKCS7_DECRYPT_RINFO, PKCS7_R_CTRL_ERROR);
    goto done;
  }
  if (EVP_PKEY_decrypt(pctx, nullptr, &eklen, ri->enc_key->data,
                       static_cast<size_t>(ri->enc_key->length)) <= 0)
    goto done;
  ek = static_cast<unsigned char*>(CRYPTO_malloc(eklen, source_path, __LINE__));
  if (ek == nullptr) {
    raise(PKCS7_F_PKCS7_DECRYPT_RINFO, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  // An empty result, or one of the wrong size when fixlen is given, is handled like a failed
  // unwrap: with fixlen 16, a 24-byte key gives 0. The buffer is wiped because it may already hold
  // key material.
  if (EVP_PKEY_decrypt(pctx, ek, &eklen, ri->enc_key->data,
                       static_cast<size_t>(ri->enc_key->length)) <= 0 ||
      eklen == 0 || (fixlen != 0 && eklen != static_cast<size_t>(fixlen))) {
    raise(PKCS7_F_PKCS7_DECRYPT_RINFO, ERR_R_EVP_LIB);
    CRYPTO_clear_free(ek, eklen, source_path, __LINE__);
    ek = nullptr;
    ret = 0;
    goto done;
  }
  // Any earlier key is dropped only now, after a success, so a later recipient that does not
  // unwrap leaves the key already found in place.
  key->release();
  key->bytes = ek;
  key->length = static_cast<int>(eklen);
  ek = nullptr;
  ret = 1;
done:
  EVP_PKEY_CTX_free(pctx);
  return ret;
}

// The content string a chain reads or fills, as the message holds it.
ASN1_OCTET_STRING* octet_string_of(PKCS7* p7) {
  if (p7 == nullptr || p7->d.ptr == nullptr) return nullptr;
  if (PKCS7_type_is_data(p7)) return p7->d.data;
  // Content of a type outside the six is held as an ANY, and it can serve as the body only when
  // that holds an OCTET STRING.
  if (pkcs7_is_other_type(p7) && p7->d.other != nullptr &&
      p7->d.other->type == V_ASN1_OCTET_STRING)
    return p7->d.other->value.octet_string;
  return nullptr;
}

// What a message gives the chain, selected by its type.
struct chain_parts {
  // All of these are borrowed from the message. A member left null means that the chain goes
  // without that stage.
  STACK_OF(X509_ALGOR)* md_algs = nullptr;
  X509_ALGOR* single_md = nullptr;
  STACK_OF(PKCS7_RECIP_INFO)* recipients = nullptr;
  PKCS7_ENC_CONTENT* enc = nullptr;
  ASN1_OCTET_STRING* body = nullptr;
};

bool add_digests(BIO** chain, const chain_parts& parts) {
  // A null list has a count of -1, so a type without digest algorithms skips the loop.
  for (int i = 0; i < sk_X509_ALGOR_num(parts.md_algs); ++i)
    if (!PKCS7_bio_add_digest(chain, sk_X509_ALGOR_value(parts.md_algs, i))) return false;
  return parts.single_md == nullptr || PKCS7_bio_add_digest(chain, parts.single_md);
}

// A fresh content key wrapped for every recipient, with the IV and the
// algorithm identifier written into the message.
BIO* encrypting_filter(const chain_parts& parts) {
  const EVP_CIPHER* cipher = parts.enc->cipher;
  BIO* btmp = BIO_new(BIO_f_cipher());
  if (btmp == nullptr) {
    raise(PKCS7_F_PKCS7_DATAINIT, ERR_R_BIO_LIB);
    return nullptr;
  }
  // The context belongs to the filter BIO. Setting it up configures the filter directly, and
  // freeing btmp releases it.
  EVP_CIPHER_CTX* ctx = nullptr;
  BIO_get_cipher_ctx(btmp, &ctx);
  X509_ALGOR* xalg = parts.enc->algorithm;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  unsigned char key[EVP_MAX_KEY_LENGTH];
  const int ivlen = EVP_CIPHER_iv_length(cipher);
  bool ok = false;
  int keylen = 0;
  ASN1_OBJECT_free(xalg->algorithm);
  xalg->algorithm = OBJ_nid2obj(EVP_CIPHER_type(cipher));
  if (ivlen > 0 && RAND_bytes(iv, ivlen) <= 0) goto done;
  // Only the cipher is set in this first call, because the key length and the random key below are
  // asked of a context that must know its cipher. The second call adds key and IV; for AES-256 in
  // CBC mode these are 32 and 16 bytes.
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, 1) <= 0) goto done;
  keylen = EVP_CIPHER_CTX_key_length(ctx);
  if (EVP_CIPHER_CTX_rand_key(ctx, key) <= 0) goto done;
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key, ivlen > 0 ? iv : nullptr, 1) <= 0) goto done;
  if (ivlen > 0) {
    if (xalg->parameter == nullptr) xalg->parameter = ASN1_TYPE_new();
    // Stores the IV in the algorithm parameters, from where the reader takes it back. A cipher
    // without an IV leaves the parameters untouched.
    if (xalg->parameter == nullptr || EVP_CIPHER_param_to_asn1(ctx, xalg->parameter) < 0) goto done;
  }
  // One recipient that cannot be served fails the whole filter, so no message is produced that
  // some listed recipient could not open.
  for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(parts.recipients); ++i)
    if (pkcs7_encode_rinfo(sk_PKCS7_RECIP_INFO_value(parts.recipients, i), key, keylen) <= 0)
      goto done;
  ok = true;
done:
  // Both outcomes pass here, so the plain key does not stay on the stack; the context keeps the
  // copy it needs.
  TOLVANE_cleanse(key, sizeof(key));
  if (!ok) {
    BIO_free(btmp);
    return nullptr;
  }
  return btmp;
}

// A memory BIO that reads as end of data when empty, not as "retry".
BIO* empty_mem_bio() {
  BIO* b = BIO_new(BIO_s_mem());
  if (b != nullptr) BIO_set_mem_eof_return(b, 0);
  return b;
}

// The content the chain reads: the string's own bytes, not a copy.
BIO* content_source(ASN1_OCTET_STRING* os) {
  // The BIO reads straight from the string, which must outlive it and stay unchanged. An empty or
  // missing string gets a growing memory BIO instead, which on the writing side collects the
  // output.
  if (os != nullptr && os->length > 0) return BIO_new_mem_buf(os->data, os->length);
  return empty_mem_bio();
}

// Fills parts for output. Types without encryption return at once, while the two enveloped types
// leave the switch for the cipher check they share. encryptedData is refused here along with the
// unknown types.
bool select_for_writing(PKCS7* p7, chain_parts* parts) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signedData:
      parts->md_algs = p7->d.sign->md_algs;
      parts->body = octet_string_of(p7->d.sign->contents);
      return true;
    case NID_pkcs7_signedAndEnvelopedData:
      parts->recipients = p7->d.signed_and_enveloped->recipientinfo;
      parts->md_algs = p7->d.signed_and_enveloped->md_algs;
      parts->enc = p7->d.signed_and_enveloped->enc_data;
      break;
    case NID_pkcs7_envelopedData:
      parts->recipients = p7->d.enveloped->recipientinfo;
      parts->enc = p7->d.enveloped->enc_data;
      break;
    case NID_pkcs7_digestData:
      parts->single_md = p7->d.digest->md;
      parts->body = octet_string_of(p7->d.digest->contents);
      return true;
    case NID_pkcs7_data:
      // Plain data needs no filter, so the chain will consist of the sink alone.
      return true;
    default:
      raise(PKCS7_F_PKCS7_DATAINIT, PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
      return false;
  }
  // The cipher has to be chosen on the record beforehand; encrypting_filter uses it without a
  // further test.
  if (parts->enc == nullptr || parts->enc->cipher == nullptr) {
    raise(PKCS7_F_PKCS7_DATAINIT, PKCS7_R_CIPHER_NOT_INITIALIZED);
    return false;
  }
  return true;
}

// The counterpart for input. *cipher is set only for the enveloped types, and the caller takes a
// null there to mean that no decryption is needed.
bool select_for_reading(PKCS7* p7, chain_parts* parts, const EVP_CIPHER** cipher) {
  const int nid = OBJ_obj2nid(p7->type);
  switch (nid) {
    case NID_pkcs7_signedData:
      parts->body = octet_string_of(p7->d.sign->contents);
      // Detached content may be absent, since the caller supplies it; content that should be in
      // the message must be there as an octet string.
      if (!PKCS7_get_detached(p7) && parts->body == nullptr) {
        raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_INVALID_SIGNED_DATA_TYPE);
        return false;
      }
      parts->md_algs = p7->d.sign->md_algs;
      return true;
    case NID_pkcs7_signedAndEnvelopedData:
      parts->recipients = p7->d.signed_and_enveloped->recipientinfo;
      parts->md_algs = p7->d.signed_and_enveloped->md_algs;
      parts->enc = p7->d.signed_and_enveloped->enc_data;
      break;
    case NID_pkcs7_envelopedData:
      parts->recipients = p7->d.enveloped->recipientinfo;
      parts->enc = p7->d.enveloped->enc_data;
      break;
    default:
      raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
      return false;
  }
  // A received message may lack its encrypted-content record.
  if (parts->enc == nullptr || parts->enc->algorithm == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_UNSUPPORTED_CIPHER_TYPE);
    return false;
  }
  // This may be null when the encrypted bytes travel separately; PKCS7_dataDecode then insists on
  // an input BIO.
  parts->body = parts->enc->enc_data;
  *cipher = EVP_get_cipherbyname(OBJ_nid2sn(OBJ_obj2nid(parts->enc->algorithm->algorithm)));
  if (*cipher == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_UNSUPPORTED_CIPHER_TYPE);
    return false;
  }
  return true;
}

// Both parts have to agree, as a serial number is unique only within its issuer: serial 5 of one
// issuer is not serial 5 of another.
bool same_issuer_and_serial(const PKCS7_RECIP_INFO* ri, X509* cert) {
  return ri->issuer_and_serial != nullptr &&
         X509_NAME_cmp(ri->issuer_and_serial->issuer, X509_get_issuer_name(cert)) == 0 &&
         ASN1_INTEGER_cmp(ri->issuer_and_serial->serial, X509_get0_serialNumber(cert)) == 0;
}

// Recovers the content key without telling a wrong key from a wrong
// message: unwrap failures leave the queue, and a random key stands in
// for a missing or unusable one, so the failure shows only as bad padding.
BIO* decrypting_filter(const chain_parts& parts, const EVP_CIPHER* cipher, EVP_PKEY* pkey, X509* pcert) {
  BIO* btmp = BIO_new(BIO_f_cipher());
  if (btmp == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, ERR_R_BIO_LIB);
    return nullptr;
  }
  EVP_CIPHER_CTX* ctx = nullptr;
  BIO_get_cipher_ctx(btmp, &ctx);
  content_key key;
  content_key random_key;
  const int n = sk_PKCS7_RECIP_INFO_num(parts.recipients);
  if (pcert != nullptr) {
    PKCS7_RECIP_INFO* ri = nullptr;
    for (int i = 0; i < n && ri == nullptr; ++i) {
      PKCS7_RECIP_INFO* candidate = sk_PKCS7_RECIP_INFO_value(parts.recipients, i);
      if (same_issuer_and_serial(candidate, pcert)) ri = candidate;
    }
    if (ri == nullptr) {
      raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE);
      goto fail;
    }
    // A fixlen of 0 accepts a key of any length, as the recipient is known; the length is settled
    // against the cipher below. Only a set-up failure ends the call, and a failed unwrap continues
    // with key still empty.
    if (pkcs7_decrypt_rinfo(&key, ri, pkey, 0) < 0) goto fail;
    ERR_clear_error();
  } else {
    // Without a certificate, every recipient is tried and the loop goes on after a success, so the
    // work does not show which entry matched. The cipher's key length serves as the check that an
    // unwrapped value is plausible, and the last one that passes is kept.
    for (int i = 0; i < n; ++i) {
      if (pkcs7_decrypt_rinfo(&key, sk_PKCS7_RECIP_INFO_value(parts.recipients, i), pkey,
                              EVP_CIPHER_key_length(cipher)) < 0)
        goto fail;
      ERR_clear_error();
    }
  }
  // The cipher and the IV from the message come first, the key last: the context must know its
  // cipher before it can give a key length or a random key.
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, 0) <= 0) goto fail;
  if (EVP_CIPHER_asn1_to_param(ctx, parts.enc->algorithm->parameter) < 0) goto fail;
  random_key.length = EVP_CIPHER_CTX_key_length(ctx);
  random_key.bytes = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(random_key.length), source_path, __LINE__));
  // Made whether or not an unwrap succeeded, so the steps taken here do not depend on the outcome.
  if (random_key.bytes == nullptr || EVP_CIPHER_CTX_rand_key(ctx, random_key.bytes) <= 0) goto fail;
  if (key.bytes == nullptr) {
    key.bytes = random_key.bytes;
    key.length = random_key.length;
    // Ownership has moved to key; without clearing the source, both destructors would free the
    // same bytes.
    random_key.bytes = nullptr;
    random_key.length = 0;
  }
  // A cipher with variable key length may adopt the unwrapped length. If AES-128 meets a 24-byte
  // key, setting the length fails and the 16 random bytes take its place. A key that was already
  // replaced above has the right length and skips this block.
  if (key.length != EVP_CIPHER_CTX_key_length(ctx) && !EVP_CIPHER_CTX_set_key_length(ctx, key.length)) {
    key.release();
    key.bytes = random_key.bytes;
    key.length = random_key.length;
    random_key.bytes = nullptr;
    random_key.length = 0;
  }
  // Drops the error left by a refused key length, which would otherwise give away that the key was
  // replaced.
  ERR_clear_error();
  // The null IV keeps the one already taken from the algorithm parameters.
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key.bytes, nullptr, 0) <= 0) goto fail;
  return btmp;
fail:
  BIO_free(btmp);
  return nullptr;
}

}  // namespace

ASN1_OCTET_STRING* pkcs7_content_octet_string(PKCS7* p7) { return octet_string_of(p7); }

// True means that the content lives in d.other. A type object with no known NID also counts as
// other.
bool pkcs7_is_other_type(const PKCS7* p7) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_data:
    case NID_pkcs7_signedData:
    case NID_pkcs7_envelopedData:
    case NID_pkcs7_signedAndEnvelopedData:
    case NID_pkcs7_digestData:
    case NID_pkcs7_encryptedData:
      return false;
    default:
      return true;
  }
}

// Looks the digest up by the algorithm's object and adds a filter for it to *pbio, which may start
// out null. On failure the chain stays as it was and the new filter is freed.
extern "C" int PKCS7_bio_add_digest(BIO** pbio, X509_ALGOR* alg) {
  BIO* btmp = BIO_new(BIO_f_md());
  if (btmp == nullptr) {
    raise(PKCS7_F_PKCS7_BIO_ADD_DIGEST, ERR_R_BIO_LIB);
    return 0;
  }
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(alg->algorithm)));
  if (md == nullptr) {
    raise(PKCS7_F_PKCS7_BIO_ADD_DIGEST, PKCS7_R_UNKNOWN_DIGEST_TYPE);
    BIO_free(btmp);
    return 0;
  }
  BIO_set_md(btmp, md);
  if (!append(pbio, btmp)) {
    raise(PKCS7_F_PKCS7_BIO_ADD_DIGEST, ERR_R_BIO_LIB);
    BIO_free(btmp);
    return 0;
  }
  return 1;
}

// Walks the digest filters until one computes nid. In a chain of SHA-1 and SHA-256, asking for
// SHA-256 inspects the first, moves on and returns the second. The context stays owned by its BIO,
// and *pmd is overwritten at each filter inspected, so it is meaningful only when the result is
// not null.
extern "C" BIO* PKCS7_find_digest(EVP_MD_CTX** pmd, BIO* bio, int nid) {
  for (;;) {
    bio = BIO_find_type(bio, BIO_TYPE_MD);
    if (bio == nullptr) {
      raise(PKCS7_F_PKCS7_FIND_DIGEST, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST);
      return nullptr;
    }
    BIO_get_md_ctx(bio, pmd);
    if (*pmd == nullptr || EVP_MD_CTX_md(*pmd) == nullptr) {
      raise(PKCS7_F_PKCS7_FIND_DIGEST, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    if (EVP_MD_CTX_type(*pmd) == nid) return bio;
    // Stepping on is needed because the search starts with the BIO it is given and would find the
    // same filter again. Past the last BIO this is null, and the search then ends in the error
    // above.
    bio = BIO_next(bio);
  }
}

extern "C" BIO* PKCS7_dataInit(PKCS7* p7, BIO* bio) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_DATAINIT, PKCS7_R_INVALID_NULL_POINTER);
    return nullptr;
  }
  if (p7->d.ptr == nullptr) {
    raise(PKCS7_F_PKCS7_DATAINIT, PKCS7_R_NO_CONTENT);
    return nullptr;
  }
  p7->state = 0;
  chain_parts parts;
  if (!select_for_writing(p7, &parts)) return nullptr;
  BIO* chain = nullptr;
  if (!add_digests(&chain, parts)) goto fail;
  if (parts.enc != nullptr) {
    BIO* filter = encrypting_filter(parts);
    if (filter == nullptr) goto fail;
    if (!append(&chain, filter)) {
      BIO_free(filter);
      goto fail;
    }
  }
  if (bio == nullptr) {
    // For detached content the null sink discards the bytes after the filters have seen them, so
    // the digests are still computed.
    if (PKCS7_is_detached(p7))
      bio = BIO_new(BIO_s_null());
    else
      bio = content_source(parts.body);
    if (bio == nullptr) goto fail;
    if (!append(&chain, bio)) {
      BIO_free(bio);
      goto fail;
    }
    return chain;
  }
  // The caller's BIO joins last, after everything else that can fail, so freeing the chain on an
  // error never frees it. On success it is part of the returned chain.
  if (!append(&chain, bio)) goto fail;
  return chain;
fail:
  BIO_free_all(chain);
  return nullptr;
}

// Returns a chain whose reads yield the plain content. pcert selects the recipient by issuer and
// serial; when it is null, pkey is tried on every recipient. For signed data neither is used.
extern "C" BIO* PKCS7_dataDecode(PKCS7* p7, EVP_PKEY* pkey, BIO* in_bio, X509* pcert) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_INVALID_NULL_POINTER);
    return nullptr;
  }
  if (p7->d.ptr == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_NO_CONTENT);
    return nullptr;
  }
  p7->state = 0;
  chain_parts parts;
  const EVP_CIPHER* cipher = nullptr;
  if (!select_for_reading(p7, &parts, &cipher)) return nullptr;
  // The bytes must come from somewhere: either the message holds them or the caller passes them
  // in.
  if (parts.body == nullptr && in_bio == nullptr) {
    raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_NO_CONTENT);
    return nullptr;
  }
  BIO* chain = nullptr;
  for (int i = 0; i < sk_X509_ALGOR_num(parts.md_algs); ++i) {
    BIO* btmp = BIO_new(BIO_f_md());
    if (btmp == nullptr) {
      raise(PKCS7_F_PKCS7_DATADECODE, ERR_R_BIO_LIB);
      goto fail;
    }
    const EVP_MD* md =
        EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(sk_X509_ALGOR_value(parts.md_algs, i)->algorithm)));
    if (md == nullptr) {
      raise(PKCS7_F_PKCS7_DATADECODE, PKCS7_R_UNKNOWN_DIGEST_TYPE);
      BIO_free(btmp);
      goto fail;
    }
    BIO_set_md(btmp, md);
    if (!append(&chain, btmp)) {
      BIO_free(btmp);
      goto fail;
    }
  }
  // The filter sits below the digests, so what they hash on a read is the decrypted content.
  if (cipher != nullptr) {
    BIO* filter = decrypting_filter(parts, cipher, pkey, pcert);
    if (filter == nullptr) goto fail;
    if (!append(&chain, filter)) {
      BIO_free(filter);
      goto fail;
    }
  }
  {
    // in_bio takes precedence even when the message has content of its own.
    BIO* end = in_bio != nullptr ? in_bio : content_source(parts.body);
    if (end == nullptr) goto fail;
    if (chain == nullptr) {
      // Nothing to filter: the chain would be the content alone.
      if (end != in_bio) BIO_free(end);
      return nullptr;
    }
    if (!append(&chain, end)) {
      // Only an end created here is freed; in_bio stays with the caller when the call fails.
      if (end != in_bio) BIO_free(end);
      goto fail;
    }
  }
  return chain;
fail:
  BIO_free_all(chain);
  return nullptr;
}
