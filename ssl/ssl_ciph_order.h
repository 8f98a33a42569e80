// The working list of one cipher-list build: one entry per candidate suite,
// doubly linked; the active entries form the result, in list order.
#pragma once

#include <cstdint>

#include "ssl/ssl_cipher_local.h"

struct cipher_order {
  const SSL_CIPHER* cipher;
  int active;
  cipher_order* next;
  cipher_order* prev;
};

enum cipher_rule : int {
  CIPHER_ADD = 1,
  CIPHER_KILL = 2,
  CIPHER_DEL = 3,
  CIPHER_ORD = 4,
  CIPHER_SPECIAL = 5,
  CIPHER_BUMP = 6,
};

// What a rule selects; zero fields select everything.
struct cipher_selector {
  std::uint32_t id = 0;
  std::uint32_t kx = 0;
  std::uint32_t auth = 0;
  std::uint32_t enc = 0;
  std::uint32_t mac = 0;
  std::int32_t tls_min = 0;
  std::uint32_t strength = 0;
};

// Applies one rule; with strength_bits not negative it selects by security
// bits alone.
void ssl_suite_rule_apply(const cipher_selector& sel, int rule, int strength_bits,
                          cipher_order** head, cipher_order** tail);
// Stable sort of the active entries by decreasing security bits; 0 when it
// runs out of memory.
int ssl_cipher_strength_sort(cipher_order** head, cipher_order** tail);
// Applies a rule string; alias_list ends with a null entry.
int ssl_cipher_process_rulestr(const char* rule_str, cipher_order** head, cipher_order** tail,
                               const SSL_CIPHER* const* alias_list,
                               const ssl_cipher_holder& holder);

// The rule language's alias records (ssl/ssl_ciph_aliases).
int ssl_cipher_alias_count();
const SSL_CIPHER* ssl_cipher_alias(int i);
