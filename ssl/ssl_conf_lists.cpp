// The list commands "Protocol", "Options" and "VerifyMode": comma-separated
// words, each optionally marked "+" (on) or "-" (off), looked up by role.
#include <array>
#include <string_view>

#include "crypto/ctype.h"
#include "ssl/ssl_conf_local.h"
#include "tolvane/conf.h"

namespace {

// Turns a comma-separated value into bits set or cleared in one flag word. run_list puts the word
// table and the target in the SSL_CONF_CTX, because the list parser hands its callback a single
// pointer; list_word then finds the entry and apply_word changes the bits. Changes take effect
// word by word and are not rolled back when a later word is refused.
constexpr std::uint8_t client = SSL_CONF_ROLE_CLIENT;
constexpr std::uint8_t server = SSL_CONF_ROLE_SERVER;
constexpr std::uint8_t both = client | server;

// Naming a protocol enables it, so every word clears its disable bit.
constexpr std::array<ssl_conf_word, 9> protocol_words = {{
    {"ALL", 0x3E000000, both, true},
    {"SSLv2", 0, both, true},
    {"SSLv3", 0x2000000, both, true},
    {"TLSv1", 0x4000000, both, true},
    {"TLSv1.1", 0x10000000, both, true},
    {"TLSv1.2", 0x8000000, both, true},
    {"TLSv1.3", 0x20000000, both, true},
    {"DTLSv1", 0x4000000, both, true},
    {"DTLSv1.2", 0x8000000, both, true},
}};

// Order within a value matters where bits overlap: "Bugs,EmptyFragments" sets 0x80000854 and then
// clears 0x800, leaving 0x80000054 of those bits. Entries with no bits are accepted and change
// nothing.
constexpr std::array<ssl_conf_word, 15> option_words = {{
    {"SessionTicket", 0x4000, both, true},
    {"EmptyFragments", 0x800, both, true},
    {"Bugs", 0x80000854, both, false},
    {"Compression", 0x20000, both, true},
    {"ServerPreference", 0x400000, server, false},
    {"NoResumptionOnRenegotiation", 0x10000, server, false},
    {"DHSingle", 0, server, false},
    {"ECDHSingle", 0, server, false},
    {"UnsafeLegacyRenegotiation", 0x40000, both, false},
    {"EncryptThenMac", 0x80000, both, true},
    {"NoRenegotiation", 0x40000000, both, false},
    {"AllowNoDHEKEX", 0x400, both, false},
    {"PrioritizeChaCha", 0x200000, both, false},
    {"MiddleboxCompat", 0x100000, both, false},
    {"AntiReplay", 0x1000000, both, true},
}};

// The server words after "Request" include its bit 0x1, so "Require" alone gives 0x3; switching
// one off clears 0x1 too.
constexpr std::array<ssl_conf_word, 6> verify_words = {{
    {"Peer", 0x1, client, false},
    {"Request", 0x1, server, false},
    {"Require", 0x3, server, false},
    {"Once", 0x5, server, false},
    {"RequestPostHandshake", 0x9, server, false},
    {"RequirePostHandshake", 0xB, server, false},
}};

void apply_word(const SSL_CONF_CTX* cctx, const ssl_conf_word& word, bool on) {
  // Without a target the words are still checked against the table.
  if (cctx->option_target == nullptr) return;
  // For example "-ALL,TLSv1.2" sets 0x3E000000, then clears 0x8000000, leaving 0x36000000.
  if (word.inverted) on = !on;
  if (on) {
    *cctx->option_target |= word.bits;
  } else {
    *cctx->option_target &= ~word.bits;
  }
}

int list_word(const char* elem, int len, void* usr) {
  auto* cctx = static_cast<SSL_CONF_CTX*>(usr);
  if (elem == nullptr || len <= 0) return 0;
  std::string_view word(elem, static_cast<std::size_t>(len));
  bool on = true;
  // A sign on its own leaves an empty word, which matches no entry.
  if (word[0] == '+' || word[0] == '-') {
    on = word[0] == '+';
    word.remove_prefix(1);
  }
  // With neither role flag set this is 0 and no word can match.
  const std::uint32_t roles = cctx->flags & (SSL_CONF_ROLE_CLIENT | SSL_CONF_ROLE_SERVER);
  for (std::size_t i = 0; i < cctx->option_count; ++i) {
    const ssl_conf_word& entry = cctx->option_table[i];
    if ((entry.roles & roles) == 0) continue;
    if (!tolv_equal_ignoring_case(word, entry.name)) continue;
    apply_word(cctx, entry, on);
    return 1;
  }
  return 0;
}

template <std::size_t N>
int run_list(SSL_CONF_CTX* cctx, const std::array<ssl_conf_word, N>& table, std::uint32_t* target,
             const char* value) {
  cctx->option_table = table.data();
  cctx->option_count = table.size();
  cctx->option_target = target;
  return CONF_parse_list(value, ',', 1, list_word, cctx);
}

}  // namespace

int ssl_conf_cmd_protocol(SSL_CONF_CTX* cctx, const char* value) {
  // Shares its target with "Options"; the two tables have no bits in common.
  return run_list(cctx, protocol_words, cctx->poptions, value);
}

int ssl_conf_cmd_options(SSL_CONF_CTX* cctx, const char* value) {
  return run_list(cctx, option_words, cctx->poptions, value);
}

int ssl_conf_cmd_verify_mode(SSL_CONF_CTX* cctx, const char* value) {
  return run_list(cctx, verify_words, cctx->pvfy_flags, value);
}
