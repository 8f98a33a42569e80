// Recipient infos of enveloped and signed-and-enveloped data. The key's
// encoding method of the recipient's certificate completes them.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

// Creates recipient infos from certificates and attaches them to enveloped or signed-and-enveloped
// messages. PKCS7_add_recipient allocates the record, PKCS7_RECIP_INFO_set fills in issuer, serial
// and certificate and lets the key type do its part, and PKCS7_add_recipient_info puts it on the
// message's stack, which then owns it.
constexpr const char source_path[] = "crypto/pkcs7/pk7_recip";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

STACK_OF(PKCS7_RECIP_INFO)* recipients_of(PKCS7* p7) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_envelopedData:
      return p7->d.enveloped != nullptr ? p7->d.enveloped->recipientinfo : nullptr;
    case NID_pkcs7_signedAndEnvelopedData:
      return p7->d.signed_and_enveloped != nullptr ? p7->d.signed_and_enveloped->recipientinfo : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" int PKCS7_add_recipient_info(PKCS7* p7, PKCS7_RECIP_INFO* ri) {
  STACK_OF(PKCS7_RECIP_INFO)* sk = recipients_of(p7);
  if (sk == nullptr) {
    raise(PKCS7_F_PKCS7_ADD_RECIPIENT_INFO, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  return sk_PKCS7_RECIP_INFO_push(sk, ri) > 0;
}

extern "C" int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO* p7i, X509* x509) {
  if (!ASN1_INTEGER_set(p7i->version, 0) ||
      !X509_NAME_set(&p7i->issuer_and_serial->issuer, X509_get_issuer_name(x509))) {
    return 0;
  }
  // The copy is made before the old serial is freed, so a failed copy leaves the record with a
  // valid one.
  ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_get_serialNumber(x509));
  if (serial == nullptr) return 0;
  ASN1_INTEGER_free(p7i->issuer_and_serial->serial);
  p7i->issuer_and_serial->serial = serial;
  EVP_PKEY* pkey = X509_get0_pubkey(x509);
  if (pkey == nullptr || pkey->ameth == nullptr || pkey->ameth->pkey_ctrl == nullptr) {
    raise(PKCS7_F_PKCS7_RECIP_INFO_SET, PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
    return 0;
  }
  const int ret = frame::invoke_callback(pkey->ameth->pkey_ctrl, pkey, ASN1_PKEY_CTRL_PKCS7_ENCRYPT, 0L,
                                         static_cast<void*>(p7i));
  // -2 means that the key type does not know the operation; other results up to 0 mean that it
  // tried and failed.
  if (ret == -2) {
    raise(PKCS7_F_PKCS7_RECIP_INFO_SET, PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
    return 0;
  }
  if (ret <= 0) {
    raise(PKCS7_F_PKCS7_RECIP_INFO_SET, PKCS7_R_ENCRYPTION_CTRL_FAILURE);
    return 0;
  }
  // Taking the new reference first keeps the certificate alive when the same one is set again.
  X509_up_ref(x509);
  X509_free(p7i->cert);
  p7i->cert = x509;
  return 1;
}

extern "C" PKCS7_RECIP_INFO* PKCS7_add_recipient(PKCS7* p7, X509* x509) {
  PKCS7_RECIP_INFO* ri = PKCS7_RECIP_INFO_new();
  // The push comes last, so a record freed here is never on the stack. The pointer returned on
  // success stays owned by the message.
  if (ri == nullptr || !PKCS7_RECIP_INFO_set(ri, x509) || !PKCS7_add_recipient_info(p7, ri)) {
    PKCS7_RECIP_INFO_free(ri);
    return nullptr;
  }
  return ri;
}
