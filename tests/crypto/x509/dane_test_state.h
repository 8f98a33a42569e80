// A DANE state filled by hand, as the TLS side would fill it from TLSA
// records: the digest table of matching types 0 (full value), 1 (SHA-256)
// and 2 (SHA-512) with ordinals 0, 1 and 2; records kept sorted by
// descending usage, selector and digest ordinal, a new record before equal
// ones; the usage mask; full DANE-TA certificates and bare DANE-TA keys
// decoded. The records are not checked further, so that tests can also
// hand verification records the TLS side would refuse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "ssl/dane_state.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace dane_test {

using bytes = std::vector<unsigned char>;

class state {
 public:
  state() {
    mdevp_[1] = EVP_sha256();
    mdevp_[2] = EVP_sha512();
    dctx_.mdevp = mdevp_;
    dctx_.mdord = mdord_;
    dctx_.mdmax = 2;
    dane_.dctx = &dctx_;
    dane_.trecs = TOLVANE_sk_new_null();
    dane_.mdpth = -1;
    dane_.pdpth = -1;
  }
  ~state() {
    TOLVANE_sk_free(dane_.trecs);
    sk_X509_pop_free(dane_.certs, X509_free);
    X509_free(dane_.mcert);
    for (auto& r : records_) EVP_PKEY_free(r->spki);
  }
  state(const state&) = delete;
  state& operator=(const state&) = delete;

  danetls_record* add(std::uint8_t usage, std::uint8_t selector, std::uint8_t mtype, const bytes& data) {
    auto r = std::make_unique<danetls_record>();
    r->usage = usage;
    r->selector = selector;
    r->mtype = mtype;
    data_.push_back(std::make_unique<bytes>(data));
    r->data = data_.back()->data();
    r->dlen = data.size();
    if (usage == qz_dane::usage_dane_ta && mtype == 0) decode_anchor(*r);
    int at = 0;
    while (at < TOLVANE_sk_num(dane_.trecs) && key(*qz_dane::record_at(&dane_, at)) > key(*r)) ++at;
    EXPECT_GT(TOLVANE_sk_insert(dane_.trecs, r.get(), at), 0);
    dane_.umask |= 1u << usage;
    records_.push_back(std::move(r));
    return records_.back().get();
  }

  ssl_dane_st* get() { return &dane_; }
  ssl_dane_st* operator->() { return &dane_; }

 private:
  std::tuple<int, int, int> key(const danetls_record& r) const {
    return {r.usage, r.selector, r.mtype <= dctx_.mdmax ? mdord_[r.mtype] : 0};
  }

  void decode_anchor(danetls_record& r) {
    const unsigned char* p = r.data;
    if (r.selector == 0) {
      X509* x = d2i_X509(nullptr, &p, static_cast<long>(r.dlen));
      ASSERT_NE(x, nullptr) << "a full DANE-TA record holds a certificate";
      if (dane_.certs == nullptr) dane_.certs = sk_X509_new_null();
      ASSERT_GT(sk_X509_push(dane_.certs, x), 0);
    } else if (r.selector == 1) {
      r.spki = d2i_PUBKEY(nullptr, &p, static_cast<long>(r.dlen));
      ASSERT_NE(r.spki, nullptr) << "a full DANE-TA key record holds a SubjectPublicKeyInfo";
    }
  }

  const EVP_MD* mdevp_[3] = {};
  std::uint8_t mdord_[3] = {0, 1, 2};
  dane_ctx_st dctx_{};
  ssl_dane_st dane_{};
  std::vector<std::unique_ptr<danetls_record>> records_;
  std::vector<std::unique_ptr<bytes>> data_;
};

}  // namespace dane_test
