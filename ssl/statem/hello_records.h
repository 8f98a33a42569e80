// The records of a received hello: one collected extension, and the parsed
// ClientHello a server keeps while it processes the message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"

// Slot of the supported_versions extension among the collected ones.
inline constexpr std::size_t TLSEXT_IDX_supported_versions = 17;

struct RAW_EXTENSION {
  PACKET data;  // the extension body
  int present;
  int parsed;
  unsigned int type;
  std::size_t received_order;  // among the present extensions, from 0
};

inline constexpr std::size_t DTLS1_COOKIE_LENGTH = 255;

struct CLIENTHELLO_MSG {
  int isv2;  // came in an SSL 2.0-format record
  unsigned int legacy_version;
  unsigned char random[SSL3_RANDOM_SIZE];
  std::size_t session_id_len;
  unsigned char session_id[SSL_MAX_SSL_SESSION_ID_LENGTH];
  std::size_t dtls_cookie_len;
  unsigned char dtls_cookie[DTLS1_COOKIE_LENGTH];
  PACKET ciphersuites;
  std::size_t compressions_len;
  unsigned char compressions[255];
  PACKET extensions;
  std::size_t pre_proc_exts_len;
  RAW_EXTENSION* pre_proc_exts;
};
