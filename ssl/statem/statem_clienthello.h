// The parsed ClientHello of a server connection, kept while the server
// decides on it.
#pragma once

#include <cstddef>

#include "ssl/s3_local.h"
#include "ssl/statem/extensions_raw.h"

// Random, session id, cookie and compression methods sit as bytes inside the record, the last
// three with their lengths, while cipher suites and extensions are held as PACKETs.
inline constexpr std::size_t SSL_MAX_HELLO_SESSION_ID_LENGTH = 32;
inline constexpr std::size_t DTLS1_COOKIE_MAX_LENGTH = 255;
// A one-byte length reaches 255 at most, so any list fits.
inline constexpr std::size_t MAX_COMPRESSIONS_SIZE = 255;

struct CLIENTHELLO_MSG {
  int isv2;
  unsigned int legacy_version;
  unsigned char random[SSL3_RANDOM_SIZE];
  std::size_t session_id_len;
  unsigned char session_id[SSL_MAX_HELLO_SESSION_ID_LENGTH];
  std::size_t dtls_cookie_len;
  unsigned char dtls_cookie[DTLS1_COOKIE_MAX_LENGTH];
  PACKET ciphersuites;
  std::size_t compressions_len;
  unsigned char compressions[MAX_COMPRESSIONS_SIZE];
  PACKET extensions;
  std::size_t pre_proc_exts_len;
  RAW_EXTENSION* pre_proc_exts;
};
