// Trust settings of a certificate (the auxiliary record) and the
// certificate-plus-trust encoding.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Keeps local trust settings beside a certificate: trusted and rejected purposes, an alias and a
// key id. They live in a separate record hanging off the certificate, created the first time
// something is set. The certificate's own DER does not contain them. The AUX functions read and
// write the two encodings back to back, and the settings may be missing when reading.
constexpr const char source_path[] = "crypto/x509/x_x509a";

// All fields are optional. Trust and reject are both sequences of object identifiers, and the
// implicit tag 0 on reject tells them apart when trust is absent.
constexpr ASN1_TEMPLATE aux_fields[] = {
    asn1::field(offsetof(X509_CERT_AUX, trust), "trust", ASN1_OBJECT_item).sequence_of().optional(),
    asn1::field(offsetof(X509_CERT_AUX, reject), "reject", ASN1_OBJECT_item).implicit_tag(0).sequence_of().optional(),
    asn1::field(offsetof(X509_CERT_AUX, alias), "alias", ASN1_UTF8STRING_item).optional(),
    asn1::field(offsetof(X509_CERT_AUX, keyid), "keyid", ASN1_OCTET_STRING_item).optional(),
    asn1::field(offsetof(X509_CERT_AUX, other), "other", X509_ALGOR_item).implicit_tag(1).sequence_of().optional(),
};
constexpr ASN1_ITEM aux_item = asn1::sequence<X509_CERT_AUX>("X509_CERT_AUX", aux_fields);

// Creates the record on first use; null means no certificate or no memory. Functions that just
// read or remove test x->aux themselves, so that they do not create one.
X509_CERT_AUX* aux_get(X509* x) {
  if (x == nullptr) return nullptr;
  if (x->aux == nullptr) x->aux = X509_CERT_AUX_new();
  return x->aux;
}

// Sets or, for null bytes, removes one string of the trust settings.
int set1_string(X509* x, ASN1_STRING* X509_CERT_AUX::*field, int type, const unsigned char* bytes, int len) {
  if (bytes == nullptr) {
    // Nothing to remove counts as success, even without a certificate.
    if (x == nullptr || x->aux == nullptr) return 1;
    ASN1_STRING_free(x->aux->*field);
    x->aux->*field = nullptr;
    return 1;
  }
  X509_CERT_AUX* aux = aux_get(x);
  if (aux == nullptr) return 0;
  // An existing string is reused, so type matters just for the first setting.
  if (aux->*field == nullptr && (aux->*field = ASN1_STRING_type_new(type)) == nullptr) return 0;
  return ASN1_STRING_set(aux->*field, bytes, len);
}

// The bytes still belong to the certificate. On null, *len is not written.
unsigned char* get0_string(X509* x, ASN1_STRING* X509_CERT_AUX::*field, int* len) {
  if (x->aux == nullptr || x->aux->*field == nullptr) return nullptr;
  if (len != nullptr) *len = (x->aux->*field)->length;
  return (x->aux->*field)->data;
}

void free_object(ASN1_OBJECT* o) { ASN1_OBJECT_free(o); }

// The trust part of i2d_X509_AUX: certificate then settings, the cursor
// put back when the settings fail.
int write_both(X509* a, unsigned char** pp) {
  unsigned char* start = pp != nullptr ? *pp : nullptr;
  const int length = i2d_X509(a, pp);
  if (length <= 0 || a == nullptr) return length;
  const int tmplen = i2d_X509_CERT_AUX(a->aux, pp);
  if (tmplen < 0) {
    // The certificate has already moved the cursor, so it goes back to where the caller had it.
    if (pp != nullptr) *pp = start;
    return tmplen;
  }
  return length + tmplen;
}

}  // namespace

extern "C" const ASN1_ITEM* X509_CERT_AUX_item(void) { return &aux_item; }
extern "C" X509_CERT_AUX* X509_CERT_AUX_new(void) { return asn1::make<X509_CERT_AUX>(&aux_item); }
extern "C" void X509_CERT_AUX_free(X509_CERT_AUX* a) { asn1::release(a, &aux_item); }
extern "C" X509_CERT_AUX* d2i_X509_CERT_AUX(X509_CERT_AUX** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &aux_item);
}
extern "C" int i2d_X509_CERT_AUX(X509_CERT_AUX* a, unsigned char** out) { return asn1::i2d(a, out, &aux_item); }

// The mere presence of the settings record counts: a certificate with nothing but an alias gives 1
// too, and so does one whose lists have been cleared.
extern "C" int X509_trusted(const X509* x) { return x->aux != nullptr ? 1 : 0; }

extern "C" int X509_alias_set1(X509* x, const unsigned char* name, int len) {
  return set1_string(x, &X509_CERT_AUX::alias, V_ASN1_UTF8STRING, name, len);
}

extern "C" int X509_keyid_set1(X509* x, const unsigned char* id, int len) {
  return set1_string(x, &X509_CERT_AUX::keyid, V_ASN1_OCTET_STRING, id, len);
}

extern "C" unsigned char* X509_alias_get0(X509* x, int* len) { return get0_string(x, &X509_CERT_AUX::alias, len); }
extern "C" unsigned char* X509_keyid_get0(X509* x, int* len) { return get0_string(x, &X509_CERT_AUX::keyid, len); }

// A null obj is allowed and adds no purpose, but makes sure that a trust list exists, possibly an
// empty one.
extern "C" int X509_add1_trust_object(X509* x, const ASN1_OBJECT* obj) {
  ASN1_OBJECT* objtmp = nullptr;
  if (obj != nullptr && (objtmp = OBJ_dup(obj)) == nullptr) return 0;
  X509_CERT_AUX* aux = aux_get(x);
  if (aux != nullptr && (aux->trust != nullptr || (aux->trust = sk_ASN1_OBJECT_new_null()) != nullptr)) {
    if (objtmp == nullptr || sk_ASN1_OBJECT_push(aux->trust, objtmp)) return 1;
  }
  // Reached when the list did not take the copy, which therefore still belongs to this function.
  ASN1_OBJECT_free(objtmp);
  return 0;
}

extern "C" int X509_add1_reject_object(X509* x, const ASN1_OBJECT* obj) {
  ASN1_OBJECT* objtmp = OBJ_dup(obj);
  if (objtmp == nullptr) return 0;
  X509_CERT_AUX* aux = aux_get(x);
  if (aux != nullptr && (aux->reject != nullptr || (aux->reject = sk_ASN1_OBJECT_new_null()) != nullptr) &&
      sk_ASN1_OBJECT_push(aux->reject, objtmp))
    return 1;
  ASN1_OBJECT_free(objtmp);
  return 0;
}

// Leaves the list null, not empty, and keeps the rest of the record, including alias and key id.
extern "C" void X509_trust_clear(X509* x) {
  if (x->aux == nullptr) return;
  sk_ASN1_OBJECT_pop_free(x->aux->trust, free_object);
  x->aux->trust = nullptr;
}

extern "C" void X509_reject_clear(X509* x) {
  if (x->aux == nullptr) return;
  sk_ASN1_OBJECT_pop_free(x->aux->reject, free_object);
  x->aux->reject = nullptr;
}

extern "C" STACK_OF(ASN1_OBJECT)* X509_get0_trust_objects(X509* x) {
  return x->aux != nullptr ? x->aux->trust : nullptr;
}

extern "C" STACK_OF(ASN1_OBJECT)* X509_get0_reject_objects(X509* x) {
  return x->aux != nullptr ? x->aux->reject : nullptr;
}

extern "C" X509* d2i_X509_AUX(X509** a, const unsigned char** pp, long length) {
  const unsigned char* q = *pp;
  // Noted before decoding, since d2i_X509 stores the new certificate in *a. Later it decides
  // whether a failure may free the certificate or must leave it with the caller who supplied it.
  const bool freeret = a == nullptr || *a == nullptr;
  X509* ret = d2i_X509(a, &q, length);
  if (ret == nullptr) return nullptr;
  // What remains belongs to the settings: of 1000 bytes with a certificate of 900, 100 are left.
  // With 0 left, the certificate is returned without settings.
  length -= q - *pp;
  if (length > 0 && d2i_X509_CERT_AUX(&ret->aux, &q, length) == nullptr) {
    if (freeret) {
      X509_free(ret);
      if (a != nullptr) *a = nullptr;
    }
    // *pp has not moved, because just the local cursor q did.
    return nullptr;
  }
  *pp = q;
  return ret;
}

extern "C" int i2d_X509_AUX(X509* a, unsigned char** pp) {
  // Without pp this measures, and with a buffer in *pp it writes there. Only a null *pp goes on to
  // allocate one, which the caller must then free.
  if (pp == nullptr || *pp != nullptr) return write_both(a, pp);
  int length = i2d_X509(a, nullptr);
  if (length <= 0) return length;
  if (a != nullptr) {
    const int auxlen = i2d_X509_CERT_AUX(a->aux, nullptr);
    if (auxlen < 0) return auxlen;
    // The buffer has to hold both parts: a certificate of 900 bytes and settings of 60 need 960.
    length += auxlen;
  }
  if (length <= 0) return length;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(length), source_path, __LINE__));
  if (buf == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_I2D_X509_AUX, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  // Writing moves cursor, while buf keeps the start that is returned or freed.
  unsigned char* cursor = buf;
  const int ret = write_both(a, &cursor);
  if (ret <= 0) {
    CRYPTO_free(buf, source_path, __LINE__);
    *pp = nullptr;
    return ret;
  }
  *pp = buf;
  return ret;
}
