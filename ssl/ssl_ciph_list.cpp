// Building an ordered suite list from a cipher string: Suite B keywords,
// the candidate suites, the built-in order, the rule string and the result
// behind the TLS 1.3 suites.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_ciph_order.h"
#include "tolvane/crypto.h"

namespace {

// Turns a cipher string into a preference list and a copy sorted by id. A Suite B mode may first
// replace the string; then the method's usable suites are linked, put in the built-in order with
// each entry inactive, and run through the rules. Entries the rules leave active are copied behind
// the TLS 1.3 suites. The working list lives in one allocated array whose entries are relinked,
// not moved, so that array must outlive the last use of head and tail.
constexpr const char* source_path = "ssl/ssl_ciph_list";

// Replaces the rule string under Suite B; false after raising.
bool check_suiteb_cipher_list(const ssl_suite_source& method, const ssl_cipher_holder& holder,
                              const char** rule_str) {
  std::uint32_t suiteb_flags = 0;
  bool suiteb_comb2 = false;
  const char* s = *rule_str;
  // These are prefix tests, so the longer keywords must come before "SUITEB128", which would match
  // them too. Text after a keyword is dropped, because the whole string is replaced:
  // "SUITEB128:RC4" gives just the two ECDSA GCM suites.
  if (std::strncmp(s, "SUITEB128ONLY", 13) == 0) {
    suiteb_flags = SSL_CERT_FLAG_SUITEB_128_LOS_ONLY;
  } else if (std::strncmp(s, "SUITEB128C2", 11) == 0) {
    suiteb_comb2 = true;
    suiteb_flags = SSL_CERT_FLAG_SUITEB_128_LOS;
  } else if (std::strncmp(s, "SUITEB128", 9) == 0) {
    suiteb_flags = SSL_CERT_FLAG_SUITEB_128_LOS;
  } else if (std::strncmp(s, "SUITEB192", 9) == 0) {
    suiteb_flags = SSL_CERT_FLAG_SUITEB_192_LOS;
  }
  if (suiteb_flags != 0) {
    *holder.cert_flags &= ~SSL_CERT_FLAG_SUITEB_128_LOS;
    *holder.cert_flags |= suiteb_flags;
  } else {
    // Without a keyword, a mode already set on the holder still applies and overrides whatever
    // string the caller passed.
    suiteb_flags = *holder.cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS;
  }
  if (suiteb_flags == 0) return true;
  // The Suite B suites are AES-GCM ones, which need TLS 1.2, so a method without TLS 1.2 ciphers
  // can't serve this mode.
  if ((method.enc_flags & SSL_ENC_FLAG_TLS1_2_CIPHERS) == 0) {
    err_raise(ERR_LIB_SSL, SSL_F_CHECK_SUITEB_CIPHER_LIST,
              SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE, source_path);
    return false;
  }
  switch (suiteb_flags) {
    case SSL_CERT_FLAG_SUITEB_128_LOS:
      *rule_str = suiteb_comb2 ? "ECDHE-ECDSA-AES256-GCM-SHA384"
                               : "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384";
      break;
    case SSL_CERT_FLAG_SUITEB_128_LOS_ONLY:
      *rule_str = "ECDHE-ECDSA-AES128-GCM-SHA256";
      break;
    default:
      *rule_str = "ECDHE-ECDSA-AES256-GCM-SHA384";
      break;
  }
  return true;
}

// Links the usable suites of the method, inactive, highest id first.
void collect_ciphers(const ssl_suite_source& method, const ssl_disabled_masks& off,
                     cipher_order* entries, cipher_order** head, cipher_order** tail) {
  // Picks which minimum version is tested below; a 0 there means the suite does not exist for that
  // protocol family.
  const bool dtls = (method.enc_flags & SSL_ENC_FLAG_DTLS) != 0;
  const int count = method.num_ciphers();
  cipher_order* prev = nullptr;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    const SSL_CIPHER* c = method.get_cipher(static_cast<unsigned int>(i));
    // One disabled bit is enough to drop a suite. A GOST 2012 suite, with both GOST auth bits,
    // goes when either is off.
    if (c == nullptr || !c->valid || (c->kx_mask & off.kx) != 0 || (c->auth_mask & off.auth) != 0 ||
        (c->enc_mask & off.enc) != 0 || (c->mac_mask & off.mac) != 0 ||
        (dtls ? c->dtls_min : c->tls_min) == 0) {
      continue;
    }
    // Skipped suites leave no gaps, so the used entries are a prefix of the array and entries[0]
    // is the head.
    cipher_order* e = &entries[used++];
    e->cipher = c;
    e->active = 0;
    e->prev = prev;
    e->next = nullptr;
    if (prev != nullptr) prev->next = e;
    prev = e;
  }
  *head = used > 0 ? &entries[0] : nullptr;
  *tail = prev;
}

// Passing -1 turns selection by security bits off, so the selector's fields decide.
void apply(cipher_selector sel, int rule, cipher_order** head, cipher_order** tail) {
  ssl_suite_rule_apply(sel, rule, -1, head, tail);
}

// The order a rule string starts from; false when out of memory.
bool builtin_order(cipher_order** head, cipher_order** tail) {
  // ECDHE first, ECDSA before RSA; left inactive at the front.
  apply({.kx = SSL_kECDHE, .auth = SSL_aECDSA}, CIPHER_ADD, head, tail);
  apply({.kx = SSL_kECDHE}, CIPHER_ADD, head, tail);
  // Deleting moves the ECDHE suites to the front and keeps their order. Each later add walks from
  // the front, so within each cipher group they are met first.
  apply({.kx = SSL_kECDHE}, CIPHER_DEL, head, tail);
  // AES-GCM, then ChaCha20, then the other AES modes.
  apply({.enc = SSL_AESGCM}, CIPHER_ADD, head, tail);
  apply({.enc = SSL_CHACHA20}, CIPHER_ADD, head, tail);
  apply({.enc = SSL_AES & ~SSL_AESGCM}, CIPHER_ADD, head, tail);
  // Picks up what the earlier adds left out; suites already active do not move.
  apply({}, CIPHER_ADD, head, tail);
  // The weak ones at the end.
  apply({.mac = SSL_MD5}, CIPHER_ORD, head, tail);
  apply({.auth = SSL_aNULL}, CIPHER_ORD, head, tail);
  apply({.kx = SSL_kRSA}, CIPHER_ORD, head, tail);
  apply({.kx = SSL_kPSK}, CIPHER_ORD, head, tail);
  apply({.enc = SSL_RC4}, CIPHER_ORD, head, tail);
  // The sort is stable, so the order made so far decides only between suites with equal security
  // bits. A weak group moved back above ends up last within its strength, not last overall.
  if (!ssl_cipher_strength_sort(head, tail)) return false;
  // TLS 1.2 suites, AEAD and forward secrecy to the front, strongest last.
  apply({.tls_min = 0x303}, CIPHER_BUMP, head, tail);
  // Each bump goes in front of the earlier ones. The list ends up with forward-secret AEAD suites
  // first, then other forward-secret ones, other AEAD ones, other TLS 1.2 ones and the rest.
  apply({.mac = SSL_AEAD}, CIPHER_BUMP, head, tail);
  apply({.kx = SSL_kDHE | SSL_kECDHE}, CIPHER_BUMP, head, tail);
  apply({.kx = SSL_kDHE | SSL_kECDHE, .mac = SSL_AEAD}, CIPHER_BUMP, head, tail);
  // Switches everything off but keeps the order, so a suite reaches the result only if a rule adds
  // it.
  apply({}, CIPHER_DEL, head, tail);
  return true;
}

// The order list's suites, then the aliases usable with this build.
void fill_alias_list(const SSL_CIPHER** list, cipher_order* head, const ssl_disabled_masks& off) {
  std::size_t n = 0;
  // Suites go in before the aliases, and the word search takes the first match, so a suite name
  // wins over an equal alias name.
  for (cipher_order* e = head; e != nullptr; e = e->next) list[n++] = e->cipher;
  const auto usable = [](std::uint32_t mask, std::uint32_t disabled) {
    // An alias stays while at least one of its bits is enabled: mask 6 with 2 disabled leaves 4
    // and is kept, with 6 disabled it is dropped. A zero mask sets no limit and passes.
    return mask == 0 || (mask & ~disabled) != 0;
  };
  for (int i = 0; i < ssl_cipher_alias_count(); ++i) {
    const SSL_CIPHER* a = ssl_cipher_alias(i);
    if (usable(a->kx_mask, off.kx) && usable(a->auth_mask, off.auth) &&
        usable(a->enc_mask, off.enc) && usable(a->mac_mask, off.mac)) {
      list[n++] = a;
    }
  }
  list[n] = nullptr;
}

// The rules of the string, after the default rules for a "DEFAULT" start.
bool process_rule_string(const char* rule_str, cipher_order** head, cipher_order** tail,
                         const SSL_CIPHER* const* aliases, const ssl_cipher_holder& holder) {
  const char* rest = rule_str;
  // "DEFAULT" is recognised only at the start. "DEFAULT:!RC4" runs the default rules first and
  // then "!RC4" on their outcome.
  if (std::strncmp(rule_str, "DEFAULT", 7) == 0) {
    if (!ssl_cipher_process_rulestr(SSL_DEFAULT_CIPHER_LIST, head, tail, aliases, holder)) {
      return false;
    }
    rest += 7;
    if (*rest == ':') ++rest;
  }
  // Nothing left to apply counts as success, so a bare "DEFAULT" or an empty string passes.
  return *rest == '\0' || ssl_cipher_process_rulestr(rest, head, tail, aliases, holder);
}

// The TLS 1.3 suites are copied unconditionally and come first; the rule string has no say over
// them. A failed push frees the partial list and returns null.
STACK_OF(SSL_CIPHER) * result_list(STACK_OF(SSL_CIPHER) * tls13_suites, cipher_order* head) {
  STACK_OF(SSL_CIPHER)* out = sk_SSL_CIPHER_new_null();
  if (out == nullptr) return nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(tls13_suites); ++i) {
    if (!sk_SSL_CIPHER_push(out, sk_SSL_CIPHER_value(tls13_suites, i))) {
      sk_SSL_CIPHER_free(out);
      return nullptr;
    }
  }
  for (cipher_order* e = head; e != nullptr; e = e->next) {
    if (e->active && !sk_SSL_CIPHER_push(out, const_cast<SSL_CIPHER*>(e->cipher))) {
      sk_SSL_CIPHER_free(out);
      return nullptr;
    }
  }
  return out;
}

}  // namespace

STACK_OF(SSL_CIPHER) * ssl_sorted_cipher_copy(STACK_OF(SSL_CIPHER) * list) {
  // Works on a duplicate because sorting in place would destroy the preference order of the list
  // passed in.
  STACK_OF(SSL_CIPHER)* by_id = sk_SSL_CIPHER_dup(list);
  if (by_id == nullptr) return nullptr;
  sk_SSL_CIPHER_set_cmp_func(by_id, ssl_cipher_ptr_id_cmp);
  sk_SSL_CIPHER_sort(by_id);
  return by_id;
}

// Returns the new preference list, which is also stored in *list and owned there, so a caller must
// not free it twice. On failure it returns null and both old lists stay in place.
STACK_OF(SSL_CIPHER) *
    ssl_create_cipher_list(const ssl_suite_source& method, STACK_OF(SSL_CIPHER) * tls13_suites,
                           STACK_OF(SSL_CIPHER) * *list, STACK_OF(SSL_CIPHER) * *by_id,
                           const char* rule_str, const ssl_cipher_holder& holder) {
  if (rule_str == nullptr || list == nullptr || by_id == nullptr) return nullptr;
  if (!check_suiteb_cipher_list(method, holder, &rule_str)) return nullptr;

  const ssl_disabled_masks off = ssl_suite_disabled_masks();
  const int num_ciphers = method.num_ciphers();
  const auto entry_count = static_cast<std::size_t>(num_ciphers > 0 ? num_ciphers : 0);
  // Asks for room for at least one entry, since a zero-size request may return null and would look
  // like lack of memory.
  auto* entries = static_cast<cipher_order*>(
      CRYPTO_malloc(sizeof(cipher_order) * (entry_count > 0 ? entry_count : 1), source_path, __LINE__));
  if (entries == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CREATE_CIPHER_LIST, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  cipher_order* head = nullptr;
  cipher_order* tail = nullptr;
  collect_ciphers(method, off, entries, &head, &tail);
  if (!builtin_order(&head, &tail)) {
    CRYPTO_free(entries, source_path, __LINE__);
    return nullptr;
  }

  // Room for every candidate suite, every alias and the closing null entry.
  const auto alias_slots = entry_count + static_cast<std::size_t>(ssl_cipher_alias_count()) + 1;
  auto* aliases = static_cast<const SSL_CIPHER**>(
      CRYPTO_malloc(sizeof(SSL_CIPHER*) * alias_slots, source_path, __LINE__));
  if (aliases == nullptr) {
    CRYPTO_free(entries, source_path, __LINE__);
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CREATE_CIPHER_LIST, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  fill_alias_list(aliases, head, off);
  const bool ok = process_rule_string(rule_str, &head, &tail, aliases, holder);
  // The word table is needed only while the rules run, so it goes before the result is checked, on
  // both paths.
  CRYPTO_free(aliases, source_path, __LINE__);
  if (!ok) {
    CRYPTO_free(entries, source_path, __LINE__);
    return nullptr;
  }

  STACK_OF(SSL_CIPHER)* out = result_list(tls13_suites, head);
  // Must wait until result_list has walked the links, which live in this array.
  CRYPTO_free(entries, source_path, __LINE__);
  if (out == nullptr) return nullptr;
  STACK_OF(SSL_CIPHER)* sorted = ssl_sorted_cipher_copy(out);
  if (sorted == nullptr) {
    sk_SSL_CIPHER_free(out);
    return nullptr;
  }
  // Both new lists exist by now and nothing below can fail, so the old pair is replaced together
  // and the two never disagree.
  sk_SSL_CIPHER_free(*list);
  *list = out;
  sk_SSL_CIPHER_free(*by_id);
  *by_id = sorted;
  return out;
}
