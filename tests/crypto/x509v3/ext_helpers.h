// Extensions made from configuration text or from DER, and what they
// print, for the tests of the extension methods.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace qz_test {

struct made_extension {
  std::vector<unsigned char> der;
  std::string printed;
  int result = 0;
};

// The extension's value, printed with X509V3_EXT_print; the extension is freed.
inline made_extension print_extension(X509_EXTENSION* ext, unsigned long flag = X509V3_EXT_DEFAULT, int indent = 0) {
  made_extension m;
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  m.der.assign(ASN1_STRING_get0_data(data), ASN1_STRING_get0_data(data) + ASN1_STRING_length(data));
  BIO* out = BIO_new(BIO_s_mem());
  m.result = X509V3_EXT_print(out, ext, flag, indent);
  char* text = nullptr;
  const long len = BIO_get_mem_data(out, &text);
  m.printed.assign(text, static_cast<std::size_t>(len));
  BIO_free(out);
  X509_EXTENSION_free(ext);
  return m;
}

// From "name = value" (sections from conf when given).
inline made_extension extension_from_text(const char* name, const char* value, CONF* conf = nullptr, int indent = 0) {
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  if (conf != nullptr) X509V3_set_nconf(&ctx, conf);
  X509_EXTENSION* ext = X509V3_EXT_nconf(conf, &ctx, name, value);
  EXPECT_NE(ext, nullptr) << name << " = " << value;
  if (ext == nullptr) return {};
  return print_extension(ext, X509V3_EXT_DEFAULT, indent);
}

inline made_extension extension_from_der(int nid, const std::vector<unsigned char>& der, int indent = 0) {
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, der.data(), static_cast<int>(der.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
  ASN1_OCTET_STRING_free(os);
  return print_extension(ext, X509V3_EXT_DEFAULT, indent);
}

// The configuration of the text (sections), or null.
inline CONF* conf_of(const char* text) {
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text, -1);
  long eline = 0;
  const int loaded = NCONF_load_bio(conf, in, &eline);
  BIO_free(in);
  EXPECT_EQ(loaded, 1) << "line " << eline;
  return conf;
}

// Empties the error queue: the first error of the library (0 when none)
// and the text attached to it.
struct queued_error {
  unsigned long code = 0;
  std::string data;
};

inline queued_error first_error_of(int lib) {
  queued_error first;
  const char* file = nullptr;
  const char* data = nullptr;
  int line = 0;
  int flags = 0;
  unsigned long e;
  while ((e = ERR_get_error_line_data(&file, &line, &data, &flags)) != 0) {
    if (first.code != 0 || ERR_GET_LIB(e) != lib) continue;
    first.code = e;
    if ((flags & ERR_TXT_STRING) != 0 && data != nullptr) first.data = data;
  }
  return first;
}

}  // namespace qz_test
