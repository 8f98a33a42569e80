// The built-in extensions in the order they are parsed and written: their
// types, the messages and versions they belong to, and their handlers.
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_srvr.h"

namespace {

// pre_shared_key stays last: a ClientHello's binders cover everything
// before them.
const EXTENSION_DEFINITION ext_defs[TLSEXT_IDX_NUM_BUILTINS] = {
    // renegotiate
    {0xff01,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_SSL3_ALLOWED |
         SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     nullptr, tls_parse_ctos_renegotiate, tls_parse_stoc_renegotiate,
     tls_construct_stoc_renegotiate, tls_construct_ctos_renegotiate, final_renegotiate},
    // server_name
    {0, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS,
     init_server_name, tls_parse_ctos_server_name, tls_parse_stoc_server_name,
     tls_construct_stoc_server_name, tls_construct_ctos_server_name, final_server_name},
    // max_fragment_length
    {1, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS,
     nullptr, tls_parse_ctos_maxfragmentlen, tls_parse_stoc_maxfragmentlen,
     tls_construct_stoc_maxfragmentlen, tls_construct_ctos_maxfragmentlen, final_maxfragmentlen},
    // srp
    {12, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY, init_srp, tls_parse_ctos_srp,
     nullptr, nullptr, tls_construct_ctos_srp, nullptr},
    // ec_point_formats
    {11, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     init_ec_point_formats, tls_parse_ctos_ec_pt_formats, tls_parse_stoc_ec_pt_formats,
     tls_construct_stoc_ec_pt_formats, tls_construct_ctos_ec_pt_formats, final_ec_pt_formats},
    // supported_groups
    {10, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS,
     nullptr, tls_parse_ctos_supported_groups, nullptr, tls_construct_stoc_supported_groups,
     tls_construct_ctos_supported_groups, nullptr},
    // session_ticket
    {35, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     init_session_ticket, tls_parse_ctos_session_ticket, tls_parse_stoc_session_ticket,
     tls_construct_stoc_session_ticket, tls_construct_ctos_session_ticket, nullptr},
    // status_request
    {5,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_CERTIFICATE |
         SSL_EXT_TLS1_3_CERTIFICATE_REQUEST,
     init_status_request, tls_parse_ctos_status_request, tls_parse_stoc_status_request,
     tls_construct_stoc_status_request, tls_construct_ctos_status_request, nullptr},
    // next_proto_neg
    {0x3374, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     init_npn, tls_parse_ctos_npn, tls_parse_stoc_npn, tls_construct_stoc_next_proto_neg,
     tls_construct_ctos_npn, nullptr},
    // application_layer_protocol_negotiation
    {16, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS,
     init_alpn, tls_parse_ctos_alpn, tls_parse_stoc_alpn, tls_construct_stoc_alpn,
     tls_construct_ctos_alpn, final_alpn},
    // use_srtp
    {14,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS |
         SSL_EXT_DTLS_ONLY,
     init_srtp, tls_parse_ctos_use_srtp, tls_parse_stoc_use_srtp, tls_construct_stoc_use_srtp,
     tls_construct_ctos_use_srtp, nullptr},
    // encrypt_then_mac
    {22, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     init_etm, tls_parse_ctos_etm, tls_parse_stoc_etm, tls_construct_stoc_etm,
     tls_construct_ctos_etm, nullptr},
    // signed_certificate_timestamp
    {18,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_CERTIFICATE |
         SSL_EXT_TLS1_3_CERTIFICATE_REQUEST,
     nullptr, nullptr, tls_parse_stoc_sct, nullptr, tls_construct_ctos_sct, nullptr},
    // extended_master_secret
    {23, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     init_ems, tls_parse_ctos_ems, tls_parse_stoc_ems, tls_construct_stoc_ems,
     tls_construct_ctos_ems, final_ems},
    // signature_algorithms_cert
    {50, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE_REQUEST, init_sig_algs_cert,
     tls_parse_ctos_sig_algs_cert, tls_parse_ctos_sig_algs_cert, nullptr, nullptr, nullptr},
    // post_handshake_auth
    {49, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_ONLY, init_post_handshake_auth,
     tls_parse_ctos_post_handshake_auth, nullptr, nullptr, tls_construct_ctos_post_handshake_auth,
     nullptr},
    // signature_algorithms
    {13, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE_REQUEST, init_sig_algs,
     tls_parse_ctos_sig_algs, tls_parse_ctos_sig_algs, tls_construct_ctos_sig_algs,
     tls_construct_ctos_sig_algs, final_sig_algs},
    // supported_versions
    {43,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO | SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST |
         SSL_EXT_TLS_IMPLEMENTATION_ONLY,
     nullptr, nullptr, tls_parse_stoc_supported_versions, tls_construct_stoc_supported_versions,
     tls_construct_ctos_supported_versions, nullptr},
    // psk_kex_modes
    {45, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS_IMPLEMENTATION_ONLY | SSL_EXT_TLS1_3_ONLY,
     init_psk_kex_modes, tls_parse_ctos_psk_kex_modes, nullptr, nullptr,
     tls_construct_ctos_psk_kex_modes, nullptr},
    // key_share
    {51,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO | SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST |
         SSL_EXT_TLS_IMPLEMENTATION_ONLY | SSL_EXT_TLS1_3_ONLY,
     nullptr, tls_parse_ctos_key_share, tls_parse_stoc_key_share, tls_construct_stoc_key_share,
     tls_construct_ctos_key_share, final_key_share},
    // cookie
    {44,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST | SSL_EXT_TLS_IMPLEMENTATION_ONLY |
         SSL_EXT_TLS1_3_ONLY,
     nullptr, tls_parse_ctos_cookie, tls_parse_stoc_cookie, tls_construct_stoc_cookie,
     tls_construct_ctos_cookie, nullptr},
    // cryptopro_bug
    {0xfde8, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_2_AND_BELOW_ONLY,
     nullptr, nullptr, nullptr, tls_construct_stoc_cryptopro_bug, nullptr, nullptr},
    // early_data
    {42,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS |
         SSL_EXT_TLS1_3_NEW_SESSION_TICKET | SSL_EXT_TLS1_3_ONLY,
     nullptr, tls_parse_ctos_early_data, tls_parse_stoc_early_data, tls_construct_stoc_early_data,
     tls_construct_ctos_early_data, final_early_data},
    // certificate_authorities
    {47, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE_REQUEST | SSL_EXT_TLS1_3_ONLY,
     init_certificate_authorities, tls_parse_certificate_authorities,
     tls_parse_certificate_authorities, tls_construct_certificate_authorities,
     tls_construct_certificate_authorities, nullptr},
    // padding
    {21, SSL_EXT_CLIENT_HELLO, nullptr, nullptr, nullptr, nullptr, tls_construct_ctos_padding,
     nullptr},
    // pre_shared_key
    {41,
     SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO | SSL_EXT_TLS_IMPLEMENTATION_ONLY |
         SSL_EXT_TLS1_3_ONLY,
     nullptr, tls_parse_ctos_psk, tls_parse_stoc_psk, tls_construct_stoc_psk,
     tls_construct_ctos_psk, final_psk},
};

}  // namespace

// Returns the shared constant table, which callers must not modify or free. It holds
// TLSEXT_IDX_NUM_BUILTINS entries, and that count is not returned with it. Each row gives the
// type, the context flags, then the init, client-to-server parse, server-to-client parse, server
// construct, client construct and final handlers, with null where there is none. Row order matters
// beyond the last place: psk_kex_modes stands before pre_shared_key because tls_parse_ctos_psk
// reads the modes it stored. A row's position is also its index, so adding or moving one must keep
// any index constants in step.
extern "C" const EXTENSION_DEFINITION* tls_extension_table(void) { return ext_defs; }
