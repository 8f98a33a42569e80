// Fuzz target of the outside input the other cipher records read. The
// first byte picks the reader, the rest is its input:
//   0  an RC4-HMAC-MD5 TLS record: a 13-byte header, then the record; a
//      refused record of the header's length leaves only zeros
//   1  a triple-DES wrapped key (RFC 3217): a refused one leaves zeros
//   2  DER of the RC2-CBC parameters, read into an RC2-CBC context
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Sized for triple DES: three 8-byte keys. The RC4 reader uses the first 16 bytes, both as cipher
// key and as MAC key.
const unsigned char key[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Looks at the first n bytes or the whole of v, whichever is shorter; n of 0 gives true.
bool all_zero(const std::vector<unsigned char>& v, size_t n) {
  for (size_t i = 0; i < n && i < v.size(); ++i)
    if (v[i] != 0) return false;
  return true;
}

void tls_record(std::vector<unsigned char> in) {
  if (in.size() < 13) return;
  unsigned char header[13];
  for (int i = 0; i < 13; ++i) header[i] = in[static_cast<size_t>(i)];
  std::vector<unsigned char> record(in.begin() + 13, in.end());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (EVP_DecryptInit_ex(ctx, EVP_rc4_hmac_md5(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_MAC_KEY, 16, const_cast<unsigned char*>(key)) != 1)
    std::abort();
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, header) == 16) {
    // Read after the control call, which takes the 16-byte MAC off the header's length field. A
    // field of 0x0030 (48) now reads 32, so a 48-byte record matches as 32 + 16 and must be all
    // zeros when refused.
    const size_t payload = std::size_t{header[11]} << 8 | header[12];
    const int r =
        EVP_Cipher(ctx, record.data(), record.data(), static_cast<unsigned int>(record.size()));
    if (r == 0 && record.size() == payload + 16 && !all_zero(record, record.size())) std::abort();
  }
  EVP_CIPHER_CTX_free(ctx);
}

void wrapped_key(const std::vector<unsigned char>& in) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // EVP refuses to initialise a wrap-mode cipher unless this flag is set first.
  EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  if (EVP_DecryptInit_ex(ctx, EVP_des_ede3_wrap(), nullptr, key, nullptr) != 1) std::abort();
  // The nonzero fill makes zeros found later proof that the unwrap wrote them.
  std::vector<unsigned char> out(in.size() + 8, 0x77);
  const int r = EVP_Cipher(ctx, out.data(), in.data(), static_cast<unsigned int>(in.size()));
  // An unwrapped key is 16 bytes shorter than its input, the IV and the checksum taking 8 each: 40
  // bytes in give 24 out.
  if (r > 0 && static_cast<size_t>(r) != in.size() - 16) std::abort();
  // The size tests come first so that the subtraction cannot wrap.
  if (r == -1 && in.size() >= 24 && in.size() % 8 == 0 && !all_zero(out, in.size() - 16))
    std::abort();
  EVP_CIPHER_CTX_free(ctx);
}

void rc2_parameters(const std::vector<unsigned char>& in) {
  const unsigned char* p = in.data();
  ASN1_TYPE* type = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(in.size()));
  if (type == nullptr) return;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Without a key the context keeps the default length of 16, so a change seen below comes from
  // the parameters.
  if (EVP_DecryptInit_ex(ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr) != 1) std::abort();
  const int r = EVP_CIPHER_asn1_to_param(ctx, type);
  const int key_len = EVP_CIPHER_CTX_key_length(ctx);
  // A result of 8 is the IV length and means the parameters were taken: 5, 8 or 16 bytes stand for
  // 40, 64 or 128 bits. With another result the length must still be 16.
  if (r == 8 && key_len != 5 && key_len != 8 && key_len != 16) std::abort();
  if (r != 8 && key_len != 16) std::abort();
  EVP_CIPHER_CTX_free(ctx);
  ASN1_TYPE_free(type);
}

}  // namespace

// The selector is taken modulo 3, so a first byte of 4 picks the wrapped key. Emptying the error
// queue keeps one input's errors from the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1 || size > 1 + 4096) return 0;
  const std::vector<unsigned char> rest(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      tls_record(rest);
      break;
    case 1:
      wrapped_key(rest);
      break;
    default:
      rc2_parameters(rest);
      break;
  }
  ERR_clear_error();
  return 0;
}
