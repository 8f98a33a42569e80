// Fuzz target of the outside bytes that SM2 takes: the first byte picks a
// ciphertext to decrypt or a DER signature to verify, with one fixed key.
// Decryption either fails with the output all zero or gives a plaintext of
// the ciphertext's C2 length; verification answers 1, 0 or -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/sm2/sm2_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"

namespace {

EC_KEY* fixed_key() {
  EC_KEY* key = EC_KEY_new_by_curve_name(EVP_PKEY_SM2);
  BIGNUM* d = nullptr;
  BN_hex2bn(&d, "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8");
  const EC_GROUP* group = EC_KEY_get0_group(key);
  EC_POINT* pub = EC_POINT_new(group);
  EC_POINT_mul(group, pub, d, nullptr, nullptr, nullptr);
  EC_KEY_set_private_key(key, d);
  EC_KEY_set_public_key(key, pub);
  EC_POINT_free(pub);
  BN_free(d);
  return key;
}

void decrypt(EC_KEY* key, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::size_t len = out.size();
  if (sm2_decrypt(key, EVP_sm3(), data, size, out.data(), &len) == 1) {
    std::size_t expected = 0;
    if (sm2_decrypted_size(data, size, &expected) != 1 || expected != len) std::abort();
    return;
  }
  for (std::uint8_t b : out) {
    if (b != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static EC_KEY* key = fixed_key();
  if (size < 1) return 0;
  if (data[0] % 2 == 0) {
    decrypt(key, data + 1, size - 1);
  } else if (size > 33) {
    const int ok = sm2_verify_der(data + 1, 32, data + 33, static_cast<int>(size - 33), key);
    if (ok != 1 && ok != 0 && ok != -1) std::abort();
  }
  ERR_clear_error();
  return 0;
}
