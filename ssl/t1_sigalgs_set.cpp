// The setters of a holder's configured and client-authentication scheme
// lists: from code points, from (digest, key type) pairs and from text.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/t1_sigalgs_lists.h"
#include "tolvane/conf.h"
#include "tolvane/objects.h"

namespace {

// Replaces a certificate holder's configured or client-authentication scheme list from one of
// three input forms. Text is split at colons, each element is resolved to a code in a fixed-size
// accumulator, and the result goes through the raw setter; NID pairs are resolved against the same
// scheme table. The new array is complete before install frees the old one, so rejected input
// leaves the holder's list as it was.
constexpr const char* source_path = "ssl/t1_sigalgs_set";

// Codes collected from a list string.
struct sigalg_accumulator {
  // Both the number of filled entries and the next free index, so it must start at 0.
  std::size_t sigalgcnt;
  std::uint16_t sigalgs[TLS_MAX_SIGALGCNT];
};

// Replaces the chosen list of the holder with new_list (taken over).
void install(CERT* c, std::uint16_t* new_list, std::size_t count, int client) {
  if (client) {
    // The holder owns its array and frees it here on the next change, so new_list must come from
    // CRYPTO_malloc.
    CRYPTO_free(c->client_sigalgs, source_path, __LINE__);
    c->client_sigalgs = new_list;
    c->client_sigalgslen = static_cast<decltype(c->client_sigalgslen)>(count);
  } else {
    CRYPTO_free(c->conf_sigalgs, source_path, __LINE__);
    c->conf_sigalgs = new_list;
    c->conf_sigalgslen = static_cast<decltype(c->conf_sigalgslen)>(count);
  }
}

// One half of an element of the form key type '+' digest: key type names
// set *psig, anything else names a digest by short or long name.
void tls1_sig_or_hash_by_name(int* psig, int* phash, const char* str) {
  // The comparison is case-sensitive: "rsa" is not taken as a key type but tried as a digest name.
  const std::string_view name(str);
  if (name == "RSA") {
    *psig = EVP_PKEY_RSA;
  } else if (name == "RSA-PSS" || name == "PSS") {
    *psig = EVP_PKEY_RSA_PSS;
  } else if (name == "DSA") {
    *psig = EVP_PKEY_DSA;
  } else if (name == "ECDSA") {
    *psig = EVP_PKEY_EC;
  } else {
    *phash = OBJ_sn2nid(str);
    if (*phash == NID_undef) *phash = OBJ_ln2nid(str);
  }
}

// One element of a list string, added to the accumulator.
int tls1_parse_sigalg_name(const char* elem, int len, void* arg) {
  auto* sarg = static_cast<sigalg_accumulator*>(arg);
  if (elem == nullptr || len < 0) return 0;
  // Returning 0 rejects the string, so a 53rd code is an error and is not silently dropped.
  if (sarg->sigalgcnt == TLS_MAX_SIGALGCNT) return 0;
  // One byte is kept for the terminator: 39 characters fit, 40 do not.
  if (static_cast<std::size_t>(len) > TLS_MAX_SIGSTRING_LEN - 1) return 0;
  char etmp[TLS_MAX_SIGSTRING_LEN];
  std::memcpy(etmp, elem, static_cast<std::size_t>(len));
  etmp[len] = '\0';

  const SIGALG_LOOKUP* found = nullptr;
  char* plus = std::strchr(etmp, '+');
  if (plus == nullptr) {
    for (const SIGALG_LOOKUP& lu : tls_sigalg_rows()) {
      if (lu.name != nullptr && std::strcmp(etmp, lu.name) == 0) {
        found = &lu;
        break;
      }
    }
  } else {
    *plus++ = '\0';
    if (*plus == '\0') return 0;
    int sig_alg = NID_undef;
    int hash_alg = NID_undef;
    // Each half sets whichever variable it matches, so RSA+SHA256 and SHA256+RSA give the same
    // pair. RSA+DSA leaves the digest unset and is refused below.
    tls1_sig_or_hash_by_name(&sig_alg, &hash_alg, etmp);
    tls1_sig_or_hash_by_name(&sig_alg, &hash_alg, plus);
    if (sig_alg == NID_undef || hash_alg == NID_undef) return 0;
    for (const SIGALG_LOOKUP& lu : tls_sigalg_rows()) {
      // The first row with this pair wins, so table order matters where rows share both key type
      // and digest.
      if (lu.hash == hash_alg && lu.sig == sig_alg) {
        found = &lu;
        break;
      }
    }
  }
  if (found == nullptr) return 0;
  // A scheme given twice is an error, even when one element uses its name and the other the pair
  // form.
  for (std::size_t i = 0; i < sarg->sigalgcnt; i++)
    if (sarg->sigalgs[i] == found->sigalg) return 0;
  sarg->sigalgs[sarg->sigalgcnt++] = found->sigalg;
  return 1;
}

}  // namespace

extern "C" int tls1_set_raw_sigalgs(CERT* c, const std::uint16_t* psigs, std::size_t salglen,
                                    int client) {
  // An empty list would leave nothing to offer or accept.
  if (salglen == 0) return 0;
  auto* sigalgs = static_cast<std::uint16_t*>(
      CRYPTO_malloc(salglen * sizeof(std::uint16_t), source_path, __LINE__));
  if (sigalgs == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SET_RAW_SIGALGS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  std::memcpy(sigalgs, psigs, salglen * sizeof(std::uint16_t));
  install(c, sigalgs, salglen, client);
  return 1;
}

extern "C" int tls1_set_sigalgs(CERT* c, const int* psig_nids, std::size_t salglen, int client) {
  // The length counts single values, digest first and key type second: 4 values make 2 codes, and
  // an odd count has an incomplete pair.
  if (salglen == 0 || (salglen & 1) != 0) return 0;
  const std::size_t count = salglen / 2;
  auto* sigalgs = static_cast<std::uint16_t*>(
      CRYPTO_malloc(count * sizeof(std::uint16_t), source_path, __LINE__));
  if (sigalgs == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SET_SIGALGS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  for (std::size_t i = 0; i < count; i++) {
    const int md_id = psig_nids[2 * i];
    const int sig_id = psig_nids[2 * i + 1];
    const SIGALG_LOOKUP* found = nullptr;
    for (const SIGALG_LOOKUP& lu : tls_sigalg_rows()) {
      if (lu.hash == md_id && lu.sig == sig_id) {
        found = &lu;
        break;
      }
    }
    // One unknown pair rejects the whole input, and the array is still owned here, so it must be
    // freed.
    if (found == nullptr) {
      CRYPTO_free(sigalgs, source_path, __LINE__);
      return 0;
    }
    sigalgs[i] = found->sigalg;
  }
  install(c, sigalgs, count, client);
  return 1;
}

extern "C" int tls1_set_sigalgs_list(CERT* c, const char* str, int client) {
  sigalg_accumulator sig{};
  if (CONF_parse_list(str, ':', 1, tls1_parse_sigalg_name, &sig) <= 0) return 0;
  // Validation is complete at this point, so a null holder gets its answer before anything would
  // be stored.
  if (c == nullptr) return 1;
  return tls1_set_raw_sigalgs(c, sig.sigalgs, sig.sigalgcnt, client);
}
