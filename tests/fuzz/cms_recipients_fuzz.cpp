// Fuzz target of the CMS front ends over received messages (the first byte
// picks the form): DER or S/MIME verified without certificate paths, its
// content through to the end, and enveloped data opened with a fixed
// password, a fixed key-encryption key and a fixed key-agreement key; or
// the bytes unwrapped by the RFC 3211 key unwrap under block sizes 16 and 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/cms/cms_env_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"

namespace {

// Serves as the key-encryption key for enveloped data and as the AES-128 key in unwrap.
const unsigned char fixed_kek[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                     0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

// Generates a P-256 key, or returns null when a step fails; the caller owns it.
EVP_PKEY* agreement_key() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 &&
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_prime256v1) > 0)
    EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  return key;
}

void open_enveloped(CMS_ContentInfo* cms, EVP_PKEY* key) {
  BIO* out = BIO_new(BIO_s_null());
  unsigned char pass[] = "fuzz";
  unsigned char kek[sizeof fixed_kek];
  memcpy(kek, fixed_kek, sizeof kek);
  // With no key, content or output this decrypts nothing; it only sets the message's decryption
  // flags before the recipients are tried.
  CMS_decrypt(cms, nullptr, nullptr, nullptr, nullptr, 0);
  // A successful set1 call leaves the content key in the message, so the CMS_decrypt after it is
  // given no key. The key-encryption key below works the same way.
  if (CMS_decrypt_set1_password(cms, pass, -1))
    CMS_decrypt(cms, nullptr, nullptr, nullptr, out, CMS_BINARY);
  if (CMS_decrypt_set1_key(cms, kek, sizeof kek, nullptr, 0))
    CMS_decrypt(cms, nullptr, nullptr, nullptr, out, CMS_BINARY);
  // The debug flag makes a failed key recovery an error; without it CMS_decrypt may carry on with
  // a random content key.
  if (key != nullptr) CMS_decrypt(cms, key, nullptr, nullptr, out, CMS_BINARY | CMS_DEBUG_DECRYPT);
  BIO_free(out);
}

// Borrows its arguments; run frees the message and the detached content. Types not named below are
// only printed.
void received(CMS_ContentInfo* cms, BIO* detached, EVP_PKEY* key) {
  BIO* out = BIO_new(BIO_s_mem());
  CMS_ContentInfo_print_ctx(out, cms, 0, nullptr);
  BIO_reset(out);
  const int type = OBJ_obj2nid(CMS_get0_type(cms));
  if (type == NID_pkcs7_signedData) {
    CMS_verify(cms, nullptr, nullptr, detached, out, CMS_NO_SIGNER_CERT_VERIFY);
    // CMS_TEXT also sends the content through the text/plain header parser.
    CMS_verify(cms, nullptr, nullptr, detached, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_TEXT);
  } else if (type == NID_pkcs7_envelopedData) {
    open_enveloped(cms, key);
  } else if (type == NID_pkcs7_digestData) {
    CMS_digest_verify(cms, detached, out, 0);
  }
  BIO_free(out);
}

void unwrap(const uint8_t* data, size_t size) {
  static const unsigned char iv[16] = {3};
  // One spare byte keeps the buffer non-empty when the input is empty.
  std::vector<unsigned char> out(size + 1);
  for (const EVP_CIPHER* cipher : {EVP_aes_128_cbc(), EVP_aes_128_cfb()}) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, fixed_kek, iv, 0);
    // Padding is off because the wrapped form carries its own length and check bytes.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    size_t outlen = 0;
    // One length byte and three check bytes precede the key, so 32 bytes hold at most 28 of key.
    // Adding 4 to outlen avoids a subtraction that would wrap for short input.
    if (kek_unwrap_key(out.data(), &outlen, data, size, ctx) && outlen + 4 > size) std::abort();
    EVP_CIPHER_CTX_free(ctx);
  }
}

// Form 0 is DER, 1 is S/MIME and 2 is the bare unwrap, so a first byte of 5 picks the unwrap. Only
// S/MIME can yield detached content; it stays null for DER.
void run(const uint8_t* data, size_t size, EVP_PKEY* key) {
  if (size == 0) return;
  const uint8_t form = data[0] % 3;
  ++data;
  --size;
  if (form == 2) {
    unwrap(data, size);
    return;
  }
  CMS_ContentInfo* cms = nullptr;
  BIO* detached = nullptr;
  if (form == 0) {
    const unsigned char* p = data;
    cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(size));
  } else {
    BIO* in = BIO_new_mem_buf(data, static_cast<int>(size));
    cms = SMIME_read_CMS(in, &detached);
    BIO_free(in);
  }
  if (cms != nullptr) received(cms, detached, key);
  CMS_ContentInfo_free(cms);
  BIO_free(detached);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  // Made once, on the first input and inside the scope above, then shared by later inputs.
  static EVP_PKEY* key = agreement_key();
  run(data, size, key);
  ERR_clear_error();
  return 0;
}
