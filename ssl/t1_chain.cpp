// The check of a certificate chain against the negotiated parameters: the
// signature schemes, curves and point formats, the certificate types and CA
// names the peer asked for, and Suite B.
#include <optional>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/objects.h"

namespace {

// Decides whether a certificate, its key and its chain suit the current handshake, and records the
// answer for key slots in valid_flags. tls1_check_chain fills a chain_check from its arguments or
// from a slot of s->cert, then earned_flags runs the tests in turn and collects a bit for what
// passes. A check_flags of 0 marks a slot check, where most failures end the run and cost the slot
// its validity; otherwise the tests go on and the caller receives the bits earned. The peer's
// lists are read from the connection, so an answer holds only for the lists in place at the call.
constexpr const char* source_path = "ssl/t1_chain";

// Certificate types of a CertificateRequest.
constexpr unsigned char TLS_CT_RSA_SIGN = 1;
constexpr unsigned char TLS_CT_DSS_SIGN = 2;
constexpr unsigned char TLS_CT_ECDSA_SIGN = 64;

// The verification code of a chain that passes.
constexpr int x509_v_ok = 0;

// The tests of the chain never earn these bits; tls1_check_chain merges them in separately and
// keeps them when a slot fails.
constexpr std::uint32_t sign_flags = CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN;

// A peer that sent no signature-algorithm list signs with SHA-1 (RFC 5246):
// the key type of a slot and the certificate signature it implies; -1 for
// no signature check.
struct rfc5246_default {
  int key_type;
  int sig_nid;
};
// Indexed by key slot, so the rows must stay in slot order.
constexpr rfc5246_default slot_defaults[SSL_PKEY_NUM] = {
    {NID_rsaEncryption, NID_sha1WithRSAEncryption},
    {0, -1},
    {NID_dsaEncryption, NID_dsaWithSHA1},
    {NID_id_ecPublicKey, NID_ecdsa_with_SHA1},
    {NID_GOST_R_34_10_2001, NID_GOST_R_34_11_94_with_GOST_R_34_10_2001},
    {NID_GOST_R_34_10_2012_with_256_bit_modulus, NID_id_tc26_signwithdigest_gost3410_2012_256},
    {NID_GOST_R_34_10_2012_with_512_bit_modulus, NID_id_tc26_signwithdigest_gost3410_2012_512},
    {0, -1},
    {0, -1},
};

// The version for "TLS 1.2 or later" tests: 0 for DTLS.
int tls_version(const SSL* s) { return (s->version >> 8) == 3 ? s->version : 0; }

// Whether a certificate's signature is one the peer accepts.
bool signature_acceptable(SSL* s, X509* x, int default_nid) {
  if (default_nid == -1) return true;
  const int sig_nid = X509_get_signature_nid(x);
  // With a default in force the match is exact: under the RSA default, a certificate signed with
  // SHA-256 and RSA is refused.
  if (default_nid != 0) return sig_nid == default_nid;
  const ssl3_handshake_tmp& tmp = s->s3->tmp;
  // A TLS 1.3 peer can list schemes for certificate signatures apart from those for the handshake,
  // and that list then decides alone. Without it, the shared schemes decide.
  if (SSL_IS_TLS13(s) && tmp.peer_cert_sigalgs != nullptr) {
    for (std::size_t i = 0; i < tmp.peer_cert_sigalgslen; ++i) {
      const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(tmp.peer_cert_sigalgs[i]);
      if (lu != nullptr && lu->sigandhash == sig_nid) return true;
    }
    return false;
  }
  for (std::size_t i = 0; i < s->shared_sigalgslen; ++i) {
    if (s->shared_sigalgs[i]->sigandhash == sig_nid) return true;
  }
  return false;
}

// Whether the configured list holds a SHA-1 scheme for the key type.
bool configured_sha1_scheme(const CERT* c, int key_type) {
  for (std::size_t i = 0; i < c->conf_sigalgslen; ++i) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(c->conf_sigalgs[i]);
    if (lu != nullptr && lu->hash == NID_sha1 && lu->sig == key_type) return true;
  }
  return false;
}

// An empty list gives false, so the caller has to accept "no names asked for" before calling.
bool issuer_named(const STACK_OF(X509_NAME) * names, X509* x) {
  const X509_NAME* issuer = X509_get_issuer_name(x);
  for (int i = 0; i < sk_X509_NAME_num(names); ++i) {
    if (X509_NAME_cmp(issuer, sk_X509_NAME_value(names, i)) == 0) return true;
  }
  return false;
}

unsigned char certificate_type(const EVP_PKEY* pk) {
  switch (EVP_PKEY_id(pk)) {
    case EVP_PKEY_RSA:
      return TLS_CT_RSA_SIGN;
    case EVP_PKEY_DSA:
      return TLS_CT_DSS_SIGN;
    case EVP_PKEY_EC:
      return TLS_CT_ECDSA_SIGN;
    default:
      return 0;
  }
}

// What the chain check works on.
struct chain_check {
  SSL* s;
  X509* x;
  EVP_PKEY* pk;
  STACK_OF(X509) * chain;
  std::size_t idx;
  int check_flags;  // required flags; 0 for a slot check
  // Turns on the signature tests from TLS 1.2 up, a server's parameter test of the CA
  // certificates, and a client's tests of type and issuer.
  bool strict;
};

// The flags the chain earns; nullopt where a slot check stops early.
std::optional<int> earned_flags(const chain_check& k) {
  SSL* s = k.s;
  const CERT* c = s->cert;
  int rv = 0;

  const std::uint32_t suiteb = c->cert_flags & SSL_CERT_FLAG_SUITEB_MASK;
  int check_flags = k.check_flags;
  if (suiteb != 0) {
    // Once Suite B is among the required flags, a failure below withholds CERT_PKEY_VALID at the
    // end instead of stopping the check.
    if (check_flags != 0) check_flags |= CERT_PKEY_SUITEB;
    if (X509_chain_check_suiteb(nullptr, k.x, k.chain, suiteb) == x509_v_ok) {
      rv |= CERT_PKEY_SUITEB;
    } else if (check_flags == 0) {
      return std::nullopt;
    }
  }

  bool check_signatures = false;
  int default_nid = 0;
  // DTLS counts as version 0 here, so DTLS 1.2 takes the other branch too.
  if (tls_version(s) >= 0x303 && k.strict) {
    check_signatures = true;
    const ssl3_handshake_tmp& tmp = s->s3->tmp;
    const rfc5246_default d = slot_defaults[k.idx];
    if (tmp.peer_cert_sigalgs == nullptr && tmp.peer_sigalgs == nullptr) default_nid = d.sig_nid;
    // The test for > 0 keeps out -1, which stands for "no signature check" and is no scheme to
    // look up. A configured list without SHA-1 for this key type rules the implied default out,
    // and then neither signature flag is earned.
    if (default_nid > 0 && c->conf_sigalgs != nullptr && !configured_sha1_scheme(c, d.key_type)) {
      if (check_flags == 0) return std::nullopt;
      check_signatures = false;
    }
  } else if (check_flags != 0) {
    rv |= CERT_PKEY_EE_SIGNATURE | CERT_PKEY_CA_SIGNATURE;
  }
  if (check_signatures) {
    if (SSL_IS_TLS13(s)) {
      // A miss does not end a slot check here, unlike the branches below; the flag just stays
      // unset.
      if (tls13_find_sigalg(s, k.x, k.pk) != nullptr) rv |= CERT_PKEY_EE_SIGNATURE;
    } else if (signature_acceptable(s, k.x, default_nid)) {
      rv |= CERT_PKEY_EE_SIGNATURE;
    } else if (check_flags == 0) {
      return std::nullopt;
    }
    // Granted first and withdrawn at the first CA certificate that fails, so an empty chain keeps
    // it.
    rv |= CERT_PKEY_CA_SIGNATURE;
    for (int i = 0; i < sk_X509_num(k.chain); ++i) {
      if (signature_acceptable(s, sk_X509_value(k.chain, i), default_nid)) continue;
      if (check_flags == 0) return std::nullopt;
      rv &= ~CERT_PKEY_CA_SIGNATURE;
      break;
    }
  }

  if (tls1_check_cert_param(s, k.x, 1)) {
    rv |= CERT_PKEY_EE_PARAM;
  } else if (check_flags == 0) {
    return std::nullopt;
  }
  // A client grants this without a test. A server without strict leaves it unset, which does not
  // stop a slot check from passing.
  if (!s->server) {
    rv |= CERT_PKEY_CA_PARAM;
  } else if (k.strict) {
    rv |= CERT_PKEY_CA_PARAM;
    for (int i = 0; i < sk_X509_num(k.chain); ++i) {
      if (tls1_check_cert_param(s, sk_X509_value(k.chain, i), 0)) continue;
      if (check_flags == 0) return std::nullopt;
      rv &= ~CERT_PKEY_CA_PARAM;
      break;
    }
  }

  if (!s->server && k.strict) {
    const ssl3_handshake_tmp& tmp = s->s3->tmp;
    const unsigned char type = certificate_type(k.pk);
    // Key types other than RSA, DSA and EC have no type to find in the peer's list, so they pass.
    if (type == 0) {
      rv |= CERT_PKEY_CERT_TYPE;
    } else {
      for (std::size_t i = 0; i < tmp.ctype_len; ++i) {
        if (tmp.ctype[i] == type) {
          rv |= CERT_PKEY_CERT_TYPE;
          break;
        }
      }
      if ((rv & CERT_PKEY_CERT_TYPE) == 0 && check_flags == 0) return std::nullopt;
    }
    const STACK_OF(X509_NAME)* names = tmp.peer_ca_names;
    // The count is -1 for a null list and 0 for an empty one; both mean any issuer will do.
    // Otherwise one match anywhere from the leaf to the end of the chain is enough.
    bool named = sk_X509_NAME_num(names) <= 0 || issuer_named(names, k.x);
    for (int i = 0; !named && i < sk_X509_num(k.chain); ++i) {
      named = issuer_named(names, sk_X509_value(k.chain, i));
    }
    if (named) {
      rv |= CERT_PKEY_ISSUER_NAME;
    } else if (check_flags == 0) {
      return std::nullopt;
    }
  } else {
    rv |= CERT_PKEY_ISSUER_NAME | CERT_PKEY_CERT_TYPE;
  }

  // A slot check that gets this far has met no failure that stops it, so it needs no comparison of
  // flags.
  if (check_flags == 0 || (rv & check_flags) == check_flags) rv |= CERT_PKEY_VALID;
  return rv;
}

}  // namespace

extern "C" {

// An idx of -1 checks the caller's certificate and key and leaves valid_flags alone; -2 takes the
// current slot, and 0 or more names a slot, both ignoring the x, pk and chain passed in. Returns 0
// for a slot that fails or an index out of range.
int tls1_check_chain(SSL* s, X509* x, EVP_PKEY* pk, STACK_OF(X509) * chain, int idx) {
  CERT* c = s->cert;
  chain_check k{s, x, pk, chain, 0, 0, false};
  bool usable = true;
  if (idx == -1) {
    if (x == nullptr || pk == nullptr) return 0;
    if (ssl_cert_lookup_by_pkey(pk, &k.idx) == nullptr) return 0;
    k.check_flags = (c->cert_flags & SSL_CERT_FLAG_TLS_STRICT) != 0 ? CERT_PKEY_STRICT_FLAGS
                                                                   : CERT_PKEY_VALID_FLAGS;
    k.strict = true;
  } else {
    if (idx == -2) {
      k.idx = static_cast<std::size_t>(c->key - c->pkeys);
    } else if (idx >= 0 && static_cast<std::size_t>(idx) < SSL_PKEY_NUM) {
      k.idx = static_cast<std::size_t>(idx);
    } else {
      return 0;
    }
    const CERT_PKEY& cpk = c->pkeys[k.idx];
    k.x = cpk.x509;
    k.pk = cpk.privatekey;
    k.chain = cpk.chain;
    k.strict = (c->cert_flags & (SSL_CERT_FLAG_TLS_STRICT | SSL_CERT_FLAG_SUITEB_MASK)) != 0;
    // An empty slot does not return here: it must still reach the end, where old validity bits are
    // cleared.
    usable = k.x != nullptr && k.pk != nullptr;
  }

  int rv = 0;
  if (usable) rv = earned_flags(k).value_or(0);
  std::uint32_t& valid = s->s3->tmp.valid_flags[k.idx];
  // From TLS 1.2 the signing bits come from what the slot already holds; earlier versions and DTLS
  // get both.
  rv |= tls_version(s) >= 0x303 ? static_cast<int>(valid & sign_flags)
                                : static_cast<int>(sign_flags);
  if (k.check_flags == 0) {
    if ((rv & CERT_PKEY_VALID) == 0) {
      valid &= sign_flags;
      return 0;
    }
    valid = static_cast<std::uint32_t>(rv);
  }
  return rv;
}

}  // extern "C"
