// Fuzz target of the SubjectPublicKeyInfo and PKCS#8 readers. The input is
// read as a public-key record, as a public key of any type and as PKCS#8
// private-key information; what reads must write again and read back from
// its own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

// Calls the encoder twice: with a null output to learn the length, then into a buffer of that
// size. The second pass must return the same length and leave the pointer at the buffer's end. An
// empty result means nothing could be encoded, and callers decide whether that matters.
template <class T>
std::vector<unsigned char> encode(T* value, int (*i2d)(T*, unsigned char**)) {
  int len = i2d(value, nullptr);
  if (len <= 0) return {};
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d(value, &out) != len || out != der.data() + len) std::abort();
  return der;
}

// A successful read takes at least one byte and stays inside the input. Trailing bytes are
// allowed: with size 10, stopping after 7 passes, after 0 aborts.
void check_consumed(const uint8_t* data, size_t size, const unsigned char* p) {
  if (p <= data || p > data + size) std::abort();
}

void public_key_record(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(size));
  if (pub == nullptr) return;
  check_consumed(data, size, p);
  X509_PUBKEY_get0(pub);
  // Unlike in public_key, an empty encoding is not skipped: the reader gets zero bytes, and a null
  // result aborts.
  std::vector<unsigned char> der = encode(pub, i2d_X509_PUBKEY);
  const unsigned char* q = der.data();
  X509_PUBKEY* again = d2i_X509_PUBKEY(nullptr, &q, static_cast<long>(der.size()));
  if (again == nullptr) std::abort();
  X509_PUBKEY_free(again);
  X509_PUBKEY_free(pub);
}

void public_key(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
  if (pkey == nullptr) {
    // A failed read must leave the caller's pointer unmoved.
    if (p != data) std::abort();
    return;
  }
  check_consumed(data, size, p);
  std::vector<unsigned char> der = encode(pkey, i2d_PUBKEY);
  // A key that reads but has no encoding is tolerated.
  if (!der.empty()) {
    const unsigned char* q = der.data();
    EVP_PKEY* again = d2i_PUBKEY(nullptr, &q, static_cast<long>(der.size()));
    if (again == nullptr) std::abort();
    EVP_PKEY_free(again);
  }
  EVP_PKEY_free(pkey);
}

void private_key_info(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(size));
  if (p8 == nullptr) return;
  check_consumed(data, size, p);
  // The bytes are dropped; only the length checks inside encode count here.
  encode(p8, i2d_PKCS8_PRIV_KEY_INFO);
  X509at_get_attr_count(PKCS8_pkey_get0_attrs(p8));
  if (EVP_PKEY* pkey = EVP_PKCS82PKEY(p8)) {
    // This record is built from the key, so the round trip below tests the key's own writer, not
    // the input's bytes.
    if (PKCS8_PRIV_KEY_INFO* back = EVP_PKEY2PKCS8(pkey)) {
      std::vector<unsigned char> der = encode(back, i2d_PKCS8_PRIV_KEY_INFO);
      const unsigned char* q = der.data();
      PKCS8_PRIV_KEY_INFO* again = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, static_cast<long>(der.size()));
      if (again == nullptr) std::abort();
      PKCS8_PRIV_KEY_INFO_free(again);
      PKCS8_PRIV_KEY_INFO_free(back);
    }
    EVP_PKEY_free(pkey);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Created on the first input and kept for later ones, while the scope is renewed per call.
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  public_key_record(data, size);
  public_key(data, size);
  private_key_info(data, size);
  // Rejected inputs may queue errors, which must not carry over into the next run.
  ERR_clear_error();
  return 0;
}
