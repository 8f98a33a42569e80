// The extension framework: the table of built-in extensions and the
// operations that collect, parse and write the extensions of a handshake
// message, with the PSK binder and the certificate_authorities handlers.
#pragma once

#include <cstddef>

#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/t1_lib_local.h"
#include "ssl/wpacket.h"

// What an extension construct handler did.
enum EXT_RETURN { EXT_RETURN_FAIL = 0, EXT_RETURN_SENT = 1, EXT_RETURN_NOT_SENT = 2 };

// The handlers of one extension. Parse handlers give 1, or 0 after the
// fatal path; construct handlers an EXT_RETURN.
typedef int (*ext_init_f)(SSL* s, unsigned int context);
typedef int (*ext_parse_f)(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                           std::size_t chainidx);
typedef EXT_RETURN (*ext_construct_f)(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                      std::size_t chainidx);
typedef int (*ext_final_f)(SSL* s, unsigned int context, int sent);

// One row of the table; a null handler is absent.
struct EXTENSION_DEFINITION {
  unsigned int type;
  unsigned int context;
  ext_init_f init;
  ext_parse_f parse_ctos;
  ext_parse_f parse_stoc;
  ext_construct_f construct_stoc;
  ext_construct_f construct_ctos;
  ext_final_f final;
};

// Indexes of the table (the collected-extension slots and the sent flags);
// session_ticket, supported_versions, psk_kex_modes and pre_shared_key have
// theirs with the code that reads those slots.
inline constexpr std::size_t TLSEXT_IDX_renegotiate = 0;
inline constexpr std::size_t TLSEXT_IDX_server_name = 1;
inline constexpr std::size_t TLSEXT_IDX_max_fragment_length = 2;
inline constexpr std::size_t TLSEXT_IDX_srp = 3;
inline constexpr std::size_t TLSEXT_IDX_ec_point_formats = 4;
inline constexpr std::size_t TLSEXT_IDX_supported_groups = 5;
inline constexpr std::size_t TLSEXT_IDX_status_request = 7;
inline constexpr std::size_t TLSEXT_IDX_next_proto_neg = 8;
inline constexpr std::size_t TLSEXT_IDX_application_layer_protocol_negotiation = 9;
inline constexpr std::size_t TLSEXT_IDX_use_srtp = 10;
inline constexpr std::size_t TLSEXT_IDX_encrypt_then_mac = 11;
inline constexpr std::size_t TLSEXT_IDX_signed_certificate_timestamp = 12;
inline constexpr std::size_t TLSEXT_IDX_extended_master_secret = 13;
inline constexpr std::size_t TLSEXT_IDX_signature_algorithms_cert = 14;
inline constexpr std::size_t TLSEXT_IDX_post_handshake_auth = 15;
inline constexpr std::size_t TLSEXT_IDX_signature_algorithms = 16;
inline constexpr std::size_t TLSEXT_IDX_key_share = 19;
inline constexpr std::size_t TLSEXT_IDX_cookie = 20;
inline constexpr std::size_t TLSEXT_IDX_cryptopro_bug = 21;
inline constexpr std::size_t TLSEXT_IDX_early_data = 22;
inline constexpr std::size_t TLSEXT_IDX_certificate_authorities = 23;
inline constexpr std::size_t TLSEXT_IDX_padding = 24;
static_assert(TLSEXT_IDX_session_ticket == 6 && TLSEXT_IDX_supported_versions == 17 &&
              TLSEXT_IDX_psk_kex_modes == 18 && TLSEXT_IDX_psk == 25);

// ext.extflags: this side sent the extension in a message that solicits an
// answer.
inline constexpr std::uint16_t SSL_EXT_FLAG_SENT_BUILTIN = 0x2;

// The built-in extensions in index order.
extern "C" const EXTENSION_DEFINITION* tls_extension_table(void);

extern "C" {
int extension_is_relevant(SSL* s, unsigned int extctx, unsigned int thisctx);
int should_add_extension(SSL* s, unsigned int extctx, unsigned int thisctx, int max_version);
int tls_collect_extensions(SSL* s, PACKET* packet, unsigned int context, RAW_EXTENSION** res,
                           std::size_t* len, int init);
int tls_validate_all_contexts(SSL* s, unsigned int thisctx, RAW_EXTENSION* exts);
int tls_parse_extension(SSL* s, std::size_t idx, int context, RAW_EXTENSION* exts, X509* x,
                        std::size_t chainidx);
int tls_parse_all_extensions(SSL* s, int context, RAW_EXTENSION* exts, X509* x,
                             std::size_t chainidx, int fin);
int tls_construct_extensions(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx);
int tls_psk_do_binder(SSL* s, const EVP_MD* md, const unsigned char* msgstart,
                      std::size_t binderoffset, const unsigned char* binderin,
                      unsigned char* binderout, SSL_SESSION* sess, int sign, int external);

// The certificate_authorities extension, the same handlers on both sides.
EXT_RETURN tls_construct_certificate_authorities(SSL* s, WPACKET* pkt, unsigned int context,
                                                 X509* x, std::size_t chainidx);
int tls_parse_certificate_authorities(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                      std::size_t chainidx);

// Initialisers, run before a message's extensions are parsed.
int init_server_name(SSL* s, unsigned int context);
int init_srp(SSL* s, unsigned int context);
int init_ec_point_formats(SSL* s, unsigned int context);
int init_session_ticket(SSL* s, unsigned int context);
int init_status_request(SSL* s, unsigned int context);
int init_npn(SSL* s, unsigned int context);
int init_alpn(SSL* s, unsigned int context);
int init_srtp(SSL* s, unsigned int context);
int init_etm(SSL* s, unsigned int context);
int init_ems(SSL* s, unsigned int context);
int init_sig_algs_cert(SSL* s, unsigned int context);
int init_post_handshake_auth(SSL* s, unsigned int context);
int init_sig_algs(SSL* s, unsigned int context);
int init_psk_kex_modes(SSL* s, unsigned int context);
int init_certificate_authorities(SSL* s, unsigned int context);

// Finalisers, run after all extensions of a message were parsed.
int final_renegotiate(SSL* s, unsigned int context, int sent);
int final_server_name(SSL* s, unsigned int context, int sent);
int final_maxfragmentlen(SSL* s, unsigned int context, int sent);
int final_ec_pt_formats(SSL* s, unsigned int context, int sent);
int final_alpn(SSL* s, unsigned int context, int sent);
int final_ems(SSL* s, unsigned int context, int sent);
int final_sig_algs(SSL* s, unsigned int context, int sent);
int final_key_share(SSL* s, unsigned int context, int sent);
int final_early_data(SSL* s, unsigned int context, int sent);
int final_psk(SSL* s, unsigned int context, int sent);
}
