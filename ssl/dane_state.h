// The DANE state of the TLS side: the digest table of a context, the TLSA
// records of a connection and the result of matching them. Certificate
// verification reads the records and records its match here; the TLS side
// creates, fills and frees the state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/stack.h"
#include "tolvane/x509.h"

// Matching-type digests of a context, indexed by matching type.
struct dane_ctx_st {
  const EVP_MD** mdevp;  // null entry: matching type disabled (type 0: full value)
  std::uint8_t* mdord;   // preference ordinals, higher is preferred
  std::uint8_t mdmax;    // highest matching type held; 0: DANE not enabled
  unsigned long flags;   // copied into new connections
};

// One TLSA record.
struct danetls_record_st {
  std::uint8_t usage;     // 0 PKIX-TA, 1 PKIX-EE, 2 DANE-TA, 3 DANE-EE
  std::uint8_t selector;  // 0 whole certificate, 1 SubjectPublicKeyInfo
  std::uint8_t mtype;     // 0 full value, otherwise an index of the digest table
  unsigned char* data;    // owned association data
  std::size_t dlen;
  EVP_PKEY* spki;  // the key of a bare trust-anchor record (2 1 0), or null
};
typedef struct danetls_record_st danetls_record;

// The DANE state of one connection.
struct ssl_dane_st {
  struct dane_ctx_st* dctx;
  TOLVANE_STACK* trecs;    // of danetls_record, sorted: DANE usages first, then by
                           // digest preference
  STACK_OF(X509) * certs;  // DANE-TA certificates given in full
  danetls_record* mtlsa;   // the matching record
  X509* mcert;             // the matched certificate, one reference owned
  std::uint32_t umask;     // bit n: usage n present
  int mdpth;               // depth of the match, -1 none
  int pdpth;               // depth of the PKIX trust anchor, -1 none
  unsigned long flags;
};

namespace qz_dane {

inline constexpr int usage_pkix_ta = 0;
inline constexpr int usage_pkix_ee = 1;
inline constexpr int usage_dane_ta = 2;
inline constexpr int usage_dane_ee = 3;

inline constexpr std::uint32_t ta_mask = (1u << usage_pkix_ta) | (1u << usage_dane_ta);
inline constexpr std::uint32_t ee_mask = (1u << usage_pkix_ee) | (1u << usage_dane_ee);
inline constexpr std::uint32_t pkix_mask = (1u << usage_pkix_ta) | (1u << usage_pkix_ee);
inline constexpr std::uint32_t dane_mask = (1u << usage_dane_ta) | (1u << usage_dane_ee);

// Flag: no host-name checks after a DANE-EE match.
inline constexpr unsigned long flag_no_dane_ee_namechecks = 0x1;

inline int record_count(const ssl_dane_st* dane) { return TOLVANE_sk_num(dane->trecs); }
inline danetls_record* record_at(const ssl_dane_st* dane, int index) {
  return static_cast<danetls_record*>(TOLVANE_sk_value(dane->trecs, index));
}

inline bool enabled(const ssl_dane_st* dane) { return dane != nullptr && record_count(dane) > 0; }
inline bool has_ta_records(const ssl_dane_st* dane) { return dane != nullptr && (dane->umask & ta_mask) != 0; }
inline bool has_dane_ta_records(const ssl_dane_st* dane) {
  return dane != nullptr && (dane->umask & (1u << usage_dane_ta)) != 0;
}

}  // namespace qz_dane
