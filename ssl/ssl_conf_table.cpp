// The configuration commands in lookup order: 22 switches, then the commands
// that take a value.
#include <array>

#include "ssl/ssl_conf_local.h"

namespace {

// Holds the constant tables that describe the configuration commands and hands them out through
// two accessors. The tables are tied by position: row i of the switch table gives the effect of
// row i of the command table, for i from 0 to 21. From row 22 on, a command has an action that
// receives its value instead. Both tables are compile-time constants, so no set-up call is needed
// before reading them.
constexpr std::uint8_t server = SSL_CONF_ROW_SERVER;
// Combined with the server flag it makes 0x20 | 0x8 = 0x28, as in the "ClientCAFile" row. A row
// with 0 asks for no role or permission.
constexpr std::uint8_t cert = SSL_CONF_ROW_CERTIFICATE;
// Used by exactly the rows that have no action, so a null action and this type go together.
constexpr std::uint8_t none = SSL_CONF_TYPE_NONE;
constexpr std::uint8_t string = SSL_CONF_TYPE_STRING;
// Marks a value that is a file path; the rows whose value is a directory use the next constant
// instead.
constexpr std::uint8_t file = SSL_CONF_TYPE_FILE;
constexpr std::uint8_t dir = SSL_CONF_TYPE_DIR;

// A new switch goes before "SignatureAlgorithms" and needs an entry at the same position in the
// table below, or the switches after it pick up their neighbour's bits. Too many rows for the
// stated size do not compile, but too few do: the rest are zeroed rows with null names and a null
// action. Several rows share an action: "Curves" and "Groups" are equivalent, and "ClientCAFile"
// differs from "RequestCAFile" in needing the server role and having no command-line form.
constexpr std::array<ssl_conf_cmd_tbl, 48> commands = {{
    {nullptr, "no_ssl3", nullptr, 0, none},
    {nullptr, "no_tls1", nullptr, 0, none},
    {nullptr, "no_tls1_1", nullptr, 0, none},
    {nullptr, "no_tls1_2", nullptr, 0, none},
    {nullptr, "no_tls1_3", nullptr, 0, none},
    {nullptr, "bugs", nullptr, 0, none},
    {nullptr, "no_comp", nullptr, 0, none},
    {nullptr, "comp", nullptr, 0, none},
    {nullptr, "ecdh_single", nullptr, server, none},
    {nullptr, "no_ticket", nullptr, 0, none},
    {nullptr, "serverpref", nullptr, server, none},
    {nullptr, "legacy_renegotiation", nullptr, 0, none},
    {nullptr, "legacy_server_connect", nullptr, server, none},
    {nullptr, "no_renegotiation", nullptr, 0, none},
    {nullptr, "no_resumption_on_reneg", nullptr, server, none},
    {nullptr, "no_legacy_server_connect", nullptr, server, none},
    {nullptr, "allow_no_dhe_kex", nullptr, 0, none},
    {nullptr, "prioritize_chacha", nullptr, server, none},
    {nullptr, "strict", nullptr, 0, none},
    {nullptr, "no_middlebox", nullptr, 0, none},
    {nullptr, "anti_replay", nullptr, server, none},
    {nullptr, "no_anti_replay", nullptr, server, none},
    {"SignatureAlgorithms", "sigalgs", ssl_conf_cmd_sigalgs, 0, string},
    {"ClientSignatureAlgorithms", "client_sigalgs", ssl_conf_cmd_client_sigalgs, 0, string},
    {"Curves", "curves", ssl_conf_cmd_groups, 0, string},
    {"Groups", "groups", ssl_conf_cmd_groups, 0, string},
    {"ECDHParameters", "named_curve", ssl_conf_cmd_ecdh_parameters, server, string},
    {"CipherString", "cipher", ssl_conf_cmd_cipher_string, 0, string},
    {"Ciphersuites", "ciphersuites", ssl_conf_cmd_ciphersuites, 0, string},
    {"Protocol", nullptr, ssl_conf_cmd_protocol, 0, string},
    {"MinProtocol", "min_protocol", ssl_conf_cmd_min_protocol, 0, string},
    {"MaxProtocol", "max_protocol", ssl_conf_cmd_max_protocol, 0, string},
    {"Options", nullptr, ssl_conf_cmd_options, 0, string},
    {"VerifyMode", nullptr, ssl_conf_cmd_verify_mode, 0, string},
    {"Certificate", "cert", ssl_conf_cmd_certificate, cert, file},
    {"PrivateKey", "key", ssl_conf_cmd_private_key, cert, file},
    {"ServerInfoFile", nullptr, ssl_conf_cmd_serverinfo_file, cert | server, file},
    {"ChainCAPath", "chainCApath", ssl_conf_cmd_chain_ca_path, cert, dir},
    {"ChainCAFile", "chainCAfile", ssl_conf_cmd_chain_ca_file, cert, file},
    {"VerifyCAPath", "verifyCApath", ssl_conf_cmd_verify_ca_path, cert, dir},
    {"VerifyCAFile", "verifyCAfile", ssl_conf_cmd_verify_ca_file, cert, file},
    {"RequestCAFile", "requestCAFile", ssl_conf_cmd_request_ca_file, cert, file},
    {"ClientCAFile", nullptr, ssl_conf_cmd_request_ca_file, cert | server, file},
    {"RequestCAPath", nullptr, ssl_conf_cmd_request_ca_path, cert, dir},
    {"ClientCAPath", nullptr, ssl_conf_cmd_request_ca_path, cert | server, dir},
    {"DHParameters", "dhparam", ssl_conf_cmd_dh_parameters, cert | server, file},
    {"RecordPadding", "record_padding", ssl_conf_cmd_record_padding, 0, string},
    {"NumTickets", "num_tickets", ssl_conf_cmd_num_tickets, server, string},
}};

// One entry per switch row above, in the same order.
constexpr std::array<ssl_switch_tbl, 22> switches = {{
    {0x2000000, false, false},   // no_ssl3
    {0x4000000, false, false},   // no_tls1
    {0x10000000, false, false},  // no_tls1_1
    {0x8000000, false, false},   // no_tls1_2
    {0x20000000, false, false},  // no_tls1_3
    {0x80000854, false, false},  // bugs
    {0x20000, false, false},     // no_comp
    {0x20000, false, true},      // comp
    {0, false, false},           // ecdh_single: always on
    {0x4000, false, false},      // no_ticket
    {0x400000, false, false},    // serverpref
    {0x40000, false, false},     // legacy_renegotiation
    {0x4, false, false},         // legacy_server_connect
    {0x40000000, false, false},  // no_renegotiation
    {0x10000, false, false},     // no_resumption_on_reneg
    {0x4, false, true},          // no_legacy_server_connect
    {0x400, false, false},       // allow_no_dhe_kex
    {0x200000, false, false},    // prioritize_chacha
    {0x1, true, false},          // strict
    {0x100000, false, true},     // no_middlebox
    {0x1000000, false, true},    // anti_replay
    {0x1000000, false, false},   // no_anti_replay
}};

}  // namespace

// The count is written unconditionally, so the pointer must not be null. It covers switches and
// value commands together, 48 rows.
const ssl_conf_cmd_tbl* ssl_conf_cmd_table(std::size_t* count) {
  *count = commands.size();
  // Points at static storage: it stays valid for the whole run and is not the caller's to free.
  return commands.data();
}

// Its count, 22, is also the index of the first command that takes a value. An index into the
// command table must be below it before it is used here.
const ssl_switch_tbl* ssl_conf_switch_table(std::size_t* count) {
  *count = switches.size();
  // Static storage as well, in the order of the command rows.
  return switches.data();
}
