// key_share (RFC 8446, 4.2.8): the client's share of a group both sides
// support, and the server's own share (or, in a HelloRetryRequest, the
// group it asks for).
#include "ssl/s3_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_groups_local.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/crypto.h"

namespace {

// The parser looks for the first client share the server can use and leaves the key in peer_tmp
// and its group in group_id. The constructor reads both: a key leads to a server share and the
// handshake secret, while no key means a HelloRetryRequest naming group_id or a PSK resumption
// without (EC)DHE. The parser therefore has to run first, and supported_groups before it, as
// shares are checked against the client's groups.
constexpr const char* source_path = "ssl/statem/extensions_srvr_key_share";

void parse_fault(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_TLS_PARSE_CTOS_KEY_SHARE, reason, source_path);
}

void construct_fault(SSL* s, int reason) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_KEY_SHARE, reason, source_path);
}

bool resumed_without_dhe(const SSL* s) {
  // Only the DHE bit matters: mode 1 gives 1 & 2 = 0 and skips the exchange, while mode 3 gives 2
  // and keeps it.
  return s->hit && (s->ext.psk_kex_mode & srvr_ext::kex_mode_psk_dhe) == 0;
}

// Takes the client's share for group as the peer key; 0 after the fatal
// path.
int take_share(SSL* s, std::uint16_t group, const PACKET* share) {
  EVP_PKEY* peer = ssl_group_param_key(group);
  if (peer == nullptr) {
    parse_fault(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNABLE_TO_FIND_ECDH_PARAMETERS);
    return 0;
  }
  // The connection holds the key before the point is decoded, so the failure path below does not
  // free it.
  s->s3->peer_tmp = peer;
  s->s3->group_id = group;
  if (!EVP_PKEY_set1_tls_encodedpoint(peer, PACKET_data(share), PACKET_remaining(share))) {
    parse_fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" int tls_parse_ctos_key_share(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  if (resumed_without_dhe(s)) return 1;
  // A key already in place would be overwritten and lost by take_share.
  if (s->s3->peer_tmp != nullptr) {
    parse_fault(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  PACKET shares;
  if (!PACKET_as_length_prefixed_2(pkt, &shares)) {
    parse_fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  const std::uint16_t* own = nullptr;
  std::size_t own_count = 0;
  const std::uint16_t* peer = nullptr;
  std::size_t peer_count = 0;
  tls1_get_supported_groups(s, &own, &own_count);
  tls1_get_peer_groups(s, &peer, &peer_count);
  if (peer_count == 0) {
    parse_fault(s, srvr_ext::alert_missing_extension, SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION);
    return 0;
  }
  // After a HelloRetryRequest the group is the one the server asked for.
  const std::uint16_t requested = s->s3->group_id;
  // A client that was asked for a group has to send a share; in a first ClientHello an empty list
  // is allowed.
  if (requested != 0 && PACKET_remaining(&shares) == 0) {
    parse_fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    return 0;
  }

  bool found = false;
  while (PACKET_remaining(&shares) != 0) {
    unsigned int group = 0;
    PACKET share;
    if (!PACKET_get_net_2(&shares, &group) || !PACKET_get_length_prefixed_2(&shares, &share) ||
        PACKET_remaining(&share) == 0) {
      parse_fault(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return 0;
    }
    // Once a share is taken, later entries are still read, so a broken one fails, but their groups
    // are no longer compared.
    if (found) continue;
    const auto id = static_cast<std::uint16_t>(group);
    // The answer to a retry must be one share of the requested group. The entry has already been
    // consumed, so bytes still in shares mean a second one: asked for 23, a client sending 23 and
    // 29 is refused.
    if (requested != 0 && (id != requested || PACKET_remaining(&shares) != 0)) {
      parse_fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
      return 0;
    }
    // A share for a group missing from the client's own supported_groups contradicts that list and
    // is fatal.
    if (!check_in_list(s, id, peer, peer_count, 0)) {
      parse_fault(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
      return 0;
    }
    // A share the server cannot or may not use is passed over.
    if (!check_in_list(s, id, own, own_count, 1)) continue;
    if (!take_share(s, id, &share)) return 0;
    found = true;
  }
  // Finding no usable share is no error here; peer_tmp stays null and the constructor decides what
  // follows.
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_key_share(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                   std::size_t) {
  EVP_PKEY* client_key = s->s3->peer_tmp;
  if (s->hello_retry_request == srvr_ext::hrr_pending) {
    // The share was fine: the retry is for another reason.
    if (client_key != nullptr) return EXT_RETURN_NOT_SENT;
    // In a retry the body is the group alone, with no key: group 23 goes out as 00 33 00 02 00 17.
    if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_key_share) ||
        !WPACKET_start_sub_packet_u16(pkt) || !WPACKET_put_bytes_u16(pkt, s->s3->group_id) ||
        !WPACKET_close(pkt)) {
      construct_fault(s, ERR_R_INTERNAL_ERROR);
      return EXT_RETURN_FAIL;
    }
    return EXT_RETURN_SENT;
  }
  // ssl_derive is not reached on this path, so the handshake secret is generated here with no
  // shared secret as input.
  if (client_key == nullptr) {
    // Only a PSK resumption may go without (EC)DHE.
    if (!s->hit || !tls13_generate_handshake_secret(s, nullptr, 0)) {
      construct_fault(s, ERR_R_INTERNAL_ERROR);
      return EXT_RETURN_FAIL;
    }
    return EXT_RETURN_NOT_SENT;
  }
  if (resumed_without_dhe(s)) return EXT_RETURN_NOT_SENT;

  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_key_share) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_put_bytes_u16(pkt, s->s3->group_id)) {
    construct_fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  // Generated from the client's key parameters, which puts both keys in the same group.
  EVP_PKEY* server_key = ssl_keygen_from_params(client_key);
  if (server_key == nullptr) {
    construct_fault(s, ERR_R_MALLOC_FAILURE);
    return EXT_RETURN_FAIL;
  }
  unsigned char* point = nullptr;
  const std::size_t point_len = EVP_PKEY_get1_tls_encodedpoint(server_key, &point);
  if (point_len == 0) {
    EVP_PKEY_free(server_key);
    construct_fault(s, ERR_R_EC_LIB);
    return EXT_RETURN_FAIL;
  }
  const bool written = WPACKET_sub_memcpy_u16(pkt, point, point_len) && WPACKET_close(pkt);
  // The encoded point is a separate allocation, released whether or not the write succeeded.
  CRYPTO_free(point, source_path, __LINE__);
  if (!written) {
    EVP_PKEY_free(server_key);
    construct_fault(s, ERR_R_INTERNAL_ERROR);
    return EXT_RETURN_FAIL;
  }
  EVP_PKEY_free(s->s3->tmp.pkey);
  // From here the connection owns the key, so a failing ssl_derive must not free it.
  s->s3->tmp.pkey = server_key;
  // The shared secret goes into the key schedule's handshake secret.
  if (!ssl_derive(s, server_key, client_key, 1)) return EXT_RETURN_FAIL;
  return EXT_RETURN_SENT;
}
