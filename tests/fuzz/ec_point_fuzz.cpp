// Fuzz target of the elliptic-curve decoders. The first byte picks a curve
// (prime or binary); the rest is read as a point encoding and as a DER
// ECDSA signature. A point that decodes lies on the curve and encodes back
// to the same bytes in the form it came in; a signature that decodes
// encodes back to bytes that decode to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"

namespace {

constexpr int curves[] = {415, 716, 714, 931, 705, 713, 721, 734, 717};

void check_point(const EC_GROUP* group, const uint8_t* data, size_t size) {
  EC_POINT* point = EC_POINT_new(group);
  if (point == nullptr) std::abort();
  if (EC_POINT_oct2point(group, point, data, size, nullptr)) {
    if (EC_POINT_is_on_curve(group, point, nullptr) != 1) std::abort();
    const auto form = static_cast<point_conversion_form_t>(data[0] & ~1);
    const auto out_form = data[0] == 0 ? POINT_CONVERSION_UNCOMPRESSED : form;
    std::vector<unsigned char> out(EC_POINT_point2oct(group, point, out_form, nullptr, 0, nullptr));
    if (EC_POINT_point2oct(group, point, out_form, out.data(), out.size(), nullptr) != size) std::abort();
    if (std::memcmp(out.data(), data, size) != 0) std::abort();
  }
  EC_POINT_free(point);
}

void check_signature(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(size));
  if (sig == nullptr) return;
  if (p < data || p > data + size) std::abort();
  unsigned char* der = nullptr;
  const int len = i2d_ECDSA_SIG(sig, &der);
  if (len <= 0) std::abort();
  const unsigned char* q = der;
  ECDSA_SIG* again = d2i_ECDSA_SIG(nullptr, &q, len);
  if (again == nullptr || q != der + len) std::abort();
  if (BN_cmp(ECDSA_SIG_get0_r(sig), ECDSA_SIG_get0_r(again)) != 0 ||
      BN_cmp(ECDSA_SIG_get0_s(sig), ECDSA_SIG_get0_s(again)) != 0) {
    std::abort();
  }
  ECDSA_SIG_free(again);
  ECDSA_SIG_free(sig);
  CRYPTO_free(der, __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  static EC_GROUP* groups[sizeof(curves) / sizeof(curves[0])] = {};
  const size_t pick = data[0] % (sizeof(curves) / sizeof(curves[0]));
  if (groups[pick] == nullptr) groups[pick] = EC_GROUP_new_by_curve_name(curves[pick]);
  if (groups[pick] == nullptr) std::abort();
  if (size > 1) check_point(groups[pick], data + 1, size - 1);
  check_signature(data + 1, size - 1);
  ERR_clear_error();
  return 0;
}
