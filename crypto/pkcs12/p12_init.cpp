// A new PKCS12 record with an empty authenticated safe.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Creates a version 3 record whose authenticated safe is a data content with an empty octet
// string, ready for PKCS12_pack_authsafes to fill.
constexpr const char source_path[] = "crypto/pkcs12/p12_init";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

}  // namespace

extern "C" PKCS12* PKCS12_init(int mode) {
  PKCS12* pkcs12 = PKCS12_new();
  if (pkcs12 == nullptr) {
    raise(PKCS12_F_PKCS12_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!ASN1_INTEGER_set(pkcs12->version, 3)) {
    PKCS12_free(pkcs12);
    return nullptr;
  }
  // authsafes is a required member, so PKCS12_new has already created it.
  pkcs12->authsafes->type = OBJ_nid2obj(mode);
  // Only data is supported; other modes raise an error and the half-built record is freed.
  if (mode != NID_pkcs7_data) {
    raise(PKCS12_F_PKCS12_INIT, PKCS12_R_UNSUPPORTED_PKCS12_MODE);
    PKCS12_free(pkcs12);
    return nullptr;
  }
  if ((pkcs12->authsafes->d.data = ASN1_OCTET_STRING_new()) == nullptr) {
    raise(PKCS12_F_PKCS12_INIT, ERR_R_MALLOC_FAILURE);
    PKCS12_free(pkcs12);
    return nullptr;
  }
  return pkcs12;
}
