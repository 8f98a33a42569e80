// Internals shared by the error queue and the error texts.
#pragma once

#include <cstring>

#include "tolvane/arglist.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

// Sets the error texts' module up once per opener; false when that failed.
bool err_strings_ready();
// Frees the error texts' lock and table (part of err_cleanup).
void err_strings_cleanup();

// Releases the owned data of slot i and forgets its flags.
void err_clear_data(ERR_STATE* es, int i);

// Attaches text to the newest entry; the queue then owns it.
void err_attach_owned_text(char* text);

// The texts of count arguments, each read by next_text() (NULL reads
// "<NULL>"), joined into one owned text on the newest entry.
template <class NextText>
void err_add_error_texts(int count, NextText next_text) {
  constexpr const char* source_path = "crypto/err/err";
  size_t capacity = 80;
  auto* text = static_cast<char*>(CRYPTO_malloc(capacity + 1, source_path, __LINE__));
  if (text == nullptr) return;
  text[0] = '\0';
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    const char* piece = next_text();
    if (piece == nullptr) piece = "<NULL>";
    total += std::strlen(piece);
    if (total > capacity) {
      capacity = total + 20;
      auto* grown = static_cast<char*>(CRYPTO_realloc(text, capacity + 1, source_path, __LINE__));
      if (grown == nullptr) {
        CRYPTO_free(text, source_path, __LINE__);
        return;
      }
      text = grown;
    }
    TOLVANE_strlcat(text, piece, capacity + 1);
  }
  err_attach_owned_text(text);
}

// Marks the newest entry for clearing when flag is non-zero, without a
// branch on flag.
void err_clear_last_constant_time(int flag);

// A library's loader: loads its function and then its reason table unless
// the first function already has a text. Always 1.
int err_load_library_strings(const ERR_STRING_DATA* functions, const ERR_STRING_DATA* reasons);
