// Running X509_verify_cert over the certtool fixtures with a callback that
// records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/missing_peer.h"
#include "tests/crypto/x509/x509_vfy_pki.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace x509_vfy_test {

// Inside every fixture's validity.
constexpr time_t check_time = 1780272000;  // 2026-06-01 00:00:00 UTC

struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
  void operator()(STACK_OF(X509)* sk) const { sk_X509_pop_free(sk, X509_free); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;

inline owned<X509> load(const std::string& name) {
  const x509_vfy_test::bytes der = der_of(name);
  const unsigned char* p = der.data();
  owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_NE(x, nullptr) << name;
  return x;
}

// The private key of a stem of key_specs, for certificates made in a test.
inline owned<EVP_PKEY> load_key(const std::string& stem) {
  const bytes pem = read_file(pki_dir() + stem + ".key");
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr));
  BIO_free(in);
  EXPECT_NE(key, nullptr) << stem;
  return key;
}

// What the callback saw: (code, depth) of every error, in order, and
// how often it was told of a passed certificate.
struct reports {
  std::vector<std::pair<int, int>> errors;
  int passed = 0;
  int policy_notes = 0;
};
inline reports seen;
inline bool accept_errors = false;

inline int recording_cb(int ok, X509_STORE_CTX* ctx) {
  if (ok == 0) {
    seen.errors.emplace_back(X509_STORE_CTX_get_error(ctx), X509_STORE_CTX_get_error_depth(ctx));
    return accept_errors ? 1 : 0;
  }
  if (ok == 2) ++seen.policy_notes;
  else ++seen.passed;
  return ok;
}

struct outcome {
  int result;
  int error;
  int depth;
  std::vector<std::string> chain;  // "subject < issuer" of each entry, leaf first
  int num_untrusted;
};

inline std::string name_text(const X509_NAME* name) {
  char buf[256];
  return X509_NAME_oneline(name, buf, sizeof buf);
}

using cert_list = std::vector<owned<X509>>;

inline cert_list certs(const std::vector<std::string>& names) {
  cert_list out;
  for (const std::string& name : names) out.push_back(load(name));
  return out;
}

using setup_fn = void (*)(X509_STORE_CTX*);
inline void no_setup(X509_STORE_CTX*) {}

// One verification of target with the untrusted and trusted certificates
// at the check time, after setup has had its say; accept: the callback
// accepts every error.
inline outcome run(X509* target, const cert_list& untrusted, const cert_list& trusted, setup_fn setup = no_setup,
            bool accept = false, X509_STORE_CTX_get_issuer_fn get_issuer = nullptr) {
  seen = reports{};
  accept_errors = accept;
  owned<X509_STORE> store(X509_STORE_new());
  for (const auto& x : trusted) EXPECT_EQ(X509_STORE_add_cert(store.get(), x.get()), 1);
  if (get_issuer != nullptr) X509_STORE_set_get_issuer(store.get(), get_issuer);
  owned<STACK_OF(X509)> chain(sk_X509_new_null());
  for (const auto& x : untrusted) {
    X509_up_ref(x.get());
    sk_X509_push(chain.get(), x.get());
  }
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target, chain.get()), 1);
  X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), check_time);
  X509_STORE_CTX_set_verify_cb(ctx.get(), recording_cb);
  setup(ctx.get());
  outcome o{X509_verify_cert(ctx.get()), X509_STORE_CTX_get_error(ctx.get()),
            X509_STORE_CTX_get_error_depth(ctx.get()), {}, X509_STORE_CTX_get_num_untrusted(ctx.get())};
  STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(ctx.get());
  for (int i = 0; i < sk_X509_num(built); ++i) {
    X509* x = sk_X509_value(built, i);
    o.chain.push_back(name_text(X509_get_subject_name(x)) + " < " + name_text(X509_get_issuer_name(x)));
  }
  return o;
}

inline outcome verify(const std::string& leaf, const std::vector<std::string>& untrusted,
               const std::vector<std::string>& trusted, setup_fn setup = no_setup, bool accept = false) {
  return run(load(leaf).get(), certs(untrusted), certs(trusted), setup, accept);
}

inline X509_VERIFY_PARAM* param_of(X509_STORE_CTX* ctx) { return X509_STORE_CTX_get0_param(ctx); }

}  // namespace x509_vfy_test

#define REQUIRE_PKI() QZ_REQUIRE_PEER(!x509_vfy_test::pki_dir().empty(), "certtool")
