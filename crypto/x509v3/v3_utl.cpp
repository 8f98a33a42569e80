// Name/value records: building lists of them, reading a boolean value, and
// splitting "name:value, name, ..." lines.
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_utl";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

bool is_space(char c) { return tolv_isspace(static_cast<unsigned char>(c)) != 0; }

// Trims white space in place; null when nothing is left.
char* strip_spaces(char* text) {
  while (is_space(*text)) ++text;
  if (*text == '\0') return nullptr;
  char* end = text + std::strlen(text) - 1;
  while (end != text && is_space(*end)) --end;
  end[1] = '\0';
  return text;
}

bool is_word(const char* value, const char* const (&words)[6]) {
  for (const char* word : words) {
    if (std::strcmp(value, word) == 0) return true;
  }
  return false;
}

// The two states of the list scanner and the pairs found so far.
struct list_scanner {
  STACK_OF(CONF_VALUE)* values = nullptr;
  bool in_value = false;
  char* pending_name = nullptr;

  // Completes the token that ends here: a name (followed by a value when
  // opens_value) or the pending name's value. False, with the error raised,
  // for an empty token or a failed append.
  bool take(char* token, bool opens_value) {
    char* text = strip_spaces(token);
    if (text == nullptr) {
      raise(X509V3_F_X509V3_PARSE_LIST, in_value ? X509V3_R_INVALID_NULL_VALUE : X509V3_R_INVALID_NULL_NAME);
      return false;
    }
    if (in_value) {
      in_value = false;
      return append(pending_name, text);
    }
    if (opens_value) {
      pending_name = text;
      in_value = true;
      return true;
    }
    return append(text, nullptr);
  }

  // A pair that cannot be appended fails the parse: no list with one lost.
  bool append(const char* name, const char* value) {
    if (X509V3_add_value(name, value, &values)) return true;
    raise(X509V3_F_X509V3_PARSE_LIST, ERR_R_MALLOC_FAILURE);
    return false;
  }
};

}  // namespace

int x509v3_add_len_value(const char* name, const char* value, std::size_t length,
                         STACK_OF(CONF_VALUE)** extlist) {
  const bool list_was_null = *extlist == nullptr;
  char* tname = nullptr;
  char* tvalue = nullptr;
  CONF_VALUE* vtmp = nullptr;
  if (name != nullptr && (tname = CRYPTO_strdup(name, source_path, __LINE__)) == nullptr) goto err;
  if (value != nullptr && length > 0) {
    if (std::memchr(value, '\0', length - 1) != nullptr) goto err;
    tvalue = CRYPTO_strndup(value, length, source_path, __LINE__);
    if (tvalue == nullptr) goto err;
  }
  vtmp = static_cast<CONF_VALUE*>(CRYPTO_malloc(sizeof(CONF_VALUE), source_path, __LINE__));
  if (vtmp == nullptr) goto err;
  if (list_was_null && (*extlist = sk_CONF_VALUE_new_null()) == nullptr) goto err;
  *vtmp = CONF_VALUE{nullptr, tname, tvalue};
  if (!sk_CONF_VALUE_push(*extlist, vtmp)) goto err;
  return 1;
err:
  raise(X509V3_F_X509V3_ADD_LEN_VALUE, ERR_R_MALLOC_FAILURE);
  if (list_was_null) {
    sk_CONF_VALUE_free(*extlist);
    *extlist = nullptr;
  }
  CRYPTO_free(vtmp, source_path, __LINE__);
  CRYPTO_free(tname, source_path, __LINE__);
  CRYPTO_free(tvalue, source_path, __LINE__);
  return 0;
}

int x509v3_add_len_value_uchar(const char* name, const unsigned char* value, std::size_t length,
                               STACK_OF(CONF_VALUE)** extlist) {
  return x509v3_add_len_value(name, reinterpret_cast<const char*>(value), length, extlist);
}

void x509v3_conf_err(const CONF_VALUE* val) {
  ERR_add_error_data(6, "section:", val->section, ",name:", val->name, ",value:", val->value);
}

int name_cmp(const char* name, const char* cmp) {
  const std::size_t len = std::strlen(cmp);
  const int ret = std::strncmp(name, cmp, len);
  if (ret != 0) return ret;
  const char c = name[len];
  return c == '\0' || c == '.' ? 0 : 1;
}

void x509v3_conf_list_free(STACK_OF(CONF_VALUE)* list) { sk_CONF_VALUE_pop_free(list, X509V3_conf_free); }

extern "C" int X509V3_add_value(const char* name, const char* value, STACK_OF(CONF_VALUE)** extlist) {
  return x509v3_add_len_value(name, value, value != nullptr ? std::strlen(value) : 0, extlist);
}

extern "C" int X509V3_add_value_uchar(const char* name, const unsigned char* value,
                                      STACK_OF(CONF_VALUE)** extlist) {
  return X509V3_add_value(name, reinterpret_cast<const char*>(value), extlist);
}

extern "C" int X509V3_add_value_bool(const char* name, int asn1_bool, STACK_OF(CONF_VALUE)** extlist) {
  return X509V3_add_value(name, asn1_bool ? "TRUE" : "FALSE", extlist);
}

extern "C" int X509V3_add_value_bool_nf(const char* name, int asn1_bool, STACK_OF(CONF_VALUE)** extlist) {
  return asn1_bool ? X509V3_add_value(name, "TRUE", extlist) : 1;
}

extern "C" void X509V3_conf_free(CONF_VALUE* conf) {
  if (conf == nullptr) return;
  CRYPTO_free(conf->name, source_path, __LINE__);
  CRYPTO_free(conf->value, source_path, __LINE__);
  CRYPTO_free(conf->section, source_path, __LINE__);
  CRYPTO_free(conf, source_path, __LINE__);
}

extern "C" int X509V3_get_value_bool(const CONF_VALUE* value, int* asn1_bool) {
  static constexpr const char* true_words[] = {"TRUE", "true", "Y", "y", "YES", "yes"};
  static constexpr const char* false_words[] = {"FALSE", "false", "N", "n", "NO", "no"};
  const char* btmp = value->value;
  if (btmp != nullptr && is_word(btmp, true_words)) {
    *asn1_bool = 0xff;
    return 1;
  }
  if (btmp != nullptr && is_word(btmp, false_words)) {
    *asn1_bool = 0;
    return 1;
  }
  raise(X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING);
  x509v3_conf_err(value);
  return 0;
}

extern "C" STACK_OF(CONF_VALUE)* X509V3_parse_list(const char* line) {
  char* linebuf = CRYPTO_strdup(line, source_path, __LINE__);
  if (linebuf == nullptr) {
    raise(X509V3_F_X509V3_PARSE_LIST, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  list_scanner scan;
  char* token = linebuf;
  char* p = linebuf;
  bool ok = true;
  for (; ok && *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
    const bool opens_value = !scan.in_value && *p == ':';
    if (!opens_value && *p != ',') continue;
    *p = '\0';
    ok = scan.take(token, opens_value);
    token = p + 1;
  }
  if (ok) {
    *p = '\0';
    ok = scan.take(token, false);
  }
  CRYPTO_free(linebuf, source_path, __LINE__);
  if (ok) return scan.values;
  x509v3_conf_list_free(scan.values);
  return nullptr;
}

ASN1_OBJECT* x509v3_txt2oid(const char* text) {
  ASN1_OBJECT* obj = OBJ_txt2obj(text, 0);
  if (obj != nullptr && OBJ_length(obj) == 0) {
    ASN1_OBJECT_free(obj);
    return nullptr;
  }
  return obj;
}
