// Choosing the holder's current key slot: by certificate, or the first or
// next usable slot.
#include "ssl/cert_local.h"

namespace {

bool usable(const CERT_PKEY& cpk) { return cpk.x509 != nullptr && cpk.privatekey != nullptr; }

}  // namespace

extern "C" {

int ssl_cert_select_current(CERT* c, X509* x) {
  if (c == nullptr || x == nullptr) return 0;
  // The very object first; an equal certificate only when none is it.
  for (CERT_PKEY& cpk : c->pkeys) {
    if (cpk.x509 == x && cpk.privatekey != nullptr) {
      c->key = &cpk;
      return 1;
    }
  }
  for (CERT_PKEY& cpk : c->pkeys) {
    if (usable(cpk) && X509_cmp(cpk.x509, x) == 0) {
      c->key = &cpk;
      return 1;
    }
  }
  return 0;
}

int ssl_cert_set_current(CERT* c, long op) {
  if (c == nullptr) return 0;
  std::size_t idx = 0;
  if (op == SSL_CERT_SET_FIRST) {
    idx = 0;
  } else if (op == SSL_CERT_SET_NEXT) {
    idx = static_cast<std::size_t>(c->key - c->pkeys) + 1;
    if (idx >= SSL_PKEY_NUM) idx = 0;
  } else {
    return 0;
  }
  for (std::size_t i = idx; i < SSL_PKEY_NUM; ++i) {
    if (usable(c->pkeys[i])) {
      c->key = &c->pkeys[i];
      return 1;
    }
  }
  return 0;
}

}  // extern "C"
