// The integer extensions (CRL number, delta CRL indicator, inhibit
// any-policy) and the CRL reason code, named from its table.
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Defines the method records for three integer extensions and the CRL reason code. The small
// static functions adapt the shared integer and enumerated converters to the slot signatures,
// casting the untyped value to its ASN.1 type. Reason codes are first looked up in a name table
// reached through the record's usr_data; a code without an entry falls back to plain number text.
constexpr const char source_path[] = "crypto/x509v3/v3_int";

// The search ends at the null long name, not at the -1, so that last row must stay. There is no
// row for 7, and such a code is printed as a number.
constexpr ENUMERATED_NAMES crl_reasons[] = {
    {0, "Unspecified", "unspecified"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "CACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {8, "Remove From CRL", "removeFromCRL"},
    {9, "Privilege Withdrawn", "privilegeWithdrawn"},
    {10, "AA Compromise", "AACompromise"},
    {-1, nullptr, nullptr},
};

char* i2s_int(const X509V3_EXT_METHOD* method, void* ext) {
  return i2s_ASN1_INTEGER(const_cast<X509V3_EXT_METHOD*>(method), static_cast<ASN1_INTEGER*>(ext));
}

void* s2i_asn1_int(const X509V3_EXT_METHOD* method, X509V3_CTX* /*ctx*/, const char* value) {
  return s2i_ASN1_INTEGER(const_cast<X509V3_EXT_METHOD*>(method), value);
}

char* i2s_enum_table(const X509V3_EXT_METHOD* method, void* ext) {
  return i2s_ASN1_ENUMERATED_TABLE(const_cast<X509V3_EXT_METHOD*>(method), static_cast<ASN1_ENUMERATED*>(ext));
}

}  // namespace

extern "C" char* i2s_ASN1_ENUMERATED_TABLE(X509V3_EXT_METHOD* method, const ASN1_ENUMERATED* e) {
  const long strval = ASN1_ENUMERATED_get(e);
  // Works for any record whose usr_data points to a table of this shape; a record without one must
  // not use this function.
  for (const auto* enam = static_cast<const ENUMERATED_NAMES*>(method->usr_data); enam->lname != nullptr; ++enam) {
    if (strval == enam->bitnum) {
      // A copy is returned so that the caller can free the text in the same way whether it came
      // from the table or from the number conversion.
      char* ret = CRYPTO_strdup(enam->lname, source_path, __LINE__);
      if (ret == nullptr) err_raise(ERR_LIB_X509V3, X509V3_F_I2S_ASN1_ENUMERATED, ERR_R_MALLOC_FAILURE, source_path);
      return ret;
    }
  }
  // For example, 1 gives "Key Compromise", while 7 matches no row and comes out as "7".
  return i2s_ASN1_ENUMERATED(method, e);
}

// Only the output slot is filled, so this record offers no conversion from configuration text.
extern "C" const X509V3_EXT_METHOD v3_crl_num = {
    NID_X509v3_CRL_Number, 0, ASN1_INTEGER_item, nullptr, nullptr, nullptr, nullptr,
    i2s_int, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_delta_crl = {
    NID_X509v3_Delta_CRL_Indicator, 0, ASN1_INTEGER_item, nullptr, nullptr, nullptr, nullptr,
    i2s_int, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_inhibit_anyp = {
    NID_X509v3_Inhibit_Any_Policy, 0, ASN1_INTEGER_item, nullptr, nullptr, nullptr, nullptr,
    i2s_int, s2i_asn1_int, nullptr, nullptr, nullptr, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_crl_reason = {
    NID_X509v3_CRL_Reason_Code, 0, ASN1_ENUMERATED_item, nullptr, nullptr, nullptr, nullptr,
    i2s_enum_table, nullptr, nullptr, nullptr, nullptr, nullptr, const_cast<ENUMERATED_NAMES*>(crl_reasons),
};
