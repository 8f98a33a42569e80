// Helpers the X.509 v3 code shares.
#pragma once

#include <cstddef>
#include <cstring>

#include "tolvane/conf.h"
#include "tolvane/x509v3.h"

// Frees a list of name/value records and the records (a null list is fine).
void x509v3_conf_list_free(STACK_OF(CONF_VALUE)* list);

// Appends (name, value) with at most len bytes of the value; a NUL before
// the value's last byte is refused. 1, or 0 with *extlist as it was.
int x509v3_add_len_value(const char* name, const char* value, std::size_t len,
                         STACK_OF(CONF_VALUE)** extlist);
int x509v3_add_len_value_uchar(const char* name, const unsigned char* value, std::size_t len,
                               STACK_OF(CONF_VALUE)** extlist);

// Attaches the rejected pair to the newest error: "section:", the section,
// ",name:", the name, ",value:", the value.
void x509v3_conf_err(const CONF_VALUE* val);

// The object of a name or dotted text, or null: also for a name whose
// object has no identifier to encode.
ASN1_OBJECT* x509v3_txt2oid(const char* text);

// 0 when name is prefix, or prefix followed by "." and anything.
int name_cmp(const char* name, const char* cmp);

// The length of the leading run of s made of characters of set (the
// library imports no strspn).
inline std::size_t x509v3_span(const char* s, const char* set) {
  std::size_t n = 0;
  while (s[n] != '\0' && std::strchr(set, s[n]) != nullptr) ++n;
  return n;
}

// The address of the text into ipout: 4 (IPv4), 16 (IPv6) or 0.
int a2i_ipadd(unsigned char* ipout, const char* ipasc);

// A fresh value from an extension's DER through the method's item or its
// decoder (bytes after the value are not examined); null when it does not
// decode. The free matching it.
void* x509v3_ext_value_d2i(const X509V3_EXT_METHOD* method, const ASN1_OCTET_STRING* data);
void x509v3_ext_value_free(const X509V3_EXT_METHOD* method, void* value);

// The revocation reasons by bit (the table ends with bit -1), and a reason
// set printed under its title: the long names of the set bits, or "<EMPTY>".
extern const BIT_STRING_BITNAME x509v3_reason_flags[];
int print_reasons(BIO* out, const char* rname, ASN1_BIT_STRING* rflags, int indent);

// Adds a copy of an IA5 string to an e-mail style list, created on first
// use; other types, empty strings, strings with a NUL and copies already
// held are passed over. 1, or 0: a failed push frees the whole list and
// leaves *sk null, other failures leave it as it was.
int x509v3_append_ia5(STACK_OF(TOLVANE_STRING)** sk, const ASN1_IA5STRING* email);

// The item of the TLS feature list, which has no interface slot.
extern "C" const ASN1_ITEM* TLS_FEATURE_item(void);
