// The file loader's decoders, tried in table order on every object read:
// PKCS#12, encrypted PKCS#8, certificates, CRLs, parameters, public keys
// and private keys.
#include <cstring>
#include <string_view>

#include "crypto/asn1/ameth_local.h"
#include "crypto/engine/eng_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/store/loader_file_local.h"
#include "frame/callback.h"
#include "tolvane/asn1.h"
#include "tolvane/pkcs12.h"
#include "tolvane/x509.h"

namespace {

STORE_RAISER("crypto/store/loader_file_decoders")

constexpr size_t pass_buffer_size = 1024;

// A null a matches nothing, while b must not be null.
bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// The length of the key type name in "<type> <suffix>", or 0 when the PEM
// name does not have that form.
size_t type_name_length(const char* pem_name, std::string_view suffix) {
  const std::string_view name(pem_name);
  // The 2 stands for at least one character of type name and the space. "RSA PRIVATE KEY" has 15
  // characters and the suffix 11, so the type length is 15 - 11 - 1 = 3; a bare "PRIVATE KEY" is
  // too short and gives 0.
  if (name.size() < suffix.size() + 2 || !name.ends_with(suffix)) return 0;
  const size_t type_length = name.size() - suffix.size() - 1;
  return name[type_length] == ' ' ? type_length : 0;
}

// ---- PKCS#12: key, certificate, then CA certificates, one per load.

TOLV_STORE_INFO* take_first(TOLVANE_STACK* infos) {
  // The info leaves the list, so the caller owns it. A null or empty list gives null.
  return infos != nullptr ? static_cast<TOLV_STORE_INFO*>(TOLVANE_sk_shift(infos)) : nullptr;
}

void free_info(void* info) { TOLV_STORE_INFO_free(static_cast<TOLV_STORE_INFO*>(info)); }

// The parsed PKCS#12 contents as infos, or none.
TOLVANE_STACK* pkcs12_infos(PKCS12* p12, const char* pass) {
  EVP_PKEY* pkey = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (!PKCS12_parse(p12, pass, &pkey, &cert, &chain)) return nullptr;
  // The list is filled in the order in which the objects will be handed out.
  TOLVANE_STACK* infos = TOLVANE_sk_new_null();
  bool ok = infos != nullptr;
  // Takes over the info in both outcomes: it ends up in the list or is freed, so callers must not
  // touch it afterwards.
  auto add = [&](TOLV_STORE_INFO* info) {
    if (info == nullptr || TOLVANE_sk_push(infos, info) <= 0) {
      TOLV_STORE_INFO_free(info);
      return false;
    }
    return true;
  };
  if (ok && pkey != nullptr) {
    TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_PKEY(pkey);
    if (info == nullptr) EVP_PKEY_free(pkey);
    ok = add(info);
    // The key now belongs to the info or has been freed; clearing the pointer keeps the cleanup
    // below from freeing it again. The certificate is treated the same way.
    pkey = nullptr;
  }
  if (ok && cert != nullptr) {
    TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_CERT(cert);
    if (info == nullptr) X509_free(cert);
    ok = add(info);
    cert = nullptr;
  }
  while (ok && sk_X509_num(chain) > 0) {
    X509* ca = sk_X509_shift(chain);
    TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_CERT(ca);
    if (info == nullptr) X509_free(ca);
    ok = add(info);
  }
  // These release what an earlier failure left behind. After full success both pointers are null
  // and the chain has been emptied.
  EVP_PKEY_free(pkey);
  if (cert != nullptr) X509_free(cert);
  sk_X509_pop_free(chain, X509_free);
  if (!ok) {
    // A partly filled list is dropped, so the caller gets the whole contents or nothing.
    TOLVANE_sk_pop_free(infos, free_info);
    return nullptr;
  }
  return infos;
}

TOLV_STORE_INFO* try_decode_PKCS12(const char* pem_name, const char*, const unsigned char* blob, size_t len,
                                   void** pctx, int* matchcount, const UI_METHOD* ui_method, void* ui_data) {
  // The context separates the first call, which parses the blob and stores the list, from later
  // ones, which ignore the blob and take the next info.
  auto* infos = static_cast<TOLVANE_STACK*>(*pctx);
  if (infos == nullptr) {
    // This format is accepted from raw DER alone, never from a named PEM block.
    if (pem_name != nullptr) return nullptr;
    // The d2i functions advance the pointer they are given, so they work on a copy and blob stays
    // at its start.
    const unsigned char* p = blob;
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(len));
    if (p12 == nullptr) return nullptr;
    *matchcount = 1;
    char pass_buffer[pass_buffer_size];
    const char* pass = "";
    bool ok = true;
    // The user is asked for a password just when neither an empty password nor an absent one
    // verifies the MAC; the two are distinct cases in PKCS#12.
    if (!PKCS12_verify_mac(p12, "", 0) && !PKCS12_verify_mac(p12, nullptr, 0)) {
      pass = file_get_pass(ui_method, pass_buffer, sizeof pass_buffer, "PKCS12 import password", ui_data);
      if (pass == nullptr) {
        raise(TOLV_STORE_F_TRY_DECODE_PKCS12, TOLV_STORE_R_PASSPHRASE_CALLBACK_ERROR);
        ok = false;
      } else if (!PKCS12_verify_mac(p12, pass, static_cast<int>(std::strlen(pass)))) {
        raise(TOLV_STORE_F_TRY_DECODE_PKCS12, TOLV_STORE_R_ERROR_VERIFYING_PKCS12_MAC);
        ok = false;
      }
    }
    if (ok) infos = pkcs12_infos(p12, pass);
    // Must follow the parsing, since pass may point into this buffer. It is wiped on the failure
    // paths too.
    TOLVANE_cleanse(pass_buffer, sizeof pass_buffer);
    PKCS12_free(p12);
    *pctx = infos;
  }
  *matchcount = 1;
  return take_first(infos);
}

int eof_PKCS12(void* ctx) {
  auto* infos = static_cast<TOLVANE_STACK*>(ctx);
  // A null list, left by a wrong password for instance, also counts as finished.
  return infos == nullptr || TOLVANE_sk_num(infos) == 0;
}

void destroy_ctx_PKCS12(void** pctx) {
  TOLVANE_sk_pop_free(static_cast<TOLVANE_STACK*>(*pctx), free_info);
  *pctx = nullptr;
}

// ---- Encrypted PKCS#8: decrypted into an embedded "PRIVATE KEY".

TOLV_STORE_INFO* try_decode_PKCS8Encrypted(const char* pem_name, const char*, const unsigned char* blob,
                                           size_t len, void**, int* matchcount, const UI_METHOD* ui_method,
                                           void* ui_data) {
  // A matching PEM name claims the block before it is parsed, so a damaged one is reported as an
  // error instead of being skipped. Without a name, the block is claimed once the parse succeeds.
  if (pem_name != nullptr) {
    if (!same(pem_name, "ENCRYPTED PRIVATE KEY")) return nullptr;
    *matchcount = 1;
  }
  const unsigned char* p = blob;
  X509_SIG* p8 = d2i_X509_SIG(nullptr, &p, static_cast<long>(len));
  if (p8 == nullptr) return nullptr;
  *matchcount = 1;
  TOLV_STORE_INFO* info = nullptr;
  BUF_MEM* mem = BUF_MEM_new();
  char pass_buffer[pass_buffer_size];
  if (mem == nullptr) {
    raise(TOLV_STORE_F_TRY_DECODE_PKCS8ENCRYPTED, ERR_R_MALLOC_FAILURE);
  } else {
    const char* pass = file_get_pass(ui_method, pass_buffer, sizeof pass_buffer, "PKCS8 decrypt password", ui_data);
    if (pass == nullptr) {
      raise(TOLV_STORE_F_TRY_DECODE_PKCS8ENCRYPTED, TOLV_STORE_R_BAD_PASSWORD_READ);
    } else {
      const X509_ALGOR* alg = nullptr;
      const ASN1_OCTET_STRING* digest = nullptr;
      // alg and digest point into p8, so p8 has to live until the decryption is done.
      X509_SIG_get0(p8, &alg, &digest);
      unsigned char* plain = nullptr;
      int plain_len = 0;
      // The final 0 selects decryption.
      if (PKCS12_pbe_crypt(alg, pass, static_cast<int>(std::strlen(pass)), ASN1_STRING_get0_data(digest),
                           ASN1_STRING_length(digest), &plain, &plain_len, 0) != nullptr) {
        // mem takes over the decrypted buffer, which from here on is released through mem.
        mem->data = reinterpret_cast<char*>(plain);
        mem->length = mem->max = static_cast<size_t>(plain_len);
        // The name decides what the loader's next pass does: "PRIVATE KEY" leads
        // try_decode_PrivateKey to its PKCS#8 branch.
        info = tolv_store_info_new_EMBEDDED("PRIVATE KEY", mem);
        if (info == nullptr) raise(TOLV_STORE_F_TRY_DECODE_PKCS8ENCRYPTED, ERR_R_MALLOC_FAILURE);
      }
    }
  }
  TOLVANE_cleanse(pass_buffer, sizeof pass_buffer);
  // The info owns mem once it has been created; otherwise mem is freed here with whatever it
  // holds.
  if (info == nullptr) BUF_MEM_free(mem);
  X509_SIG_free(p8);
  return info;
}

// ---- Certificates and CRLs.

TOLV_STORE_INFO* try_decode_X509Certificate(const char* pem_name, const char*, const unsigned char* blob,
                                            size_t len, void**, int* matchcount, const UI_METHOD*, void*) {
  // Tells whether a plain certificate will do. A block named "TRUSTED CERTIFICATE" must parse in
  // the trusted form, with no fallback.
  bool ignore_trusted = true;
  if (pem_name != nullptr) {
    if (same(pem_name, "TRUSTED CERTIFICATE")) {
      ignore_trusted = false;
    } else if (!same(pem_name, "X509 CERTIFICATE") && !same(pem_name, "CERTIFICATE")) {
      return nullptr;
    }
    *matchcount = 1;
  }
  const unsigned char* p = blob;
  x509_st* cert = d2i_X509_AUX(nullptr, &p, static_cast<long>(len));
  if (cert == nullptr && ignore_trusted) {
    // The first attempt may have moved p, so the second starts again from the blob.
    p = blob;
    cert = d2i_X509(nullptr, &p, static_cast<long>(len));
  }
  if (cert == nullptr) return nullptr;
  *matchcount = 1;
  TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_CERT(cert);
  // The info takes over the certificate when it is created; without one the certificate is freed
  // here. The other decoders follow the same rule.
  if (info == nullptr) X509_free(cert);
  return info;
}

TOLV_STORE_INFO* try_decode_X509CRL(const char* pem_name, const char*, const unsigned char* blob, size_t len,
                                    void**, int* matchcount, const UI_METHOD*, void*) {
  if (pem_name != nullptr) {
    // Another name leaves the count at zero, which lets the loader pass over the block.
    if (!same(pem_name, "X509 CRL")) return nullptr;
    *matchcount = 1;
  }
  const unsigned char* p = blob;
  X509_crl_st* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(len));
  if (crl == nullptr) return nullptr;
  *matchcount = 1;
  TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_CRL(crl);
  if (info == nullptr) X509_CRL_free(crl);
  return info;
}

// ---- Parameters of any key type.

bool decode_params_as(EVP_PKEY* pkey, const EVP_PKEY_ASN1_METHOD* ameth, const unsigned char* blob, size_t len) {
  if (ameth->param_decode == nullptr) return false;
  // A fresh pointer for each attempt lets several methods read the same blob from its start.
  const unsigned char* p = blob;
  return frame::invoke_callback(ameth->param_decode, pkey, &p, static_cast<int>(len)) != 0;
}

TOLV_STORE_INFO* try_decode_params(const char* pem_name, const char*, const unsigned char* blob, size_t len,
                                   void**, int* matchcount, const UI_METHOD*, void*) {
  EVP_PKEY* pkey = nullptr;
  if (pem_name != nullptr) {
    // For "DH PARAMETERS" this is 13 - 10 - 1 = 2, and those two characters select the key type.
    const size_t type_length = type_name_length(pem_name, "PARAMETERS");
    if (type_length == 0) return nullptr;
    *matchcount = 1;
    pkey = EVP_PKEY_new();
    if (pkey == nullptr) {
      raise(TOLV_STORE_F_TRY_DECODE_PARAMS, ERR_R_EVP_LIB);
      return nullptr;
    }
    if (EVP_PKEY_set_type_str(pkey, pem_name, static_cast<int>(type_length)) &&
        decode_params_as(pkey, pkey->ameth, blob, len)) {
      TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_PARAMS(pkey);
      // The info now owns the key, hence the return before the free below.
      if (info != nullptr) return info;
    }
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  EVP_PKEY* kept = nullptr;
  int found = 0;
  // Without a name, each registered type is tried on the blob, and the number that accept it
  // decides the outcome.
  for (int i = 0; i < EVP_PKEY_asn1_get_count(); ++i) {
    const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_get0(i);
    // Aliases stand for a type that has its own entry; trying them would count one type twice.
    if (ameth == nullptr || (ameth->pkey_flags & ASN1_PKEY_ALIAS)) continue;
    // A key object that failed to decode is reused for the next type, so a new one is made just
    // for the first attempt and after each success.
    if (pkey == nullptr && (pkey = EVP_PKEY_new()) == nullptr) {
      raise(TOLV_STORE_F_TRY_DECODE_PARAMS, ERR_R_EVP_LIB);
      break;
    }
    if (EVP_PKEY_set_type(pkey, ameth->pkey_id) && decode_params_as(pkey, ameth, blob, len)) {
      ++found;
      if (kept == nullptr) {
        kept = pkey;
      } else {
        EVP_PKEY_free(pkey);
      }
      pkey = nullptr;
    }
  }
  EVP_PKEY_free(pkey);
  *matchcount += found;
  // With two accepting types, found is 2: no info is made, the kept key is freed, and the count
  // lets the loader report ambiguous content.
  TOLV_STORE_INFO* info = found == 1 ? TOLV_STORE_INFO_new_PARAMS(kept) : nullptr;
  if (info == nullptr) EVP_PKEY_free(kept);
  return info;
}

// ---- Public keys.

TOLV_STORE_INFO* try_decode_PUBKEY(const char* pem_name, const char*, const unsigned char* blob, size_t len,
                                   void**, int* matchcount, const UI_METHOD*, void*) {
  if (pem_name != nullptr) {
    if (!same(pem_name, "PUBLIC KEY")) return nullptr;
    *matchcount = 1;
  }
  const unsigned char* p = blob;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(len));
  if (pkey == nullptr) return nullptr;
  *matchcount = 1;
  // Public keys are delivered as the same info type as private keys.
  TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_PKEY(pkey);
  if (info == nullptr) EVP_PKEY_free(pkey);
  return info;
}

// ---- Private keys of any type.

// Tries the method on a fresh copy of the data; counts and keeps the
// first key.
void try_private_key_as(const EVP_PKEY_ASN1_METHOD* ameth, const unsigned char* blob, size_t len, EVP_PKEY** kept,
                        int* found) {
  // Callers may pass a null method, so a failed lookup is simply skipped.
  if (ameth == nullptr || (ameth->pkey_flags & ASN1_PKEY_ALIAS)) return;
  const unsigned char* p = blob;
  EVP_PKEY* pkey = d2i_PrivateKey(ameth->pkey_id, nullptr, &p, static_cast<long>(len));
  if (pkey == nullptr) return;
  ++*found;
  if (*kept == nullptr) {
    *kept = pkey;
  } else {
    EVP_PKEY_free(pkey);
  }
}

TOLV_STORE_INFO* try_decode_PrivateKey(const char* pem_name, const char*, const unsigned char* blob, size_t len,
                                       void**, int* matchcount, const UI_METHOD*, void*) {
  EVP_PKEY* pkey = nullptr;
  if (pem_name != nullptr) {
    // The bare name means PKCS#8, which states the key type inside the data. Unlike other named
    // blocks, it is counted once it has parsed, not on its name.
    if (same(pem_name, "PRIVATE KEY")) {
      const unsigned char* p = blob;
      PKCS8_PRIV_KEY_INFO* p8inf = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(len));
      if (p8inf != nullptr) {
        *matchcount = 1;
        // May give null for a key type that cannot be handled; the count of one then marks the
        // block as recognised but failed.
        pkey = EVP_PKCS82PKEY(p8inf);
        PKCS8_PRIV_KEY_INFO_free(p8inf);
      }
    } else {
      const size_t type_length = type_name_length(pem_name, "PRIVATE KEY");
      if (type_length == 0) return nullptr;
      // An engine's record comes with a functional reference, held while
      // its key type is decoded.
      ENGINE* e = nullptr;
      const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find_str(&e, pem_name, static_cast<int>(type_length));
      // An unknown type name is no match, so the block is left unclaimed.
      if (ameth == nullptr) return nullptr;
      *matchcount = 1;
      int found = 0;
      try_private_key_as(ameth, blob, len, &pkey, &found);
      ENGINE_finish(e);
    }
  } else {
    int found = 0;
    // ENGINE_get_next releases the engine it is given and returns the next one with a reference of
    // its own. Running to the end therefore leaves none held; an early exit would have to free e.
    for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) {
      ENGINE_PKEY_ASN1_METHS_PTR selector = ENGINE_get_pkey_asn1_meths(e);
      if (selector == nullptr) continue;
      const int* nids = nullptr;
      // Called with no method pointer, the selector lists the key types that the engine supports
      // and returns their number. The call below then fetches the method for one of them.
      const int count = frame::invoke_callback(selector, e, static_cast<EVP_PKEY_ASN1_METHOD**>(nullptr), &nids, 0);
      for (int i = 0; i < count; ++i) {
        EVP_PKEY_ASN1_METHOD* ameth = nullptr;
        frame::invoke_callback(selector, e, &ameth, static_cast<const int**>(nullptr), nids[i]);
        try_private_key_as(ameth, blob, len, &pkey, &found);
      }
    }
    // Engine methods and the registered ones share one count and one kept key, so two successes
    // from either source make the blob ambiguous.
    for (int i = 0; i < EVP_PKEY_asn1_get_count(); ++i) {
      try_private_key_as(EVP_PKEY_asn1_get0(i), blob, len, &pkey, &found);
    }
    *matchcount += found;
    if (found > 1) {
      // The first key was kept in case it was the sole one; with several matches no choice is
      // made.
      EVP_PKEY_free(pkey);
      return nullptr;
    }
  }
  if (pkey == nullptr) return nullptr;
  TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_PKEY(pkey);
  if (info == nullptr) EVP_PKEY_free(pkey);
  return info;
}

// The final 1 marks the decoder as repeatable: the loader keeps its context between loads, which
// is why it supplies the eof and destroy functions.
constexpr FILE_HANDLER PKCS12_handler = {"PKCS12", try_decode_PKCS12, eof_PKCS12, destroy_ctx_PKCS12, 1};
// Decoders that yield one object per blob keep no context, so both context functions can be null.
constexpr FILE_HANDLER PKCS8Encrypted_handler = {"PKCS8Encrypted", try_decode_PKCS8Encrypted, nullptr, nullptr, 0};
constexpr FILE_HANDLER X509Certificate_handler = {"X509Certificate", try_decode_X509Certificate, nullptr, nullptr,
                                                  0};
constexpr FILE_HANDLER X509CRL_handler = {"X509CRL", try_decode_X509CRL, nullptr, nullptr, 0};
constexpr FILE_HANDLER params_handler = {"params", try_decode_params, nullptr, nullptr, 0};
constexpr FILE_HANDLER PUBKEY_handler = {"PUBKEY", try_decode_PUBKEY, nullptr, nullptr, 0};
constexpr FILE_HANDLER PrivateKey_handler = {"PrivateKey", try_decode_PrivateKey, nullptr, nullptr, 0};

}  // namespace

// The loader runs all entries on each object, so the order does not pick a winner between two
// matches. The number of entries must equal file_handler_count, because a missing one would be a
// null pointer that the loader dereferences.
const FILE_HANDLER* const file_handlers[file_handler_count] = {
    &PKCS12_handler, &PKCS8Encrypted_handler, &X509Certificate_handler, &X509CRL_handler,
    &params_handler, &PUBKEY_handler,         &PrivateKey_handler,
};
