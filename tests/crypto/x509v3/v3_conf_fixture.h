// What the extension tests share: X509V3 error codes, the bytes and the
// printed form of an extension's value, and a fixture whose extension
// context reads the sections of a configuration text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace qz_test {

inline unsigned long x509v3_error(int func, int reason) { return ERR_PACK(ERR_LIB_X509V3, func, reason); }

// Empties the queue and gives its oldest X509V3 entry (the cause; the
// framework adds its own after it), or 0.
inline unsigned long first_x509v3_error() {
  unsigned long first = 0, e;
  while ((e = ERR_get_error()) != 0) {
    if (first == 0 && ERR_GET_LIB(e) == ERR_LIB_X509V3) first = e;
  }
  return first;
}

inline std::vector<unsigned char> extension_value(X509_EXTENSION* ext) {
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  const unsigned char* p = ASN1_STRING_get0_data(data);
  return {p, p + ASN1_STRING_length(data)};
}

inline std::string extension_printed(X509_EXTENSION* ext, int indent, unsigned long flag = X509V3_EXT_DEFAULT) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509V3_EXT_print(out, ext, flag, indent), 1);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  return s;
}

class ExtensionConfTest : public OpenerTest {
 protected:
  // The text's sections become the configuration of conf_ and ctx_.
  void load_sections(const char* text) {
    conf_ = NCONF_new(nullptr);
    BIO* in = BIO_new_mem_buf(text, -1);
    long eline = 0;
    ASSERT_EQ(NCONF_load_bio(conf_, in, &eline), 1) << "line " << eline;
    BIO_free(in);
    X509V3_set_ctx(&ctx_, nullptr, nullptr, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx_, conf_);
  }
  void TearDown() override {
    NCONF_free(conf_);
    OpenerTest::TearDown();
  }

  X509_EXTENSION* extension(const char* name, const char* value) {
    return X509V3_EXT_nconf(conf_, &ctx_, name, value);
  }

  // Makes the extension with its allocations failing from the first on,
  // then from the second, and so on until it is made; a failed attempt
  // leaves no block behind. The count of failed attempts. The counting
  // allocator goes in before the sections are loaded.
  int failed_attempts(const char* name, const char* value) {
    for (int succeeding = 0;; ++succeeding) {
      const int live = counting_allocator::live_blocks;
      counting_allocator::allocations_left = succeeding;
      X509_EXTENSION* ext = extension(name, value);
      counting_allocator::allocations_left = -1;
      if (ext != nullptr) {
        X509_EXTENSION_free(ext);
        return succeeding;
      }
      ERR_clear_error();
      EXPECT_EQ(counting_allocator::live_blocks, live) << name << " = " << value << ", " << succeeding;
    }
  }

  CONF* conf_ = nullptr;
  X509V3_CTX ctx_{};
};

}  // namespace qz_test
