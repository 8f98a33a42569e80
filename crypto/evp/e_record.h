// The builder of the built-in cipher records (none has application data):
// the shape (identifier, sizes, flags) and the functions.
#pragma once

#include <cstdint>

#include "crypto/evp/evp_local.h"

namespace evp_record {

// The record fields that vary among these families' records.
struct record_shape {
  int nid;
  int block_size;
  int key_len;
  int iv_len;
  std::uint32_t flags;
};

struct record_functions {
  int (*init)(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc);
  int (*set_asn1_parameters)(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
  int (*get_asn1_parameters)(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
  int (*ctrl)(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);
  int ctx_size;
};

constexpr EVP_CIPHER make(const record_shape& r, const record_functions& f,
                          int (*do_cipher)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*,
                                           size_t),
                          int (*cleanup)(EVP_CIPHER_CTX*) = nullptr) {
  return EVP_CIPHER{.nid = r.nid,
                    .block_size = r.block_size,
                    .key_len = r.key_len,
                    .iv_len = r.iv_len,
                    .flags = r.flags,
                    .init = f.init,
                    .do_cipher = do_cipher,
                    .cleanup = cleanup,
                    .ctx_size = f.ctx_size,
                    .set_asn1_parameters = f.set_asn1_parameters,
                    .get_asn1_parameters = f.get_asn1_parameters,
                    .ctrl = f.ctrl,
                    .app_data = nullptr};
}

}  // namespace evp_record
