// DANE on a connection: enabling it for a base domain, its flags, the
// queries of the match the verifier recorded, and its copy on duplication.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_dane_local.h"
#include "tolvane/x509_vfy.h"

namespace {

// Turns DANE on for one connection, keeps its flags, reports which TLSA record matched and
// rebuilds the setup on a duplicate. SSL_dane_enable needs a context that already has
// matching-type tables, and has to run before records are added. The two get0 queries answer only
// after a successful verification. The connection owns mcert, while mtlsa merely points at one of
// the records in trecs, so freeing the records must also clear the match.
constexpr const char* source_path = "ssl/ssl_dane";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

bool has_result(const SSL* s) {
  return qz_dane::enabled(&s->dane) && s->verify_result == 0;  // verified
}

}  // namespace

void dane_reset_match(ssl_dane_st* dane) {
  // Depth 0 is a real position in the chain, so -1 stands for no match.
  dane->mdpth = -1;
  dane->pdpth = -1;
  X509_free(dane->mcert);
  dane->mcert = nullptr;
  dane->mtlsa = nullptr;
}

void dane_final(ssl_dane_st* dane) {
  if (dane->trecs != nullptr) {
    // The stack is untyped and frees only its own array, so each record and what it owns go first.
    for (int n = 0; n < qz_dane::record_count(dane); ++n) {
      danetls_record* t = qz_dane::record_at(dane, n);
      CRYPTO_free(t->data, source_path, __LINE__);
      EVP_PKEY_free(t->spki);
      CRYPTO_free(t, source_path, __LINE__);
    }
    TOLVANE_sk_free(dane->trecs);
    dane->trecs = nullptr;
  }
  sk_X509_pop_free(dane->certs, X509_free);
  dane->certs = nullptr;
  dane->umask = 0;
  // mtlsa may point at a record freed above; the reset clears that pointer without reading through
  // it.
  dane_reset_match(dane);
}

// Returns 1 when enabled, 0 when the context is not ready or the connection is already enabled,
// and -1 when a setup step fails.
extern "C" int SSL_dane_enable(SSL* s, const char* basedomain) {
  ssl_dane_st* dane = &s->dane;
  if (s->ctx->dane.mdmax == 0) {
    raise(SSL_F_SSL_DANE_ENABLE, SSL_R_CONTEXT_NOT_DANE_ENABLED);
    return 0;
  }
  if (dane->trecs != nullptr) {
    raise(SSL_F_SSL_DANE_ENABLE, SSL_R_DANE_ALREADY_ENABLED);
    return 0;
  }
  // The base domain is the default server name; an application that set
  // one already keeps it.
  if (s->ext.hostname == nullptr &&
      SSL_ctrl(s, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
               const_cast<char*>(basedomain)) <= 0) {
    raise(SSL_F_SSL_DANE_ENABLE, SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN);
    return -1;
  }
  // The name to verify is set from the base domain even when the application chose its own server
  // name.
  if (!X509_VERIFY_PARAM_set1_host(s->param, basedomain, 0)) {
    raise(SSL_F_SSL_DANE_ENABLE, SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN);
    return -1;
  }
  dane->mdpth = -1;
  dane->pdpth = -1;
  dane->dctx = &s->ctx->dane;
  // Created last because a non-null trecs is what counts as already enabled: after an earlier
  // failure the call can be repeated.
  dane->trecs = TOLVANE_sk_new_null();
  if (dane->trecs == nullptr) {
    raise(SSL_F_SSL_DANE_ENABLE, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  return 1;
}

// Returns the flags from before the change, unlike SSL_CTX_set_options: with 0x1 set, adding 0x2
// stores 0x3 and returns 0x1.
extern "C" unsigned long SSL_dane_set_flags(SSL* s, unsigned long flags) {
  const unsigned long old = s->dane.flags;
  s->dane.flags |= flags;
  return old;
}

extern "C" unsigned long SSL_dane_clear_flags(SSL* s, unsigned long flags) {
  const unsigned long old = s->dane.flags;
  s->dane.flags &= ~flags;
  return old;
}

extern "C" SSL_DANE* SSL_get0_dane(SSL* s) { return &s->dane; }

extern "C" int SSL_get0_dane_authority(SSL* s, X509** mcert, EVP_PKEY** mspki) {
  const ssl_dane_st* dane = &s->dane;
  if (!has_result(s)) return -1;
  if (dane->mtlsa != nullptr) {
    if (mcert != nullptr) *mcert = dane->mcert;
    // The bare key is reported only when no certificate was matched, so at most one of the two
    // outputs is non-null. Both are borrowed from the connection.
    if (mspki != nullptr) *mspki = dane->mcert == nullptr ? dane->mtlsa->spki : nullptr;
  }
  return dane->mdpth;
}

// Without a matched record the outputs are left untouched, so callers should check the returned
// depth first. The data pointer leads into the record and dies with it.
extern "C" int SSL_get0_dane_tlsa(SSL* s, std::uint8_t* usage, std::uint8_t* selector,
                                  std::uint8_t* mtype, const unsigned char** data,
                                  std::size_t* dlen) {
  const ssl_dane_st* dane = &s->dane;
  if (!has_result(s)) return -1;
  if (const danetls_record* t = dane->mtlsa; t != nullptr) {
    if (usage != nullptr) *usage = t->usage;
    if (selector != nullptr) *selector = t->selector;
    if (mtype != nullptr) *mtype = t->mtype;
    if (data != nullptr) *data = t->data;
    if (dlen != nullptr) *dlen = t->dlen;
  }
  return dane->mdpth;
}

extern "C" int ssl_dane_dup(SSL* to, SSL* from) {
  if (!qz_dane::enabled(&from->dane)) return 1;
  const int count = qz_dane::record_count(&from->dane);
  // Also drops any earlier match, so the duplicate starts without a verification result of its
  // original.
  dane_final(&to->dane);
  to->dane.flags = from->dane.flags;
  to->dane.dctx = &to->ctx->dane;
  to->dane.trecs = TOLVANE_sk_new_reserve(nullptr, count);
  if (to->dane.trecs == nullptr) {
    raise(SSL_F_SSL_DANE_DUP, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  for (int n = 0; n < count; ++n) {
    const danetls_record* t = qz_dane::record_at(&from->dane, n);
    // Adding each record afresh gives the duplicate its own data and keys, rebuilds certs and
    // umask, and checks the matching type against the tables of its own context.
    if (SSL_dane_tlsa_add(to, t->usage, t->selector, t->mtype, t->data, t->dlen) <= 0) return 0;
  }
  return 1;
}
