// Text dumps of OCSP requests and responses.
#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// The responder name in the one-line form.
constexpr unsigned long oneline_name_flags = XN_FLAG_ONELINE;

// Write failures here are left to the caller's later writes to show.
void print_certid(BIO* bp, const OCSP_CERTID* a, int indent) {
  // The margin is an empty string padded to indent columns by %*s. Later labels begin with the
  // line feed that ends the value before them.
  BIO_printf(bp, "%*sCertificate ID:\n", indent, "");
  // Fields stand two columns deeper than the heading: an indent of 4 gives 6, and 8 gives 10.
  indent += 2;
  BIO_printf(bp, "%*sHash Algorithm: ", indent, "");
  i2a_ASN1_OBJECT(bp, a->hashAlgorithm.algorithm);
  BIO_printf(bp, "\n%*sIssuer Name Hash: ", indent, "");
  i2a_ASN1_STRING(bp, &a->issuerNameHash, 0);
  BIO_printf(bp, "\n%*sIssuer Key Hash: ", indent, "");
  i2a_ASN1_STRING(bp, &a->issuerKeyHash, 0);
  BIO_printf(bp, "\n%*sSerial Number: ", indent, "");
  i2a_ASN1_INTEGER(bp, &a->serialNumber);
  BIO_printf(bp, "\n");
}

// The encoded number is one less than the version it stands for, so format receives the number
// plus one and then the number itself, and must hold two long conversions in that order. An absent
// field means the default 0 and prints as "1 (0x0)".
bool print_version(BIO* bp, const char* format, const ASN1_INTEGER* version) {
  const long l = version != nullptr ? ASN1_INTEGER_get(version) : 0;
  return BIO_printf(bp, format, l + 1, l) > 0;
}

// The certificates a message carries, each as text and then as PEM (what
// either returns is not looked at).
void print_certs(BIO* bp, const STACK_OF(X509)* certs) {
  // A message without certificates has a null stack, whose count is not positive, so the loop does
  // not run.
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509_print(bp, sk_X509_value(certs, i));
    PEM_write_bio_X509(bp, sk_X509_value(certs, i));
  }
}

// Prints the answer for one certificate. The first checked write that fails returns false at once,
// leaving the text so far in bp, and the failure passes through print_basic to become the 0 of
// OCSP_RESPONSE_print.
bool print_single(BIO* bp, const OCSP_SINGLERESP* single, unsigned long flags) {
  print_certid(bp, single->certId, 4);
  const OCSP_CERTSTATUS* cst = single->certStatus;
  if (BIO_printf(bp, "    Cert Status: %s", OCSP_cert_status_str(cst->type)) <= 0) return false;
  // Only this status has details to show, and because value is a union, revoked must not be read
  // under another type.
  if (cst->type == V_OCSP_CERTSTATUS_REVOKED) {
    const OCSP_REVOKEDINFO* rev = cst->value.revoked;
    if (BIO_printf(bp, "\n    Revocation Time: ") <= 0) return false;
    if (!ASN1_GENERALIZEDTIME_print(bp, rev->revocationTime)) return false;
    // The reason is optional and tested for, whereas the revocation time is printed untested and
    // has to be present.
    if (rev->revocationReason != nullptr) {
      const long l = ASN1_ENUMERATED_get(rev->revocationReason);
      if (BIO_printf(bp, "\n    Revocation Reason: %s (0x%lx)", OCSP_crl_reason_str(l), l) <= 0)
        return false;
    }
  }
  if (BIO_printf(bp, "\n    This Update: ") <= 0) return false;
  if (!ASN1_GENERALIZEDTIME_print(bp, single->thisUpdate)) return false;
  if (single->nextUpdate != nullptr) {
    if (BIO_printf(bp, "\n    Next Update: ") <= 0) return false;
    if (!ASN1_GENERALIZEDTIME_print(bp, single->nextUpdate)) return false;
  }
  if (BIO_write(bp, "\n", 1) <= 0) return false;
  if (!X509V3_extensions_print(bp, "Response Single Extensions", single->singleExtensions, flags,
                               8))
    return false;
  // This line feed sets the entry apart from whatever follows it.
  return BIO_write(bp, "\n", 1) > 0;
}

bool print_basic(BIO* bp, const OCSP_BASICRESP* br, unsigned long flags) {
  const OCSP_RESPDATA* rd = &br->tbsResponseData;
  if (!print_version(bp, "\n    Version: %lu (0x%lx)\n", rd->version)) return false;
  if (BIO_puts(bp, "    Responder Id: ") <= 0) return false;
  const OCSP_RESPID* rid = &rd->responderId;
  // A type that is neither of the two leaves the rest of the line empty and does not fail the
  // dump.
  if (rid->type == V_OCSP_RESPID_NAME) {
    X509_NAME_print_ex(bp, rid->value.byName, 0, oneline_name_flags);
  } else if (rid->type == V_OCSP_RESPID_KEY) {
    i2a_ASN1_STRING(bp, rid->value.byKey, 0);
  }
  if (BIO_printf(bp, "\n    Produced At: ") <= 0) return false;
  if (!ASN1_GENERALIZEDTIME_print(bp, rd->producedAt)) return false;
  if (BIO_printf(bp, "\n    Responses:\n") <= 0) return false;
  for (int i = 0; i < sk_OCSP_SINGLERESP_num(rd->responses); ++i) {
    const OCSP_SINGLERESP* single = sk_OCSP_SINGLERESP_value(rd->responses, i);
    // A null entry is skipped, while an entry that cannot be printed ends the whole dump.
    if (single != nullptr && !print_single(bp, single, flags)) return false;
  }
  if (!X509V3_extensions_print(bp, "Response Extensions", rd->responseExtensions, flags, 4))
    return false;
  // The signature and certificates sit beside the signed data, so they are read from br and not
  // from rd.
  if (X509_signature_print(bp, &br->signatureAlgorithm, br->signature) <= 0) return false;
  print_certs(bp, br->certs);
  return true;
}

}  // namespace

extern "C" int OCSP_REQUEST_print(BIO* bp, OCSP_REQUEST* o, unsigned long flags) {
  const OCSP_REQINFO* inf = &o->tbsRequest;
  if (BIO_puts(bp, "OCSP Request Data:\n") <= 0) return 0;
  if (!print_version(bp, "    Version: %lu (0x%lx)", inf->version)) return 0;
  // The requestor's name is optional, and its label is left out along with it.
  if (inf->requestorName != nullptr) {
    if (BIO_puts(bp, "\n    Requestor Name: ") <= 0) return 0;
    GENERAL_NAME_print(bp, inf->requestorName);
  }
  if (BIO_puts(bp, "\n    Requestor List:\n") <= 0) return 0;
  for (int i = 0; i < sk_OCSP_ONEREQ_num(inf->requestList); ++i) {
    const OCSP_ONEREQ* one = sk_OCSP_ONEREQ_value(inf->requestList, i);
    print_certid(bp, one->reqCert, 8);
    if (!X509V3_extensions_print(bp, "Request Single Extensions", one->singleRequestExtensions,
                                 flags, 8))
      return 0;
  }
  if (!X509V3_extensions_print(bp, "Request Extensions", inf->requestExtensions, flags, 4))
    return 0;
  const OCSP_SIGNATURE* sig = o->optionalSignature;
  // Signing a request is optional; certificates belong to the signature, so without one neither is
  // printed.
  if (sig != nullptr) {
    if (X509_signature_print(bp, &sig->signatureAlgorithm, sig->signature) <= 0) return 0;
    print_certs(bp, sig->certs);
  }
  return 1;
}

extern "C" int OCSP_RESPONSE_print(BIO* bp, OCSP_RESPONSE* o, unsigned long flags) {
  const long status = ASN1_ENUMERATED_get(o->responseStatus);
  if (BIO_puts(bp, "OCSP Response Data:\n") <= 0) return 0;
  if (BIO_printf(bp, "    OCSP Response Status: %s (0x%lx)\n", OCSP_response_status_str(status),
                 status) <= 0)
    return 0;
  const OCSP_RESPBYTES* rb = o->responseBytes;
  // An error status comes without response bytes, so having printed the status alone counts as
  // success.
  if (rb == nullptr) return 1;
  if (BIO_puts(bp, "    Response Type: ") <= 0) return 0;
  if (i2a_ASN1_OBJECT(bp, rb->responseType) <= 0) return 0;
  // Only the basic type is decoded further; another type is named, marked unknown and still
  // reported as success.
  if (OBJ_obj2nid(rb->responseType) != NID_Basic_OCSP_Response) {
    BIO_puts(bp, " (unknown response type)\n");
    return 1;
  }
  // The decoded response belongs to this function, so the outcome of printing is held in ok until
  // the response has been freed on either path.
  OCSP_BASICRESP* br = OCSP_response_get1_basic(o);
  if (br == nullptr) return 0;
  const bool ok = print_basic(bp, br, flags);
  OCSP_BASICRESP_free(br);
  return ok ? 1 : 0;
}
