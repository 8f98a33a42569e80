// Which groups both sides share, and whether an EC key, a certificate or an
// ephemeral key fits the groups, point formats and Suite B rules of a
// connection. The checks only answer; their callers report.
#include <algorithm>
#include <span>

#include "ssl/s3_local.h"
#include "ssl/ssl_later.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_groups_suiteb.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// Answers which groups a connection may use and whether keys and certificates fit them. Three
// inputs are combined: the own group list, the peer's list, and the security callback reached
// through tls_curve_allowed. Under Suite B the pending cipher suite also ties the choice to P-256
// or P-384. tls1_check_cert_param builds on the point-format and group checks, while
// tls1_check_ec_tmp_key uses either the group check or the search for a shared group.
bool contains(const std::uint16_t* list, std::size_t len, std::uint16_t id) {
  const std::span<const std::uint16_t> groups(list, len);
  return std::find(groups.begin(), groups.end(), id) != groups.end();
}

// The suite being negotiated, 0 before one is chosen.
unsigned long new_cipher_id(const SSL* s) {
  const SSL_CIPHER* cipher = s->s3->tmp.new_cipher;
  return cipher == nullptr ? 0 : cipher->id;
}

}  // namespace

// Hands the security callback the group's strength, its NID and its two-byte wire form, so 0x0017
// is passed as 00 17. An unknown group is refused.
extern "C" int tls_curve_allowed(SSL* s, std::uint16_t curve, int op) {
  const TLS_GROUP_INFO* info = tls1_group_id_lookup(curve);
  if (info == nullptr || ssl_security == nullptr) return 0;
  unsigned char id[2] = {static_cast<unsigned char>(curve >> 8),
                         static_cast<unsigned char>(curve & 0xff)};
  return ssl_security(s, op, info->secbits, info->nid, id);
}

// For nmatch of 0 or more, returns the shared group at that position, counted from 0 in order of
// preference, or 0 if there are too few. -1 returns the number of shared groups, and -2 the group
// to use, with Suite B taken into account. Clients get 0 in every case.
extern "C" std::uint16_t tls1_shared_group(SSL* s, int nmatch) {
  if (!s->server) return 0;
  if (nmatch == -2) {
    if (tls1_suiteb(s) != 0) {
      // The suite decides which single group Suite B allows.
      const unsigned long cid = new_cipher_id(s);
      if (cid == suiteb_suite_128) return tls_group_p256;
      if (cid == suiteb_suite_192) return tls_group_p384;
      return 0;
    }
    nmatch = 0;
  }
  const std::uint16_t* own = nullptr;
  std::size_t own_len = 0;
  const std::uint16_t* peer = nullptr;
  std::size_t peer_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  tls1_get_peer_groups(s, &peer, &peer_len);
  // The preferred list sets the order and the other only filters. With own groups A, B, C and peer
  // groups C, B, position 0 is B under server preference and C otherwise.
  const bool server_pref = (s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) != 0;
  const std::uint16_t* pref = server_pref ? own : peer;
  const std::size_t pref_len = server_pref ? own_len : peer_len;
  const std::uint16_t* supp = server_pref ? peer : own;
  const std::size_t supp_len = server_pref ? peer_len : own_len;
  int k = 0;
  for (std::size_t i = 0; i < pref_len; ++i) {
    const std::uint16_t id = pref[i];
    if (!contains(supp, supp_len, id) || !tls_curve_allowed(s, id, SSL_SECOP_CURVE_SHARED)) {
      continue;
    }
    // k counts only groups that passed both tests. An nmatch of -1 never equals it, so the loop
    // runs to the end and k becomes the total.
    if (nmatch == k) return id;
    ++k;
  }
  if (nmatch == -1) return static_cast<std::uint16_t>(k);
  return 0;
}

// Keys that are not EC pass, as do null keys, since point formats do not concern them.
extern "C" int tls1_check_pkey_comp(SSL* s, EVP_PKEY* pkey) {
  if (pkey == nullptr || EVP_PKEY_id(pkey) != EVP_PKEY_EC) return 1;
  const EC_KEY* ec = EVP_PKEY_get0_EC_KEY(pkey);
  unsigned char format = TLSEXT_ECPOINTFORMAT_uncompressed;
  if (EC_KEY_get_conv_form(ec) != POINT_CONVERSION_UNCOMPRESSED) {
    // TLS 1.3 has no point-format negotiation.
    if (SSL_IS_TLS13(s)) return 1;
    const EC_GROUP* group = EC_KEY_get0_group(ec);
    if (group == nullptr) return 0;
    const int field_type = EC_METHOD_get_field_type(EC_GROUP_method_of(group));
    if (field_type == NID_prime_field) {
      // The compressed format has a different code for prime and for binary fields, so the curve's
      // field decides which one the peer must have listed.
      format = TLSEXT_ECPOINTFORMAT_ansiX962_compressed_prime;
    } else if (field_type == NID_characteristic_two_field) {
      format = TLSEXT_ECPOINTFORMAT_ansiX962_compressed_char2;
    } else {
      return 0;
    }
  }
  // Without a list from the peer there is nothing to compare with, so the key's format is
  // accepted.
  if (s->ext.peer_ecpointformats == nullptr) return 1;
  const std::span<const unsigned char> formats(s->ext.peer_ecpointformats,
                                               s->ext.peer_ecpointformats_len);
  return std::find(formats.begin(), formats.end(), format) != formats.end() ? 1 : 0;
}

// Group 0 is refused at once. A client is done after its own list and the security check; a server
// also consults the peer's list.
extern "C" int tls1_check_group_id(SSL* s, std::uint16_t group_id, int check_own_groups) {
  if (group_id == 0) return 0;
  // Before a suite is chosen this restriction is skipped, and only the lists and the security
  // check apply.
  if (tls1_suiteb(s) != 0 && s->s3->tmp.new_cipher != nullptr) {
    const unsigned long cid = new_cipher_id(s);
    if (cid == suiteb_suite_128) {
      if (group_id != tls_group_p256) return 0;
    } else if (cid == suiteb_suite_192) {
      if (group_id != tls_group_p384) return 0;
    } else {
      return 0;
    }
  }
  const std::uint16_t* groups = nullptr;
  std::size_t len = 0;
  if (check_own_groups) {
    tls1_get_supported_groups(s, &groups, &len);
    if (!contains(groups, len, group_id)) return 0;
  }
  if (!tls_curve_allowed(s, group_id, SSL_SECOP_CURVE_CHECK)) return 0;
  if (!s->server) return 1;
  // A peer that sent no list accepts any group.
  tls1_get_peer_groups(s, &groups, &len);
  return len == 0 || contains(groups, len, group_id) ? 1 : 0;
}

extern "C" int tls1_check_cert_param(SSL* s, X509* x, int check_ee_md) {
  EVP_PKEY* pkey = X509_get0_pubkey(x);
  if (pkey == nullptr) return 0;
  if (EVP_PKEY_id(pkey) != EVP_PKEY_EC) return 1;
  if (!tls1_check_pkey_comp(s, pkey)) return 0;
  const std::uint16_t group_id = tls1_get_group_id(pkey);
  // A server may hold a certificate on a curve outside its own list.
  if (!tls1_check_group_id(s, group_id, !s->server)) return 0;
  // Suite B ties the digest to the curve, SHA-256 to P-256 and SHA-384 to P-384, and the matching
  // ECDSA scheme must be among the shared ones. Callers pass 0 for CA certificates, which skips
  // this.
  if (!check_ee_md || tls1_suiteb(s) == 0) return 1;
  int check_md;
  if (group_id == tls_group_p256) {
    check_md = NID_ecdsa_with_SHA256;
  } else if (group_id == tls_group_p384) {
    check_md = NID_ecdsa_with_SHA384;
  } else {
    return 0;
  }
  for (std::size_t i = 0; i < s->shared_sigalgslen; ++i) {
    if (s->shared_sigalgs[i]->sigandhash == check_md) return 1;
  }
  return 0;
}

// Takes the suite as an argument, but under Suite B tls1_check_group_id also compares the group
// with the pending suite if there is one, so the two must agree.
extern "C" int tls1_check_ec_tmp_key(SSL* s, unsigned long cid) {
  if (tls1_suiteb(s) != 0) {
    if (cid == suiteb_suite_128) return tls1_check_group_id(s, tls_group_p256, 1);
    if (cid == suiteb_suite_192) return tls1_check_group_id(s, tls_group_p384, 1);
    return 0;
  }
  // Outside Suite B, one shared group is enough. The search gives 0 on a client, so this does too.
  return tls1_shared_group(s, 0) != 0 ? 1 : 0;
}
