// What the pass-phrase benchmarks share: the RFC 9500 RSA-2048 test key of
// the vectors as our key object, the pass phrase, and a self-signed
// certificate for that key made with our own calls, so that every file the
// benchmarks read is made in the program and no tool runs before the
// measurement.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"

namespace bench {

using bytes = std::vector<unsigned char>;

inline constexpr const char pass_phrase[] = "benchmark pass phrase";

inline EVP_PKEY* rsa2048_test_key() {
  std::ifstream file(std::string(QZ_VECTORS_DIR) + "/pki/rfc/rfc9500/testRSA2048.pem", std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (key == nullptr) std::abort();
  return key;
}

inline X509* self_signed(EVP_PKEY* key) {
  X509* x = X509_new();
  X509_NAME* name = X509_NAME_new();
  bool ok = x != nullptr && name != nullptr && X509_set_version(x, 2) &&
            ASN1_INTEGER_set(X509_get_serialNumber(x), 1) &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("Benchmark RSA-2048"), -1, -1, 0) &&
            X509_set_subject_name(x, name) && X509_set_issuer_name(x, name) &&
            X509_gmtime_adj(X509_getm_notBefore(x), 0) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(x), 365L * 24 * 3600) != nullptr && X509_set_pubkey(x, key) &&
            X509_sign(x, key, EVP_sha256()) > 0;
  X509_NAME_free(name);
  if (!ok) std::abort();
  return x;
}

// What a memory BIO holds.
inline bytes bio_bytes(BIO* b) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return bytes(data, data + n);
}

}  // namespace bench
