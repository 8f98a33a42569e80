// Fuzz target of SCT lists: o2i_SCT_LIST (as given and with the total
// length made right), printing, re-encoding (a decoded
// list encodes, and its encoding decodes to the same encoding), the DER
// form, and validation against an empty log store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/ct.h"
#include "tolvane/err.h"

namespace {

// A v1 SCT may arrive with an empty signature: it decodes, but an SCT
// without its signature does not encode.
bool encodable(const STACK_OF(SCT)* list) {
  for (int i = 0; i < sk_SCT_num(list); ++i) {
    unsigned char* sig = nullptr;
    const SCT* sct = sk_SCT_value(list, i);
    if (SCT_get_version(sct) == SCT_VERSION_V1 && SCT_get0_signature(sct, &sig) == 0) return false;
  }
  return true;
}

int encode(const STACK_OF(SCT)* list, unsigned char** out) {
  *out = nullptr;
  return i2o_SCT_LIST(list, out);
}

void check_list(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  STACK_OF(SCT)* list = o2i_SCT_LIST(nullptr, &p, size);
  if (list == nullptr) {
    if (p != data) std::abort();
  } else {
    if (p != data + size) std::abort();
    BIO* out = BIO_new(BIO_s_mem());
    SCT_LIST_print(list, out, 4, "\n", nullptr);
    BIO_free(out);
    unsigned char* first = nullptr;
    const int first_len = encode(list, &first);
    if (!encodable(list)) {
      if (first_len != -1 || first != nullptr) std::abort();
      SCT_LIST_free(list);
      return;
    }
    if (first_len < 2) std::abort();
    const unsigned char* q = first;
    STACK_OF(SCT)* again = o2i_SCT_LIST(nullptr, &q, static_cast<size_t>(first_len));
    if (again == nullptr) std::abort();
    unsigned char* second = nullptr;
    if (encode(again, &second) != first_len || std::memcmp(first, second, first_len) != 0)
      std::abort();
    CRYPTO_free(second, __FILE__, __LINE__);
    SCT_LIST_free(again);

    unsigned char* der = nullptr;
    const int der_len = i2d_SCT_LIST(list, &der);
    if (der_len <= first_len) std::abort();
    const unsigned char* d = der;
    again = d2i_SCT_LIST(nullptr, &d, der_len);
    if (again == nullptr || sk_SCT_num(again) != sk_SCT_num(list)) std::abort();
    SCT_LIST_free(again);
    CRYPTO_free(der, __FILE__, __LINE__);
    CRYPTO_free(first, __FILE__, __LINE__);

    CTLOG_STORE* store = CTLOG_STORE_new();
    CT_POLICY_EVAL_CTX* ctx = CT_POLICY_EVAL_CTX_new();
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(ctx, store);
    for (int i = 0; i < sk_SCT_num(list); ++i)
      SCT_set_source(sk_SCT_value(list, i), SCT_SOURCE_TLS_EXTENSION);
    if (SCT_LIST_validate(list, ctx) != (sk_SCT_num(list) == 0 ? 1 : 0)) std::abort();
    CT_POLICY_EVAL_CTX_free(ctx);
    CTLOG_STORE_free(store);
    SCT_LIST_free(list);
  }
  // The same bytes as the contents of an OCTET STRING.
  p = data;
  list = d2i_SCT_LIST(nullptr, &p, static_cast<long>(size));
  SCT_LIST_free(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  check_list(data, size);
  // Again with the total length made right, so that mutations reach the
  // entries.
  if (size >= 2 && size <= 0xffff) {
    std::vector<uint8_t> fixed(data, data + size);
    fixed[0] = static_cast<uint8_t>((size - 2) >> 8);
    fixed[1] = static_cast<uint8_t>(size - 2);
    check_list(fixed.data(), fixed.size());
  }
  ERR_clear_error();
  return 0;
}
