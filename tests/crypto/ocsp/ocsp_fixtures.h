// Reading the stored OCSP vectors: certificates, responses and the basic
// response inside a response, and a store of trusted certificates.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/ocsp/ocsp_local.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/pem.h"

namespace qz_test {

inline X509* pem_cert(const std::string& vector) {
  const std::string text = read_file(vector);
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  EXPECT_NE(x, nullptr) << vector;
  return x;
}

// Every certificate of a PEM file.
inline STACK_OF(X509)* pem_certs(const std::string& vector) {
  const std::string text = read_file(vector);
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  STACK_OF(X509)* certs = sk_X509_new_null();
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) sk_X509_push(certs, x);
  ERR_clear_error();  // the end of the file
  BIO_free(bio);
  return certs;
}

inline OCSP_RESPONSE* der_response(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size()));
}

inline OCSP_BASICRESP* basic_of(const std::string& vector) {
  OCSP_RESPONSE* resp = der_response(read_file(vector));
  EXPECT_NE(resp, nullptr) << vector;
  if (resp == nullptr) return nullptr;
  OCSP_BASICRESP* bs = OCSP_response_get1_basic(resp);
  OCSP_RESPONSE_free(resp);
  EXPECT_NE(bs, nullptr) << vector;
  return bs;
}

// A store of the given PEM files' certificates, checking at a fixed time.
inline X509_STORE* store_at(const std::vector<std::string>& vectors, time_t when) {
  X509_STORE* st = X509_STORE_new();
  for (const std::string& v : vectors) {
    STACK_OF(X509)* certs = pem_certs(v);
    for (int i = 0; i < sk_X509_num(certs); i++) X509_STORE_add_cert(st, sk_X509_value(certs, i));
    sk_X509_pop_free(certs, X509_free);
  }
  X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(st), when);
  return st;
}

}  // namespace qz_test

namespace qz_test {

// What a command writes to its standard output (its errors are dropped).
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// The path of the vector file, for the peers.
inline std::string vector_path(const std::string& vector) {
  return std::string(QZ_VECTORS_DIR) + "/" + vector;
}

}  // namespace qz_test
