// The cipher-string rules: applying one rule to the working list, sorting
// by strength, and reading a rule string item by item.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_ciph_order.h"
#include "tolvane/crypto.h"

namespace {

// Reads a cipher string item by item and changes the working list accordingly. Each item's words
// are looked up among suite and alias names and narrowed into one selector, and a single rule then
// walks the list to add, remove, reorder or kill the matching entries. Strength sorting is built
// from the same walk, one reorder per security level. The functions share the caller's head and
// tail pointers, which must always name the true ends of the list.
constexpr const char* source_path = "ssl/ssl_ciph_rules";

void unlink(cipher_order* curr, cipher_order** head, cipher_order** tail) {
  // The ends are moved before the entry's own links are cleared, since they are read from those
  // links. Removing a sole entry leaves head and tail null.
  if (curr == *head) *head = curr->next;
  if (curr == *tail) *tail = curr->prev;
  if (curr->prev != nullptr) curr->prev->next = curr->next;
  if (curr->next != nullptr) curr->next->prev = curr->prev;
  curr->next = nullptr;
  curr->prev = nullptr;
}

void append_tail(cipher_order* curr, cipher_order** head, cipher_order** tail) {
  if (curr == *tail) return;
  unlink(curr, head, tail);
  curr->prev = *tail;
  if (*tail != nullptr) (*tail)->next = curr;
  *tail = curr;
  if (*head == nullptr) *head = curr;
}

void append_head(cipher_order* curr, cipher_order** head, cipher_order** tail) {
  if (curr == *head) return;
  unlink(curr, head, tail);
  curr->next = *head;
  if (*head != nullptr) (*head)->prev = curr;
  *head = curr;
  if (*tail == nullptr) *tail = curr;
}

bool selects(const cipher_selector& sel, int strength_bits, const SSL_CIPHER* c) {
  // Strength mode ignores the selector completely.
  if (strength_bits >= 0) return c->secure_bits == strength_bits;
  if (sel.id != 0 && sel.id != c->id) return false;
  // One common bit is enough, so a selector with several bits means "any of these"; across
  // different fields all conditions must hold.
  if (sel.kx != 0 && (sel.kx & c->kx_mask) == 0) return false;
  if (sel.auth != 0 && (sel.auth & c->auth_mask) == 0) return false;
  if (sel.enc != 0 && (sel.enc & c->enc_mask) == 0) return false;
  if (sel.mac != 0 && (sel.mac & c->mac_mask) == 0) return false;
  if (sel.tls_min != 0 && sel.tls_min != c->tls_min) return false;
  if ((sel.strength & SSL_STRONG_MASK) != 0 &&
      (sel.strength & SSL_STRONG_MASK & c->strength_flags) == 0) {
    return false;
  }
  if ((sel.strength & SSL_NOT_DEFAULT) != 0 && (c->strength_flags & SSL_NOT_DEFAULT) == 0) {
    return false;
  }
  return true;
}

bool is_word_char(char ch) {
  // '+' is left out on purpose of the scan: it ends a word and joins it to the next. '=' has to be
  // in for "SECLEVEL=2" to be read as one word.
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '.' || ch == '=';
}

bool is_separator(char ch) { return ch == ':' || ch == ' ' || ch == ';' || ch == ','; }

const char* skip_item(const char* l) {
  while (*l != '\0' && !is_separator(*l)) ++l;
  return l;
}

// Narrows the selector by one word's record; false when nothing can match.
bool narrow(cipher_selector& sel, const SSL_CIPHER* ca) {
  // Intersects masks from joined words. If 3 was gathered, a word with 1 leaves 1, and a further
  // word with 2 leaves 0 and fails. Failing matters, because a stored 0 would mean "no limit" and
  // select everything.
  const auto meet = [](std::uint32_t& gathered, std::uint32_t mask) {
    if (mask == 0) return true;
    gathered = gathered != 0 ? gathered & mask : mask;
    return gathered != 0;
  };
  if (!meet(sel.kx, ca->kx_mask) || !meet(sel.auth, ca->auth_mask) ||
      !meet(sel.enc, ca->enc_mask) || !meet(sel.mac, ca->mac_mask)) {
    return false;
  }
  const std::uint32_t strong = ca->strength_flags & SSL_STRONG_MASK;
  if (strong != 0) {
    if ((sel.strength & SSL_STRONG_MASK) != 0) {
      // Cuts down the strength bits but keeps those outside SSL_STRONG_MASK, such as
      // SSL_NOT_DEFAULT.
      sel.strength &= strong | ~SSL_STRONG_MASK;
      if ((sel.strength & SSL_STRONG_MASK) == 0) return false;
    } else {
      sel.strength |= strong;
    }
  }
  if ((ca->strength_flags & SSL_NOT_DEFAULT) != 0) sel.strength |= SSL_NOT_DEFAULT;
  // A valid record pins one suite by id, and its version is deliberately not gathered, so it can't
  // clash with a version word in the same item.
  if (ca->valid) {
    sel.id = ca->id;
  } else if (ca->tls_min != 0) {
    if (sel.tls_min != 0 && sel.tls_min != ca->tls_min) return false;
    sel.tls_min = ca->tls_min;
  }
  return true;
}

const SSL_CIPHER* find_word(const SSL_CIPHER* const* alias_list, const char* word,
                            std::size_t len) {
  for (const SSL_CIPHER* const* p = alias_list; *p != nullptr; ++p) {
    const char* name = (*p)->name;
    // The word is not null-terminated, so the prefix must match and the name must end there too;
    // otherwise "AES" would match "AES128". The first match in the list wins.
    if (std::strncmp(word, name, len) == 0 && name[len] == '\0') return *p;
  }
  return nullptr;
}

// "@" commands; 0 after raising.
int special_command(const char* word, std::size_t len, cipher_order** head, cipher_order** tail,
                    const ssl_cipher_holder& holder) {
  if (len == 8 && std::strncmp(word, "STRENGTH", 8) == 0) {
    return ssl_cipher_strength_sort(head, tail);
  }
  // Takes exactly one digit after '='. "SECLEVEL=2" stores 2, while "SECLEVEL=7" fails the range
  // test and falls through to the error.
  if (len == 10 && std::strncmp(word, "SECLEVEL=", 9) == 0) {
    const int level = word[9] - '0';
    if (level >= 0 && level <= 5) {
      *holder.sec_level = level;
      return 1;
    }
  }
  err_raise(ERR_LIB_SSL, SSL_F_SSL_CIPHER_PROCESS_RULESTR, SSL_R_INVALID_COMMAND, source_path);
  return 0;
}

}  // namespace

void ssl_suite_rule_apply(const cipher_selector& sel, int rule, int strength_bits,
                          cipher_order** head, cipher_order** tail) {
  // DEL and BUMP move entries to the front, so they walk from the back to keep the order. With A B
  // C all bumped, the list becomes C A B, then B C A, then A B C; a forward walk would end in C B
  // A.
  const bool reverse = rule == CIPHER_DEL || rule == CIPHER_BUMP;
  cipher_order* next = reverse ? *tail : *head;
  // The stopping point is fixed before anything moves. Entries moved past it are not visited
  // again, which keeps the walk finite.
  cipher_order* const last = reverse ? *head : *tail;
  cipher_order* curr = nullptr;
  while (next != nullptr && curr != last) {
    curr = next;
    // Read before the rule runs, because moving or unlinking curr changes its links.
    next = reverse ? curr->prev : curr->next;
    if (!selects(sel, strength_bits, curr->cipher)) continue;
    switch (rule) {
      case CIPHER_ADD:
        if (!curr->active) {
          append_tail(curr, head, tail);
          curr->active = 1;
        }
        break;
      case CIPHER_ORD:
        if (curr->active) append_tail(curr, head, tail);
        break;
      case CIPHER_DEL:
        if (curr->active) {
          append_head(curr, head, tail);
          curr->active = 0;
        }
        break;
      case CIPHER_BUMP:
        if (curr->active) append_head(curr, head, tail);
        break;
      case CIPHER_KILL:
        // A killed entry is off the list for good, so no later rule can find it and add it back. A
        // deleted one stays on the list and can return.
        unlink(curr, head, tail);
        curr->active = 0;
        break;
      default:
        break;
    }
  }
}

int ssl_cipher_strength_sort(cipher_order** head, cipher_order** tail) {
  int max_bits = 0;
  for (cipher_order* curr = *head; curr != nullptr; curr = curr->next) {
    if (curr->active && curr->cipher->secure_bits > max_bits) max_bits = curr->cipher->secure_bits;
  }
  const auto slots = static_cast<std::size_t>(max_bits) + 1;
  auto* counts = static_cast<int*>(CRYPTO_zalloc(slots * sizeof(int), source_path, __LINE__));
  if (counts == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CIPHER_STRENGTH_SORT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  for (cipher_order* curr = *head; curr != nullptr; curr = curr->next) {
    if (curr->active && curr->cipher->secure_bits >= 0) ++counts[curr->cipher->secure_bits];
  }
  // Each round moves one strength to the tail, strongest first, so the weakest ends up last. 128a
  // 256a 128b 256b becomes 128a 128b 256a 256b, then 256a 256b 128a 128b. Levels without active
  // suites are skipped.
  for (int bits = max_bits; bits >= 0; --bits) {
    if (counts[bits] > 0) ssl_suite_rule_apply(cipher_selector{}, CIPHER_ORD, bits, head, tail);
  }
  CRYPTO_free(counts, source_path, __LINE__);
  return 1;
}

// Returns 0 if an item was malformed or a command failed, but carries on to the end, so the other
// items still take effect on the list.
int ssl_cipher_process_rulestr(const char* rule_str, cipher_order** head, cipher_order** tail,
                               const SSL_CIPHER* const* alias_list,
                               const ssl_cipher_holder& holder) {
  int retval = 1;
  const char* l = rule_str;
  while (*l != '\0') {
    const char ch = *l;
    int rule = CIPHER_ADD;
    if (ch == '-') {
      rule = CIPHER_DEL;
      ++l;
    } else if (ch == '+') {
      rule = CIPHER_ORD;
      ++l;
    } else if (ch == '!') {
      rule = CIPHER_KILL;
      ++l;
    } else if (ch == '@') {
      rule = CIPHER_SPECIAL;
      ++l;
    } else if (is_separator(ch)) {
      // Separators may repeat or lead the string; empty items are simply passed over.
      ++l;
      continue;
    }

    cipher_selector sel{};
    bool found = false;
    const char* word = l;
    std::size_t len = 0;
    for (;;) {
      word = l;
      len = 0;
      while (is_word_char(*l)) {
        ++l;
        ++len;
      }
      // Reached for a prefix with no word after it, for a trailing '+' as in "RSA+", and for a
      // character that fits no word.
      if (len == 0) {
        err_raise(ERR_LIB_SSL, SSL_F_SSL_CIPHER_PROCESS_RULESTR, SSL_R_INVALID_COMMAND,
                  source_path);
        retval = 0;
        found = false;
        // Step over the offending character, but never over the end.
        if (*l != '\0') ++l;
        break;
      }
      // Commands are not names, so they skip the lookup and are handled after the loop.
      if (rule == CIPHER_SPECIAL) break;
      const bool multi = *l == '+';
      if (multi) ++l;
      const SSL_CIPHER* ca = find_word(alias_list, word, len);
      found = ca != nullptr && narrow(sel, ca);
      // A further word is read only while the words so far can still match something.
      if (!found || !multi) break;
    }

    if (rule == CIPHER_SPECIAL) {
      if (!special_command(word, len, head, tail, holder)) retval = 0;
      l = skip_item(l);
    } else if (found) {
      ssl_suite_rule_apply(sel, rule, -1, head, tail);
    } else {
      // An unknown word, or joined words with nothing in common, is skipped without an error, so
      // strings naming suites this build lacks still work.
      l = skip_item(l);
    }
  }
  return retval;
}
