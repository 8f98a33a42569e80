// The configuration command state and the table the commands are looked up
// in; the actions of the commands that take a value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/cert_local.h"
#include "ssl/ssl_local.h"

// A word of a list command: the role bits it is allowed for, and whether
// naming it plainly clears its bits instead of setting them.
struct ssl_conf_word {
  const char* name;
  std::uint32_t bits;
  std::uint8_t roles;
  bool inverted;
};

struct ssl_conf_ctx_st {
  std::uint32_t flags;
  char* prefix;
  std::size_t prefix_len;
  SSL_CTX* ctx;
  SSL* ssl;
  std::uint32_t* poptions;
  char* cert_filename[SSL_PKEY_NUM];  // last certificate file of each key slot
  std::uint32_t* pcert_flags;
  std::uint32_t* pvfy_flags;
  std::int32_t* min_version;
  std::int32_t* max_version;
  // The word table of the list command being run, and the word it sets.
  const ssl_conf_word* option_table;
  std::size_t option_count;
  std::uint32_t* option_target;
  STACK_OF(X509_NAME) * canames;
};

// An action takes the value and gives > 0 on success, -2 to have the command
// reported as not recognised, anything else for a bad value.
using ssl_conf_action = int (*)(SSL_CONF_CTX* cctx, const char* value);

// Row flags: the roles and permissions a command needs.
inline constexpr std::uint8_t SSL_CONF_ROW_CLIENT = 0x4;
inline constexpr std::uint8_t SSL_CONF_ROW_SERVER = 0x8;
inline constexpr std::uint8_t SSL_CONF_ROW_CERTIFICATE = 0x20;

struct ssl_conf_cmd_tbl {
  const char* str_file;     // null: no file form
  const char* str_cmdline;  // null: no command-line form
  ssl_conf_action action;   // null for a switch
  std::uint8_t flags;
  std::uint8_t value_type;
};

// A switch: option bits, or (cert) the certificate flags.
struct ssl_switch_tbl {
  std::uint32_t bits;
  bool cert;
  bool inverted;
};

// The command table and, for its first rows, the switches (ssl/ssl_conf_table.cpp).
const ssl_conf_cmd_tbl* ssl_conf_cmd_table(std::size_t* count);
const ssl_switch_tbl* ssl_conf_switch_table(std::size_t* count);

// Actions (ssl/ssl_conf_lists.cpp, ssl/ssl_conf_values.cpp, ssl/ssl_conf_files.cpp).
int ssl_conf_cmd_protocol(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_options(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_verify_mode(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_sigalgs(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_client_sigalgs(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_groups(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_ecdh_parameters(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_cipher_string(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_ciphersuites(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_min_protocol(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_max_protocol(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_record_padding(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_num_tickets(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_certificate(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_private_key(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_serverinfo_file(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_chain_ca_path(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_chain_ca_file(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_verify_ca_path(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_verify_ca_file(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_request_ca_file(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_request_ca_path(SSL_CONF_CTX* cctx, const char* value);
int ssl_conf_cmd_dh_parameters(SSL_CONF_CTX* cctx, const char* value);

// Reads the leading decimal digits of a value (after blanks and a sign, as a
// count is written); false for a negative number or one above max.
bool ssl_conf_read_count(const char* value, std::uint64_t max, std::uint64_t* out);
