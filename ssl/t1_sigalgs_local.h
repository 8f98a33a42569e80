// Signature schemes of TLS 1.2 and 1.3: the constant table of the schemes
// this library knows, and the operations on the offered, configured,
// received and shared lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

// One known signature scheme.
struct sigalg_lookup_st {
  const char* name;    // as list strings accept it; null for rows without a name
  std::uint16_t sigalg;  // code point
  int hash;            // digest NID, 0 when the scheme signs without a separate digest
  int hash_idx;        // digest index of the loaded digest table, -1 without digest
  int sig;             // key type NID
  int sig_idx;         // key slot of the certificate holder
  int sigandhash;      // combined signature-with-digest NID, 0 when none
  int curve;           // curve NID the scheme requires, 0 when none
};

// Code points used by name in the rules.
inline constexpr std::uint16_t TLSEXT_SIGALG_ecdsa_secp256r1_sha256 = 0x0403;
inline constexpr std::uint16_t TLSEXT_SIGALG_ecdsa_secp384r1_sha384 = 0x0503;
inline constexpr std::uint16_t TLSEXT_SIGALG_ecdsa_secp521r1_sha512 = 0x0603;
inline constexpr std::uint16_t TLSEXT_SIGALG_ecdsa_sha224 = 0x0303;
inline constexpr std::uint16_t TLSEXT_SIGALG_ecdsa_sha1 = 0x0203;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_rsae_sha256 = 0x0804;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_rsae_sha384 = 0x0805;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_rsae_sha512 = 0x0806;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_pss_sha256 = 0x0809;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_pss_sha384 = 0x080a;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pss_pss_sha512 = 0x080b;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pkcs1_sha256 = 0x0401;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pkcs1_sha384 = 0x0501;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pkcs1_sha512 = 0x0601;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pkcs1_sha224 = 0x0301;
inline constexpr std::uint16_t TLSEXT_SIGALG_rsa_pkcs1_sha1 = 0x0201;
inline constexpr std::uint16_t TLSEXT_SIGALG_dsa_sha256 = 0x0402;
inline constexpr std::uint16_t TLSEXT_SIGALG_dsa_sha384 = 0x0502;
inline constexpr std::uint16_t TLSEXT_SIGALG_dsa_sha512 = 0x0602;
inline constexpr std::uint16_t TLSEXT_SIGALG_dsa_sha224 = 0x0302;
inline constexpr std::uint16_t TLSEXT_SIGALG_dsa_sha1 = 0x0202;
inline constexpr std::uint16_t TLSEXT_SIGALG_gostr34102012_256_gostr34112012_256 = 0xeeee;
inline constexpr std::uint16_t TLSEXT_SIGALG_gostr34102012_512_gostr34112012_512 = 0xefef;
inline constexpr std::uint16_t TLSEXT_SIGALG_gostr34102001_gostr3411 = 0xeded;
inline constexpr std::uint16_t TLSEXT_SIGALG_ed25519 = 0x0807;
inline constexpr std::uint16_t TLSEXT_SIGALG_ed448 = 0x0808;

// The most codes a list string may give.
inline constexpr std::size_t TLS_MAX_SIGALGCNT = 52;
// The longest element of a list string, terminator included.
inline constexpr std::size_t TLS_MAX_SIGSTRING_LEN = 40;

extern "C" {
// The first row with this code point; null for 0 and unknown codes.
const SIGALG_LOOKUP* tls1_lookup_sigalg(std::uint16_t sigalg);
// The row of the RSA scheme before TLS 1.2 (MD5-SHA1), found by no code.
const SIGALG_LOOKUP* tls1_legacy_rsa_sigalg(void);
// 1 with the row's digest in *pmd (when given; null for rows without
// digest), 0 for no row or a digest that is not loaded.
int tls1_lookup_md(const SIGALG_LOOKUP* lu, const EVP_MD** pmd);
// Security bits of a scheme.
int sigalg_security_bits(const SIGALG_LOOKUP* lu);
// 1 when the scheme may be used on this connection for the security
// operation op.
int tls12_sigalg_allowed(const SSL* s, int op, const SIGALG_LOOKUP* lu);
// This side's list: the one it sends (sent 1) or the one it builds the
// shared list from (sent 0); the count is returned.
std::size_t tls12_get_psigalgs(SSL* s, int sent, const std::uint16_t** psigs);
// Writes the allowed codes of a list as u16 values; 0 when none is usable.
int tls12_copy_sigalgs(SSL* s, WPACKET* pkt, const std::uint16_t* psig, std::size_t psiglen);
// Builds the shared list; 1, or 0 on allocation failure.
int tls1_set_shared_sigalgs(SSL* s);
// The shared list and the explicit-sign flags of the key slots.
int tls1_process_sigalgs(SSL* s);
// The server's step once the ClientHello extensions are read.
int tls1_set_server_sigalgs(SSL* s);
// Checks the scheme of a received signature and records it: 1, 0 after a
// fatal error, -1 for a key whose type cannot be read.
int tls12_check_peer_sigalg(SSL* s, std::uint16_t sig, EVP_PKEY* pkey);
// Records the implicit scheme of a peer signature before TLS 1.2.
int tls1_set_peer_legacy_sigalg(SSL* s, const EVP_PKEY* pkey);
// The default scheme of a key slot (-1: the slot the suite or the holder
// names), or null.
const SIGALG_LOOKUP* tls1_get_legacy_sigalg(const SSL* s, int idx);
// Chooses the scheme and key slot of the local signature; with fatalerrs 0
// every failure returns 1 with no scheme chosen.
int tls_choose_sigalg(SSL* s, int fatalerrs);
// The TLS 1.3 scheme for a certificate and key, or for the holder's slots
// when x and pkey are null.
const SIGALG_LOOKUP* tls13_find_sigalg(SSL* s, X509* x, EVP_PKEY* pkey);
// 1 when the key's mandatory digest and the peer's
// signature_algorithms_cert list allow the scheme for this certificate.
int tls1_cert_usable_for_sigalg(SSL* s, const SIGALG_LOOKUP* sig, X509* x, EVP_PKEY* pkey);
// 1 when an ECDSA scheme of the configured (or default) list names the curve.
int tls_check_sigalg_curve(const SSL* s, int curve);
// Or-s into *pmask_a the authentication types (RSA, DSS, ECDSA) no offered
// scheme can serve.
void ssl_set_sig_mask(std::uint32_t* pmask_a, SSL* s, int op);

// Setters of the holder's configured (client 0) or client-authentication
// (client 1) list.
int tls1_set_raw_sigalgs(CERT* c, const std::uint16_t* psigs, std::size_t salglen, int client);
int tls1_set_sigalgs(CERT* c, const int* salg, std::size_t salglen, int client);
// From a list string; with a null holder it only validates.
int tls1_set_sigalgs_list(CERT* c, const char* str, int client);
}
