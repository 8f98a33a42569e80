// Key agreement with Botan in both directions over an RFC 7919 group and
// an RFC 5114 group: each side's public value, the other's secret.
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/auto_rng.h>
#include <botan/dh.h>
#include <botan/dl_group.h>
#include <botan/pubkey.h>

#include <vector>

#include "dh_support.h"

namespace {

using namespace dh_test;

class DhBotanTest : public qz_test::OpenerTest {};

Botan::BigInt botan_number(const BIGNUM* b) {
  std::vector<uint8_t> bytes(static_cast<size_t>((BN_num_bits(b) + 7) / 8));
  BN_bn2bin(b, bytes.data());
  return Botan::BigInt(bytes.data(), bytes.size());
}

struct botan_group {
  DH* (*make)();
  const char* name;  // empty: built from our p, q and g
};

TEST_F(DhBotanTest, AgreementBothWays) {
  const botan_group groups[] = {
      {[] { return DH_new_by_nid(1126); }, "ffdhe/ietf/2048"},
      {DH_get_2048_256, ""},
  };
  Botan::AutoSeeded_RNG rng;
  for (const botan_group& g : groups) {
    dh_ptr ours(g.make());
    ASSERT_EQ(DH_generate_key(ours.get()), 1);
    const Botan::DL_Group group =
        *g.name != '\0' ? Botan::DL_Group(g.name)
                        : Botan::DL_Group(botan_number(DH_get0_p(ours.get())),
                                          botan_number(DH_get0_q(ours.get())),
                                          botan_number(DH_get0_g(ours.get())));
    ASSERT_EQ(group.get_p(), botan_number(DH_get0_p(ours.get())));
    Botan::DH_PrivateKey theirs(rng, group);
    Botan::PK_Key_Agreement agreement(theirs, rng, "Raw", "base");

    // Their side: our public value, padded to the size of p as Botan
    // gives its raw secret.
    const int size = DH_size(ours.get());
    std::vector<uint8_t> our_public(static_cast<size_t>(size));
    ASSERT_EQ(BN_bn2binpad(DH_get0_pub_key(ours.get()), our_public.data(), size), size);
    const auto their_secret = agreement.derive_key(0, our_public).bits_of();

    // Our side: their public value.
    const std::vector<uint8_t> their_public = theirs.public_value();
    bn_ptr peer(BN_bin2bn(their_public.data(), static_cast<int>(their_public.size()), nullptr));
    std::vector<uint8_t> our_secret(static_cast<size_t>(size));
    ASSERT_EQ(DH_compute_key_padded(our_secret.data(), peer.get(), ours.get()), size);
    EXPECT_EQ(our_secret, their_secret) << g.name;
  }
}

}  // namespace
#endif
