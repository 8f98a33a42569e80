// The MIME header parser: header lines up to an empty line, each a name, a
// value and ";"-separated parameters, with quoted parameter values,
// comments in parentheses and continuation lines that begin with a blank.
#include <cstring>

#include "crypto/asn1/mime_local.h"
#include "crypto/ctype.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/mime_header";

enum class parse_state { name, value, param_name, param_value, quoted, comment };

bool is_space(char c) { return tolv_isspace(static_cast<unsigned char>(c)) != 0; }

// Leading blanks go; an opening quote starts the text after it.
char* strip_start(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == '"') return p[1] != '\0' ? p + 1 : nullptr;
    if (!is_space(*p)) return p;
  }
  return nullptr;
}

// Trailing blanks go, and a closing quote (which ends the scan); a quote
// right after the first character, or nothing left, leaves no text.
char* strip_end(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text + std::strlen(text); p != text;) {
    --p;
    if (*p == '"') {
      if (p == text + 1) return nullptr;
      *p = '\0';
      return p == text ? nullptr : text;
    }
    if (!is_space(*p)) return text;
    *p = '\0';
  }
  return nullptr;
}

char* strip_ends(char* text) { return strip_end(strip_start(text)); }

// A copy of text (null stays null), lower-cased when asked.
bool copy_text(const char* text, bool lower, char** out) {
  *out = nullptr;
  if (text == nullptr) return true;
  *out = CRYPTO_strdup(text, source_path, __LINE__);
  if (*out == nullptr) return false;
  if (lower)
    for (char* p = *out; *p != '\0'; ++p) *p = static_cast<char>(tolv_tolower(static_cast<unsigned char>(*p)));
  return true;
}

void param_free(void* element) {
  auto* param = static_cast<SMIME_PARAM*>(element);
  CRYPTO_free(param->name, source_path, __LINE__);
  CRYPTO_free(param->value, source_path, __LINE__);
  CRYPTO_free(param, source_path, __LINE__);
}

void header_free(void* element) {
  auto* hdr = static_cast<SMIME_HEADER*>(element);
  if (hdr == nullptr) return;
  CRYPTO_free(hdr->name, source_path, __LINE__);
  CRYPTO_free(hdr->value, source_path, __LINE__);
  TOLVANE_sk_pop_free(hdr->params, param_free);
  CRYPTO_free(hdr, source_path, __LINE__);
}

SMIME_HEADER* header_new(const char* name, const char* value) {
  auto* hdr = static_cast<SMIME_HEADER*>(CRYPTO_zalloc(sizeof(SMIME_HEADER), source_path, __LINE__));
  if (hdr == nullptr) return nullptr;
  hdr->params = TOLVANE_sk_new_null();
  if (hdr->params == nullptr || !copy_text(name, true, &hdr->name) || !copy_text(value, true, &hdr->value)) {
    header_free(hdr);
    return nullptr;
  }
  return hdr;
}

// A parameter that cannot be stored is dropped; the header stays.
void param_add(SMIME_HEADER* hdr, const char* name, const char* value) {
  auto* param = static_cast<SMIME_PARAM*>(CRYPTO_zalloc(sizeof(SMIME_PARAM), source_path, __LINE__));
  if (param == nullptr) return;
  if (!copy_text(name, true, &param->name) || !copy_text(value, false, &param->value) ||
      TOLVANE_sk_push(hdr->params, param) == 0)
    param_free(param);
}

bool header_add(TOLVANE_STACK* headers, const char* name, const char* value, SMIME_HEADER** current) {
  SMIME_HEADER* hdr = header_new(name, value);
  if (hdr == nullptr) return false;
  if (TOLVANE_sk_push(headers, hdr) == 0) {
    header_free(hdr);
    return false;
  }
  *current = hdr;
  return true;
}

// Parses one line into the list; false when memory runs out. *end is set
// when the line is empty (the end of the headers).
bool parse_line(char* line, TOLVANE_STACK* headers, SMIME_HEADER** current, bool* end) {
  parse_state state = *current != nullptr && is_space(line[0]) ? parse_state::param_name : parse_state::name;
  parse_state before_comment = state;
  char* q = line;
  char* pending = nullptr;
  char* p = line;
  for (; *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
    const char c = *p;
    switch (state) {
      case parse_state::name:
        if (c == ':') {
          *p = '\0';
          pending = strip_ends(q);
          q = p + 1;
          state = parse_state::value;
        }
        break;
      case parse_state::value:
        if (c == ';') {
          *p = '\0';
          if (!header_add(headers, pending, strip_ends(q), current)) return false;
          pending = nullptr;
          q = p + 1;
          state = parse_state::param_name;
        } else if (c == '(') {
          before_comment = state;
          state = parse_state::comment;
        }
        break;
      case parse_state::param_name:
        if (c == '=') {
          *p = '\0';
          pending = strip_ends(q);
          q = p + 1;
          state = parse_state::param_value;
        }
        break;
      case parse_state::param_value:
        if (c == ';') {
          *p = '\0';
          param_add(*current, pending, strip_ends(q));
          pending = nullptr;
          q = p + 1;
          state = parse_state::param_name;
        } else if (c == '"') {
          state = parse_state::quoted;
        } else if (c == '(') {
          before_comment = state;
          state = parse_state::comment;
        }
        break;
      case parse_state::quoted:
        if (c == '"') state = parse_state::param_value;
        break;
      case parse_state::comment:
        if (c == ')') state = before_comment;
        break;
    }
  }
  // The rest of the line ends the value or parameter being read.
  *p = '\0';
  if (state == parse_state::value) {
    if (!header_add(headers, pending, strip_ends(q), current)) return false;
  } else if (state == parse_state::param_value) {
    param_add(*current, pending, strip_ends(q));
  }
  *end = p == line;
  return true;
}

const char* name_of(const void* element, bool header) {
  return header ? static_cast<const SMIME_HEADER*>(element)->name : static_cast<const SMIME_PARAM*>(element)->name;
}

const void* find_by_name(const TOLVANE_STACK* list, const char* name, bool header) {
  for (int i = 0; i < TOLVANE_sk_num(list); ++i) {
    const void* element = TOLVANE_sk_value(list, i);
    const char* element_name = name_of(element, header);
    if (element_name != nullptr && std::strcmp(element_name, name) == 0) return element;
  }
  return nullptr;
}

}  // namespace

TOLVANE_STACK* mime_parse_hdr(BIO* bio) {
  TOLVANE_STACK* headers = TOLVANE_sk_new_null();
  if (headers == nullptr) return nullptr;
  char line[mime_line_size];
  SMIME_HEADER* current = nullptr;
  bool end = false;
  while (!end && BIO_gets(bio, line, sizeof line) > 0) {
    if (!parse_line(line, headers, &current, &end)) {
      mime_headers_free(headers);
      return nullptr;
    }
  }
  return headers;
}

void mime_headers_free(TOLVANE_STACK* headers) { TOLVANE_sk_pop_free(headers, header_free); }

const SMIME_HEADER* mime_hdr_find(const TOLVANE_STACK* headers, const char* name) {
  return static_cast<const SMIME_HEADER*>(find_by_name(headers, name, true));
}

const SMIME_PARAM* mime_param_find(const SMIME_HEADER* hdr, const char* name) {
  return static_cast<const SMIME_PARAM*>(find_by_name(hdr->params, name, false));
}
