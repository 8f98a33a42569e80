// Adding a TLSA record to a connection: the checks of its fields, the
// decoding of full values and its place in the sorted list.
#include <cstdint>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_dane_local.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

// Validates one TLSA record, copies it and inserts it into the connection's sorted list. The work
// runs in a fixed order: field checks, copy, decoding of full values, reservation of space, and
// only then insertion. Until the space is reserved, the new record and any decoded certificate
// belong to the function, and each failure path has to free them. Afterwards the record belongs to
// trecs and the certificate to certs.
constexpr const char* source_path = "ssl/ssl_dane_tlsa";

void raise(int reason) { err_raise(ERR_LIB_SSL, SSL_F_DANE_TLSA_ADD, reason, source_path); }

// Releases the same members as the loop in dane_final, so a new owned member of a record has to be
// added in both places.
void record_free(danetls_record* t) {
  if (t == nullptr) return;
  CRYPTO_free(t->data, source_path, __LINE__);
  EVP_PKEY_free(t->spki);
  CRYPTO_free(t, source_path, __LINE__);
}

// Higher sorts first: usage, then selector, then the matching type's ordinal.
std::uint32_t sort_key(const ssl_dane_st* dane, const danetls_record* t) {
  // Each field has its own byte, so a higher usage always outranks the rest: usage 3, selector 1
  // and ordinal 2 give 0x030102, ahead of any record with usage 2.
  return static_cast<std::uint32_t>(t->usage) << 16 | static_cast<std::uint32_t>(t->selector) << 8 |
         dane->dctx->mdord[t->mtype];
}

// 0 when the digest fits, else the reason.
int check_digest(const ssl_dane_st* dane, std::uint8_t mtype, std::size_t dlen) {
  const dane_ctx_st* dctx = dane->dctx;
  // The bound is tested first, because the arrays end at mdmax.
  if (mtype > dctx->mdmax || dctx->mdevp[mtype] == nullptr)
    return SSL_R_DANE_TLSA_BAD_MATCHING_TYPE;
  // The length must match exactly; SHA2-256, for example, takes 32 bytes and nothing else.
  if (dlen != static_cast<std::size_t>(EVP_MD_size(dctx->mdevp[mtype]))) {
    return SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH;
  }
  return 0;
}

// The full value as one DER object that uses every byte, or null.
X509* whole_certificate(const unsigned char* data, std::size_t dlen) {
  // The decoder moves this copy past what it consumed, so comparing it with the end of the input
  // reveals trailing bytes.
  const unsigned char* p = data;
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(dlen));
  // A certificate whose public key cannot be extracted is refused as well.
  if (cert != nullptr && (p != data + dlen || X509_get0_pubkey(cert) == nullptr)) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

EVP_PKEY* whole_public_key(const unsigned char* data, std::size_t dlen) {
  const unsigned char* p = data;
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(dlen));
  if (key != nullptr && p != data + dlen) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return key;
}

bool trust_anchor_usage(std::uint8_t usage) {
  return usage == qz_dane::usage_pkix_ta || usage == qz_dane::usage_dane_ta;
}

}  // namespace

int dane_tlsa_add(ssl_dane_st* dane, std::uint8_t usage, std::uint8_t selector, std::uint8_t mtype,
                  const unsigned char* data, std::size_t dlen) {
  if (dane->trecs == nullptr) {
    raise(SSL_R_DANE_NOT_ENABLED);
    return -1;
  }
  // Keeps the later cast to long in range, even where long has 32 bits.
  if (dlen > INT32_MAX) {
    raise(SSL_R_DANE_TLSA_BAD_DATA_LENGTH);
    return 0;
  }
  // This bound also keeps the shift into umask small.
  if (usage > qz_dane::usage_dane_ee) {
    raise(SSL_R_DANE_TLSA_BAD_CERTIFICATE_USAGE);
    return 0;
  }
  if (selector > 1) {
    raise(SSL_R_DANE_TLSA_BAD_SELECTOR);
    return 0;
  }
  // Full values have no fixed length; decoding checks them further down.
  if (mtype != 0) {
    if (const int reason = check_digest(dane, mtype, dlen); reason != 0) {
      raise(reason);
      return 0;
    }
  }
  // Null is refused even with a length of 0.
  if (data == nullptr) {
    raise(SSL_R_DANE_TLSA_NULL_DATA);
    return 0;
  }

  auto* t =
      static_cast<danetls_record*>(CRYPTO_zalloc(sizeof(danetls_record), source_path, __LINE__));
  if (t == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  t->usage = usage;
  t->selector = selector;
  t->mtype = mtype;
  // One byte at least, so that an empty value still has an address.
  t->data = static_cast<unsigned char*>(CRYPTO_malloc(dlen == 0 ? 1 : dlen, source_path, __LINE__));
  if (t->data == nullptr) {
    record_free(t);
    raise(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  if (dlen != 0) std::memcpy(t->data, data, dlen);
  t->dlen = dlen;

  X509* anchor = nullptr;
  // The certificate is decoded for every usage to validate it, but kept only for the trust-anchor
  // usages; otherwise the copied bytes are enough.
  if (mtype == 0 && selector == 0) {
    X509* cert = whole_certificate(data, dlen);
    if (cert == nullptr) {
      record_free(t);
      raise(SSL_R_DANE_TLSA_BAD_CERTIFICATE);
      return 0;
    }
    if (trust_anchor_usage(usage)) {
      anchor = cert;
    } else {
      X509_free(cert);
    }
  } else if (mtype == 0) {
    EVP_PKEY* key = whole_public_key(data, dlen);
    if (key == nullptr) {
      record_free(t);
      raise(SSL_R_DANE_TLSA_BAD_PUBLIC_KEY);
      return 0;
    }
    // A bare key is kept only for this usage, and SSL_get0_dane_authority can then report it
    // through mspki.
    if (usage == qz_dane::usage_dane_ta) {
      t->spki = key;
    } else {
      EVP_PKEY_free(key);
    }
  }

  // Room first, so that nothing below can fail half-way.
  const int count = qz_dane::record_count(dane);
  bool room = TOLVANE_sk_reserve(dane->trecs, count + 1) > 0;
  if (room && anchor != nullptr) {
    // Made with the first full trust-anchor certificate, so certs stays null on connections
    // without one.
    if (dane->certs == nullptr) dane->certs = sk_X509_new_null();
    room = dane->certs != nullptr && sk_X509_reserve(dane->certs, sk_X509_num(dane->certs) + 1) > 0;
  }
  if (!room) {
    X509_free(anchor);
    record_free(t);
    raise(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  if (anchor != nullptr) sk_X509_push(dane->certs, anchor);

  // The scan passes only strictly higher keys, so a record goes in front of its equals: with
  // 0x030102 and 0x030101 in the list, another 0x030101 lands at index 1.
  const std::uint32_t key = sort_key(dane, t);
  int at = 0;
  while (at < count && sort_key(dane, qz_dane::record_at(dane, at)) > key) ++at;
  TOLVANE_sk_insert(dane->trecs, t, at);
  // Collects the usages present, one bit each: usage 3 sets 0x8.
  dane->umask |= 1u << usage;
  return 1;
}

extern "C" int SSL_dane_tlsa_add(SSL* s, std::uint8_t usage, std::uint8_t selector,
                                 std::uint8_t mtype, const unsigned char* data, std::size_t dlen) {
  return dane_tlsa_add(&s->dane, usage, selector, mtype, data, dlen);
}
