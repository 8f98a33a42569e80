// Authority and subject information access: where an issuer's
// certificate, its OCSP responder or the subject's own services are found.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Converts the access description list, shared by the authority and subject extensions, between
// DER, its C structure and configuration pairs. ASN.1 templates describe one description and the
// list of them, and the exported new, free, d2i and i2d functions are thin calls on those items.
// For text, i2v_AUTHORITY_INFO_ACCESS turns each description into a named pair, while
// v2i_AUTHORITY_INFO_ACCESS builds the list, with fill_description parsing one pair at a time. One
// method layout serves both extensions, which differ only in NID.
constexpr const char source_path[] = "crypto/x509v3/v3_info";

constexpr ASN1_TEMPLATE access_description_fields[] = {
    asn1::field(offsetof(ACCESS_DESCRIPTION, method), "method", ASN1_OBJECT_item),
    asn1::field(offsetof(ACCESS_DESCRIPTION, location), "location", GENERAL_NAME_item),
};
constexpr ASN1_ITEM access_description_item =
    asn1::sequence<ACCESS_DESCRIPTION>("ACCESS_DESCRIPTION", access_description_fields);

// Templates refer to an item through a function, not a pointer, so the list template below needs
// this accessor. It also lets the template use the item without the exported function declared
// further down.
const ASN1_ITEM* access_description_accessor() { return &access_description_item; }

// Offset 0 because the list has no enclosing structure: the value itself is the stack of
// descriptions.
constexpr ASN1_TEMPLATE info_access_field = asn1::field(0, "GeneralNames", access_description_accessor).sequence_of();
constexpr ASN1_ITEM info_access_item = asn1::item_template("AUTHORITY_INFO_ACCESS", &info_access_field);

// Each location as its pair, the pair renamed "<method> - <kind>".
STACK_OF(CONF_VALUE)* i2v_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD* method, void* ext,
                                               STACK_OF(CONF_VALUE)* ret) {
  auto* ainfo = static_cast<AUTHORITY_INFO_ACCESS*>(ext);
  // Remembers whether the caller supplied a list, since ret may be replaced by one created during
  // the loop. The failure path needs this to know who owns it.
  STACK_OF(CONF_VALUE)* const orig = ret;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(ainfo); ++i) {
    ACCESS_DESCRIPTION* desc = sk_ACCESS_DESCRIPTION_value(ainfo, i);
    STACK_OF(CONF_VALUE)* tmp = i2v_GENERAL_NAME(const_cast<X509V3_EXT_METHOD*>(method), desc->location, ret);
    char* ntmp = nullptr;
    if (tmp != nullptr) {
      ret = tmp;
      // The location's pair was appended last, so the final entry is the one to rename.
      CONF_VALUE* vtmp = sk_CONF_VALUE_value(ret, sk_CONF_VALUE_num(ret) - 1);
      char objtmp[80];
      i2t_ASN1_OBJECT(objtmp, sizeof objtmp, desc->method);
      // Room for both names, the three characters of " - " and the terminating NUL. For "OCSP" and
      // "URI" this is 4 + 3 + 3 + 1 = 11 bytes, which holds "OCSP - URI" exactly.
      const std::size_t nlen = std::strlen(objtmp) + 3 + std::strlen(vtmp->name) + 1;
      ntmp = static_cast<char*>(CRYPTO_malloc(nlen, source_path, __LINE__));
      if (ntmp != nullptr) {
        std::snprintf(ntmp, nlen, "%s - %s", objtmp, vtmp->name);
        // The old name is freed only after it has been copied into the new one. The pair then owns
        // ntmp, so it must come from the same allocator.
        CRYPTO_free(vtmp->name, source_path, __LINE__);
        vtmp->name = ntmp;
      }
    }
    // Still null if either the location could not be converted or the new name could not be
    // allocated, so both failures share this exit.
    if (ntmp == nullptr) {
      err_raise(ERR_LIB_X509V3, X509V3_F_I2V_AUTHORITY_INFO_ACCESS, ERR_R_MALLOC_FAILURE, source_path);
      // A list begun here would otherwise leak; one passed in stays with the caller, including
      // pairs already appended to it.
      if (orig == nullptr) x509v3_conf_list_free(ret);
      return nullptr;
    }
  }
  // With no descriptions and no list passed in, an empty list is returned, because null would mean
  // failure.
  if (ret == nullptr) return sk_CONF_VALUE_new_null();
  return ret;
}

void raise_v2i(int reason) {
  err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_INFO_ACCESS, reason, source_path);
}

// One description from "<method>;<kind>" and the pair's value.
bool fill_description(ACCESS_DESCRIPTION* acc, const X509V3_EXT_METHOD* method, X509V3_CTX* ctx,
                      const CONF_VALUE* cnf) {
  // The first semicolon splits the name: "OCSP;URI" gives the method "OCSP" and the kind "URI",
  // which is then read together with the pair's value as a general name.
  const char* ptmp = std::strchr(cnf->name, ';');
  if (ptmp == nullptr) {
    raise_v2i(X509V3_R_INVALID_SYNTAX);
    return false;
  }
  // A temporary pair that borrows its strings: the name points into cnf->name just past the
  // semicolon. It owns nothing and must not be freed.
  CONF_VALUE ctmp{};
  ctmp.name = const_cast<char*>(ptmp + 1);
  ctmp.value = cnf->value;
  if (v2i_GENERAL_NAME_ex(acc->location, method, ctx, &ctmp, 0) == nullptr) return false;
  // The method part is not NUL-terminated inside cnf->name, so it is copied out before the object
  // lookup.
  char* objtmp = CRYPTO_strndup(cnf->name, static_cast<std::size_t>(ptmp - cnf->name), source_path, __LINE__);
  if (objtmp == nullptr) {
    raise_v2i(ERR_R_MALLOC_FAILURE);
    return false;
  }
  // The 0 lets the lookup accept registered names as well as dotted numbers.
  acc->method = OBJ_txt2obj(objtmp, 0);
  if (acc->method == nullptr) {
    raise_v2i(X509V3_R_BAD_OBJECT);
    ERR_add_error_data(2, "value=", objtmp);
  }
  // Freed on success and failure alike, and only after the error data above has used the text.
  CRYPTO_free(objtmp, source_path, __LINE__);
  return acc->method != nullptr;
}

void* v2i_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  const int num = sk_CONF_VALUE_num(nval);
  // Reserving num slots up front is what lets the push in the loop go without a result check.
  // Pushing more than one entry per pair would break that.
  AUTHORITY_INFO_ACCESS* ainfo = sk_ACCESS_DESCRIPTION_new_reserve(nullptr, num);
  if (ainfo == nullptr) {
    raise_v2i(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    ACCESS_DESCRIPTION* acc = ACCESS_DESCRIPTION_new();
    if (acc == nullptr) {
      raise_v2i(ERR_R_MALLOC_FAILURE);
      sk_ACCESS_DESCRIPTION_pop_free(ainfo, ACCESS_DESCRIPTION_free);
      return nullptr;
    }
    // The list has room reserved for every pair.
    sk_ACCESS_DESCRIPTION_push(ainfo, acc);
    // The description already belongs to the list, so on failure freeing the list also releases
    // this half-filled entry, and no separate free is needed.
    if (!fill_description(acc, method, ctx, sk_CONF_VALUE_value(nval, i))) {
      sk_ACCESS_DESCRIPTION_pop_free(ainfo, ACCESS_DESCRIPTION_free);
      return nullptr;
    }
  }
  return ainfo;
}

constexpr X509V3_EXT_METHOD info_access_method(int nid) {
  return {nid,     X509V3_EXT_MULTILINE, AUTHORITY_INFO_ACCESS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, i2v_AUTHORITY_INFO_ACCESS, v2i_AUTHORITY_INFO_ACCESS, nullptr, nullptr, nullptr};
}

}  // namespace

extern "C" const ASN1_ITEM* ACCESS_DESCRIPTION_item(void) { return &access_description_item; }
extern "C" ACCESS_DESCRIPTION* ACCESS_DESCRIPTION_new(void) {
  return asn1::make<ACCESS_DESCRIPTION>(&access_description_item);
}
extern "C" void ACCESS_DESCRIPTION_free(ACCESS_DESCRIPTION* a) { asn1::release(a, &access_description_item); }
extern "C" ACCESS_DESCRIPTION* d2i_ACCESS_DESCRIPTION(ACCESS_DESCRIPTION** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &access_description_item);
}
extern "C" int i2d_ACCESS_DESCRIPTION(ACCESS_DESCRIPTION* a, unsigned char** out) {
  return asn1::i2d(a, out, &access_description_item);
}

extern "C" const ASN1_ITEM* AUTHORITY_INFO_ACCESS_item(void) { return &info_access_item; }
extern "C" AUTHORITY_INFO_ACCESS* AUTHORITY_INFO_ACCESS_new(void) {
  return asn1::make<AUTHORITY_INFO_ACCESS>(&info_access_item);
}
extern "C" void AUTHORITY_INFO_ACCESS_free(AUTHORITY_INFO_ACCESS* a) { asn1::release(a, &info_access_item); }
extern "C" AUTHORITY_INFO_ACCESS* d2i_AUTHORITY_INFO_ACCESS(AUTHORITY_INFO_ACCESS** a, const unsigned char** in,
                                                            long len) {
  return asn1::d2i(a, in, len, &info_access_item);
}
extern "C" int i2d_AUTHORITY_INFO_ACCESS(AUTHORITY_INFO_ACCESS* a, unsigned char** out) {
  return asn1::i2d(a, out, &info_access_item);
}

extern "C" int i2a_ACCESS_DESCRIPTION(BIO* bp, const ACCESS_DESCRIPTION* a) {
  i2a_ASN1_OBJECT(bp, a->method);
  return 2;
}

extern "C" const X509V3_EXT_METHOD v3_info = info_access_method(NID_Authority_Information_Access);
extern "C" const X509V3_EXT_METHOD v3_sinfo = info_access_method(NID_Subject_Information_Access);
