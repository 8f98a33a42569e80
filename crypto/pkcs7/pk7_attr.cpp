// The attributes of signer infos: adding (an attribute of the same type is
// replaced where it stands), finding, copying in, and the typed attributes
// that signing adds.
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

// Keeps the authenticated and unauthenticated attribute lists of a signer info, with one set of
// helpers working on either list. The typed functions build a value and hand it to add_attribute,
// which takes ownership only when it succeeds, so each of them frees what it made itself when the
// call fails. Lookups lend a pointer into the list, which a later replacement of that attribute
// makes invalid.
constexpr const char source_path[] = "crypto/pkcs7/pk7_attr";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

// The value is taken over only on success: every allocation comes before
// the attribute holding it enters the list.
int add_attribute(STACK_OF(X509_ATTRIBUTE)** sk, int nid, int atrtype, void* value) {
  // Set only when the signer had no list yet. *sk is not assigned until the end, so a failure
  // leaves it null rather than pointing at an empty list.
  STACK_OF(X509_ATTRIBUTE)* created = nullptr;
  if (*sk == nullptr && (created = sk_X509_ATTRIBUTE_new_null()) == nullptr) return 0;
  STACK_OF(X509_ATTRIBUTE)* list = created != nullptr ? created : *sk;
  const int count = sk_X509_ATTRIBUTE_num(list);
  // With contentType and signingTime in the list, adding signingTime gives position 1 and replaces
  // it; adding messageDigest leaves position at 2, the count, which means append.
  int position = count;
  for (int i = 0; i < count; ++i) {
    if (OBJ_obj2nid(X509_ATTRIBUTE_get0_object(sk_X509_ATTRIBUTE_value(list, i))) == nid) {
      position = i;
      break;
    }
  }
  // The slot is reserved with a null entry before the attribute exists. Creating the attribute
  // takes over value, so a push that failed afterwards could not give value back to the caller.
  if (position == count && !sk_X509_ATTRIBUTE_push(list, nullptr)) {
    sk_X509_ATTRIBUTE_free(created);
    return 0;
  }
  X509_ATTRIBUTE* attr = X509_ATTRIBUTE_create(nid, atrtype, value);
  if (attr == nullptr) {
    // Only a newly reserved slot is removed; on a replacement the old attribute is still in place.
    if (position == count) sk_X509_ATTRIBUTE_pop(list);
    sk_X509_ATTRIBUTE_free(created);
    return 0;
  }
  // For an appended entry this is the null placeholder, and freeing null does nothing.
  X509_ATTRIBUTE* old = sk_X509_ATTRIBUTE_value(list, position);
  sk_X509_ATTRIBUTE_set(list, position, attr);
  X509_ATTRIBUTE_free(old);
  if (created != nullptr) *sk = created;
  return 1;
}

ASN1_TYPE* get_attribute(const STACK_OF(X509_ATTRIBUTE)* sk, int nid) {
  // A missing attribute needs no test: the search gives -1, the entry at -1 is null, and the type
  // of a null attribute is null. Only the first value, index 0, is looked at.
  return X509_ATTRIBUTE_get0_type(X509at_get_attr(sk, X509at_get_attr_by_NID(sk, nid, -1)), 0);
}

X509_ATTRIBUTE* copy_attribute(const X509_ATTRIBUTE* a) { return X509_ATTRIBUTE_dup(const_cast<X509_ATTRIBUTE*>(a)); }

// A deep copy replaces the list; when it cannot be made the list stays.
int set_attributes(STACK_OF(X509_ATTRIBUTE)** target, STACK_OF(X509_ATTRIBUTE)* sk) {
  STACK_OF(X509_ATTRIBUTE)* copy = sk_X509_ATTRIBUTE_deep_copy(sk, copy_attribute, X509_ATTRIBUTE_free);
  if (copy == nullptr) return 0;
  // The old list goes only after the copy is complete, so sk may even be the list being replaced.
  sk_X509_ATTRIBUTE_pop_free(*target, X509_ATTRIBUTE_free);
  *target = copy;
  return 1;
}

}  // namespace

// Authenticated attributes are the ones the signature covers, so they have to be in place before
// signing.
extern "C" int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO* p7si, int nid, int type, void* data) {
  return add_attribute(&p7si->auth_attr, nid, type, data);
}

extern "C" int PKCS7_add_attribute(PKCS7_SIGNER_INFO* p7si, int nid, int atrtype, void* value) {
  return add_attribute(&p7si->unauth_attr, nid, atrtype, value);
}

extern "C" ASN1_TYPE* PKCS7_get_signed_attribute(PKCS7_SIGNER_INFO* si, int nid) {
  return get_attribute(si->auth_attr, nid);
}

extern "C" ASN1_TYPE* PKCS7_get_attribute(PKCS7_SIGNER_INFO* si, int nid) {
  return get_attribute(si->unauth_attr, nid);
}

extern "C" ASN1_OCTET_STRING* PKCS7_digest_from_attributes(STACK_OF(X509_ATTRIBUTE)* sk) {
  ASN1_TYPE* astype = get_attribute(sk, NID_messageDigest);
  if (astype == nullptr) return nullptr;
  // Any string type is taken as the digest; the other types hold no string.
  switch (astype->type) {
    case V_ASN1_BOOLEAN:
    case V_ASN1_NULL:
    case V_ASN1_OBJECT:
      return nullptr;
    default:
      return astype->value.octet_string;
  }
}

extern "C" int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO* p7si, STACK_OF(X509_ATTRIBUTE)* sk) {
  return set_attributes(&p7si->auth_attr, sk);
}

extern "C" int PKCS7_set_attributes(PKCS7_SIGNER_INFO* p7si, STACK_OF(X509_ATTRIBUTE)* sk) {
  return set_attributes(&p7si->unauth_attr, sk);
}

extern "C" int PKCS7_add_attrib_content_type(PKCS7_SIGNER_INFO* si, ASN1_OBJECT* coid) {
  // Unlike the general add, an existing content type is not replaced, and the call reports
  // failure. Ownership of coid passes to the attribute only when 1 is returned.
  if (PKCS7_get_signed_attribute(si, NID_contentType) != nullptr) return 0;
  if (coid == nullptr) coid = OBJ_nid2obj(NID_pkcs7_data);
  return PKCS7_add_signed_attribute(si, NID_contentType, V_ASN1_OBJECT, coid);
}

extern "C" int PKCS7_add0_attrib_signing_time(PKCS7_SIGNER_INFO* si, ASN1_TIME* t) {
  // made remembers a time created here, so the failure path frees that one and leaves a time
  // passed in by the caller alone.
  ASN1_TIME* made = nullptr;
  if (t == nullptr) {
    made = X509_gmtime_adj(nullptr, 0);
    if (made == nullptr) {
      raise(PKCS7_F_PKCS7_ADD0_ATTRIB_SIGNING_TIME, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    t = made;
  }
  if (!PKCS7_add_signed_attribute(si, NID_signingTime, V_ASN1_UTCTIME, t)) {
    ASN1_TIME_free(made);
    return 0;
  }
  return 1;
}

extern "C" int PKCS7_add1_attrib_digest(PKCS7_SIGNER_INFO* si, const unsigned char* md, int mdlen) {
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  if (os == nullptr) return 0;
  // The digest bytes are copied into the string, so md stays the caller's; os itself belongs to
  // the attribute after success.
  if (!ASN1_STRING_set(os, md, mdlen) ||
      !PKCS7_add_signed_attribute(si, NID_messageDigest, V_ASN1_OCTET_STRING, os)) {
    ASN1_OCTET_STRING_free(os);
    return 0;
  }
  return 1;
}

extern "C" int PKCS7_add_attrib_smimecap(PKCS7_SIGNER_INFO* si, STACK_OF(X509_ALGOR)* cap) {
  ASN1_STRING* seq = ASN1_STRING_new();
  unsigned char* der = nullptr;
  const int len = seq != nullptr ? ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(cap), &der, X509_ALGORS_item()) : 0;
  if (len <= 0) {
    raise(PKCS7_F_PKCS7_ADD_ATTRIB_SMIMECAP, ERR_R_MALLOC_FAILURE);
    ASN1_STRING_free(seq);
    return 0;
  }
  // seq takes over the encoded buffer, so from here freeing seq releases both. The list cap is
  // only read and stays with the caller.
  ASN1_STRING_set0(seq, der, len);
  if (!PKCS7_add_signed_attribute(si, NID_SMIME_CAPS, V_ASN1_SEQUENCE, seq)) {
    ASN1_STRING_free(seq);
    return 0;
  }
  return 1;
}

extern "C" STACK_OF(X509_ALGOR)* PKCS7_get_smimecap(PKCS7_SIGNER_INFO* si) {
  ASN1_TYPE* cap = PKCS7_get_signed_attribute(si, NID_SMIME_CAPS);
  if (cap == nullptr || cap->type != V_ASN1_SEQUENCE) return nullptr;
  const unsigned char* p = cap->value.sequence->data;
  // Decodes a new list on every call. The caller owns it, unlike the results of the attribute
  // getters.
  return reinterpret_cast<STACK_OF(X509_ALGOR)*>(
      ASN1_item_d2i(nullptr, &p, cap->value.sequence->length, X509_ALGORS_item()));
}

extern "C" int PKCS7_simple_smimecap(STACK_OF(X509_ALGOR)* sk, int nid, int arg) {
  X509_ALGOR* alg = X509_ALGOR_new();
  ASN1_INTEGER* nbit = nullptr;
  bool ok = alg != nullptr;
  // A positive arg, such as a key size of 128, becomes an INTEGER parameter; with 0 or less the
  // parameter is left out altogether.
  if (ok && arg > 0) {
    nbit = ASN1_INTEGER_new();
    ok = nbit != nullptr && ASN1_INTEGER_set(nbit, arg) && X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_INTEGER, nbit);
  } else if (ok) {
    ok = X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr);
  }
  // alg owns the integer once it is set. Clearing nbit keeps a failed push from freeing it twice,
  // once here and once through alg.
  if (ok) nbit = nullptr;
  if (!ok || !sk_X509_ALGOR_push(sk, alg)) {
    raise(PKCS7_F_PKCS7_SIMPLE_SMIMECAP, ERR_R_MALLOC_FAILURE);
    ASN1_INTEGER_free(nbit);
    X509_ALGOR_free(alg);
    return 0;
  }
  return 1;
}
