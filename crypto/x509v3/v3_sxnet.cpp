// Strong Extranet IDs: the records, users added and looked up by zone, the
// extension from zone/user pairs and printed.
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_sxnet";

// Users longer than this are refused when added.
constexpr int sxnet_max_user = 64;

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

constexpr ASN1_TEMPLATE sxnetid_fields[] = {
    asn1::field(offsetof(SXNETID, zone), "zone", ASN1_INTEGER_item),
    asn1::field(offsetof(SXNETID, user), "user", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM sxnetid_item = asn1::sequence<SXNETID>("SXNETID", sxnetid_fields);
const ASN1_ITEM* sxnetid_accessor() { return &sxnetid_item; }

constexpr ASN1_TEMPLATE sxnet_fields[] = {
    asn1::field(offsetof(SXNET, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(SXNET, ids), "ids", sxnetid_accessor).sequence_of(),
};
constexpr ASN1_ITEM sxnet_item = asn1::sequence<SXNET>("SXNET", sxnet_fields);

// A new integer of the zone number, or null.
ASN1_INTEGER* zone_integer(unsigned long lzone) {
  ASN1_INTEGER* izone = ASN1_INTEGER_new();
  if (izone != nullptr && !ASN1_INTEGER_set_uint64(izone, lzone)) {
    ASN1_INTEGER_free(izone);
    return nullptr;
  }
  return izone;
}

int sxnet_i2r(const X509V3_EXT_METHOD* /*method*/, void* ext, BIO* out, int indent) {
  const auto* sx = static_cast<const SXNET*>(ext);
  const long v = ASN1_INTEGER_get(sx->version);
  // Wraps rather than overflows for the largest version.
  const long shown = static_cast<long>(static_cast<unsigned long>(v) + 1);
  BIO_printf(out, "%*sVersion: %ld (0x%lX)", indent, "", shown, v);
  for (int i = 0; i < sk_SXNETID_num(sx->ids); ++i) {
    const SXNETID* id = sk_SXNETID_value(sx->ids, i);
    char* zone = i2s_ASN1_INTEGER(nullptr, id->zone);
    BIO_printf(out, "\n%*sZone: %s, User: ", indent, "", zone);
    CRYPTO_free(zone, source_path, __LINE__);
    ASN1_STRING_print(out, id->user);
  }
  return 1;
}

void* sxnet_v2i(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* nval) {
  SXNET* sx = nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE* cnf = sk_CONF_VALUE_value(nval, i);
    if (!SXNET_add_id_asc(&sx, cnf->name, cnf->value, -1)) {
      SXNET_free(sx);
      return nullptr;
    }
  }
  return sx;
}

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(SXNETID, sxnetid_item)
QZ_ASN1_RECORD_OPERATIONS(SXNET, sxnet_item)

extern "C" int SXNET_add_id_asc(SXNET** psx, const char* zone, const char* user, int userlen) {
  ASN1_INTEGER* izone = s2i_ASN1_INTEGER(nullptr, zone);
  if (izone == nullptr) {
    raise(X509V3_F_SXNET_ADD_ID_ASC, X509V3_R_ERROR_CONVERTING_ZONE);
    return 0;
  }
  if (!SXNET_add_id_INTEGER(psx, izone, user, userlen)) {
    ASN1_INTEGER_free(izone);
    return 0;
  }
  return 1;
}

extern "C" int SXNET_add_id_ulong(SXNET** psx, unsigned long lzone, const char* user, int userlen) {
  ASN1_INTEGER* izone = zone_integer(lzone);
  if (izone == nullptr) {
    raise(X509V3_F_SXNET_ADD_ID_ULONG, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  if (!SXNET_add_id_INTEGER(psx, izone, user, userlen)) {
    ASN1_INTEGER_free(izone);
    return 0;
  }
  return 1;
}

// The zone becomes the new id's only once the id is in the list: on any
// failure it stays the caller's, and an SXNET that existed is unchanged.
extern "C" int SXNET_add_id_INTEGER(SXNET** psx, ASN1_INTEGER* zone, const char* user, int userlen) {
  if (psx == nullptr || zone == nullptr || user == nullptr) {
    raise(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_INVALID_NULL_ARGUMENT);
    return 0;
  }
  if (userlen < 0) userlen = static_cast<int>(strnlen(user, sxnet_max_user + 1));
  if (userlen > sxnet_max_user) {
    raise(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_USER_TOO_LONG);
    return 0;
  }
  if (*psx != nullptr && SXNET_get_id_INTEGER(*psx, zone) != nullptr) {
    raise(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_DUPLICATE_ZONE_ID);
    return 0;
  }
  SXNET* sx = *psx;
  SXNETID* id = SXNETID_new();
  bool ok = id != nullptr && ASN1_OCTET_STRING_set(id->user, reinterpret_cast<const unsigned char*>(user), userlen);
  if (ok && sx == nullptr) {
    sx = SXNET_new();
    ok = sx != nullptr && ASN1_INTEGER_set(sx->version, 0);
  }
  if (!ok || !sk_SXNETID_push(sx->ids, id)) {
    raise(X509V3_F_SXNET_ADD_ID_INTEGER, ERR_R_MALLOC_FAILURE);
    SXNETID_free(id);
    if (sx != *psx) SXNET_free(sx);
    return 0;
  }
  ASN1_INTEGER_free(id->zone);
  id->zone = zone;
  *psx = sx;
  return 1;
}

extern "C" ASN1_OCTET_STRING* SXNET_get_id_asc(SXNET* sx, const char* zone) {
  ASN1_INTEGER* izone = s2i_ASN1_INTEGER(nullptr, zone);
  if (izone == nullptr) {
    raise(X509V3_F_SXNET_GET_ID_ASC, X509V3_R_ERROR_CONVERTING_ZONE);
    return nullptr;
  }
  ASN1_OCTET_STRING* user = SXNET_get_id_INTEGER(sx, izone);
  ASN1_INTEGER_free(izone);
  return user;
}

extern "C" ASN1_OCTET_STRING* SXNET_get_id_ulong(SXNET* sx, unsigned long lzone) {
  ASN1_INTEGER* izone = zone_integer(lzone);
  if (izone == nullptr) {
    raise(X509V3_F_SXNET_GET_ID_ULONG, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ASN1_OCTET_STRING* user = SXNET_get_id_INTEGER(sx, izone);
  ASN1_INTEGER_free(izone);
  return user;
}

extern "C" ASN1_OCTET_STRING* SXNET_get_id_INTEGER(SXNET* sx, ASN1_INTEGER* zone) {
  for (int i = 0; i < sk_SXNETID_num(sx->ids); ++i) {
    SXNETID* id = sk_SXNETID_value(sx->ids, i);
    if (ASN1_INTEGER_cmp(id->zone, zone) == 0) return id->user;
  }
  return nullptr;
}

extern "C" const X509V3_EXT_METHOD v3_sxnet = {
    NID_Strong_Extranet_ID, X509V3_EXT_MULTILINE, SXNET_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, sxnet_v2i, sxnet_i2r, nullptr, nullptr,
};
