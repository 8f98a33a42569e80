// Messages both roles send and receive: the certificate list,
// CertificateVerify, KeyUpdate and lists of CA names, with the small
// services the role code shares (the signed key-exchange data, group list
// search, verification errors as alerts, the compression permission).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/cert_local.h"
#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/wpacket.h"

// The TLS 1.3 signed content: 64 spaces, a 33-character context string
// with its zero byte, and a transcript hash of at most 64 bytes.
inline constexpr std::size_t TLS13_TBS_START_SIZE = 64;
inline constexpr std::size_t TLS13_TBS_PREAMBLE_SIZE = TLS13_TBS_START_SIZE + 33 + 1;
inline constexpr std::size_t TLS13_TBS_BUFFER_SIZE = TLS13_TBS_PREAMBLE_SIZE + 64;

extern "C" {
int ssl3_output_cert_chain(SSL* s, WPACKET* pkt, CERT_PKEY* cpk);
int ssl_add_cert_chain(SSL* s, WPACKET* pkt, CERT_PKEY* cpk);
int ssl_add_cert_to_wpacket(SSL* s, WPACKET* pkt, X509* x, int chain);

int get_cert_verify_tbs_data(SSL* s, unsigned char* tls13tbs, void** hdata, std::size_t* hdatalen);
int tls_construct_cert_verify(SSL* s, WPACKET* pkt);
MSG_PROCESS_RETURN tls_process_cert_verify(SSL* s, PACKET* pkt);

int tls_construct_key_update(SSL* s, WPACKET* pkt);
MSG_PROCESS_RETURN tls_process_key_update(SSL* s, PACKET* pkt);

const STACK_OF(X509_NAME) * get_ca_names(SSL* s);
int construct_ca_names(SSL* s, const STACK_OF(X509_NAME) * ca_sk, WPACKET* pkt);
int parse_ca_names(SSL* s, PACKET* pkt);
int ca_name_compare(const X509_NAME* const* a, const X509_NAME* const* b);

std::size_t construct_key_exchange_tbs(SSL* s, unsigned char** ptbs, const void* param,
                                       std::size_t paramlen);
int check_in_list(SSL* s, std::uint16_t group_id, const std::uint16_t* groups,
                  std::size_t num_groups, int checkallow);
int ssl_verify_error_to_alert(long verify_error);
int ssl_allow_compression(SSL* s);
}
