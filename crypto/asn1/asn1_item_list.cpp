// The items that can be found by name: a fixed list of 144 accessors in
// the order of their names.
#include <cstring>

#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"

extern "C" {
// Gives access to ASN.1 item descriptions by position or by type name. Everything rests on one
// constant table of accessor functions: ASN1_ITEM_get calls the accessor at an index, and
// ASN1_ITEM_lookup calls them one after another until a name matches. The declarations here exist
// so that the table can take the addresses of functions defined elsewhere. They cover 104 of the
// 144 entries; the remaining 40, such as ASN1_ANY_item, BIGNUM_item and LONG_item, come from the
// included headers. The C linkage has to agree with the definitions, or the table will not link.
const ASN1_ITEM* NETSCAPE_CERT_SEQUENCE_item(void);
const ASN1_ITEM* NETSCAPE_SPKI_item(void);
const ASN1_ITEM* NETSCAPE_SPKAC_item(void);
const ASN1_ITEM* RSAPrivateKey_item(void);
const ASN1_ITEM* RSAPublicKey_item(void);
const ASN1_ITEM* RSA_OAEP_PARAMS_item(void);
const ASN1_ITEM* RSA_PSS_PARAMS_item(void);
const ASN1_ITEM* ECPARAMETERS_item(void);
const ASN1_ITEM* ECPKPARAMETERS_item(void);
const ASN1_ITEM* X509_ALGORS_item(void);
const ASN1_ITEM* X509_ALGOR_item(void);
const ASN1_ITEM* X509_SIG_item(void);
const ASN1_ITEM* X509_VAL_item(void);
// From here on the declarations run in the same relative order as the table. That order compares
// names byte by byte, with capitals before the underscore and the underscore before small letters,
// so GENERAL_NAMES_item precedes GENERAL_NAME_item and X509_item closes the X509 group. The order
// of declarations has no effect on the look-ups; only the order of the table does.
const ASN1_ITEM* ACCESS_DESCRIPTION_item(void);
const ASN1_ITEM* ASIdOrRange_item(void);
const ASN1_ITEM* ASIdentifierChoice_item(void);
const ASN1_ITEM* ASIdentifiers_item(void);
const ASN1_ITEM* ASRange_item(void);
const ASN1_ITEM* AUTHORITY_INFO_ACCESS_item(void);
const ASN1_ITEM* AUTHORITY_KEYID_item(void);
const ASN1_ITEM* BASIC_CONSTRAINTS_item(void);
const ASN1_ITEM* CERTIFICATEPOLICIES_item(void);
const ASN1_ITEM* CMS_ContentInfo_item(void);
const ASN1_ITEM* CMS_ReceiptRequest_item(void);
const ASN1_ITEM* CRL_DIST_POINTS_item(void);
const ASN1_ITEM* DHparams_item(void);
const ASN1_ITEM* DIST_POINT_NAME_item(void);
const ASN1_ITEM* DIST_POINT_item(void);
const ASN1_ITEM* EDIPARTYNAME_item(void);
const ASN1_ITEM* EXTENDED_KEY_USAGE_item(void);
const ASN1_ITEM* GENERAL_NAMES_item(void);
const ASN1_ITEM* GENERAL_NAME_item(void);
const ASN1_ITEM* GENERAL_SUBTREE_item(void);
const ASN1_ITEM* IPAddressChoice_item(void);
const ASN1_ITEM* IPAddressFamily_item(void);
const ASN1_ITEM* IPAddressOrRange_item(void);
const ASN1_ITEM* IPAddressRange_item(void);
const ASN1_ITEM* ISSUING_DIST_POINT_item(void);
const ASN1_ITEM* NAME_CONSTRAINTS_item(void);
const ASN1_ITEM* NOTICEREF_item(void);
const ASN1_ITEM* OCSP_BASICRESP_item(void);
const ASN1_ITEM* OCSP_CERTID_item(void);
const ASN1_ITEM* OCSP_CERTSTATUS_item(void);
const ASN1_ITEM* OCSP_CRLID_item(void);
const ASN1_ITEM* OCSP_ONEREQ_item(void);
const ASN1_ITEM* OCSP_REQINFO_item(void);
const ASN1_ITEM* OCSP_REQUEST_item(void);
const ASN1_ITEM* OCSP_RESPBYTES_item(void);
const ASN1_ITEM* OCSP_RESPDATA_item(void);
const ASN1_ITEM* OCSP_RESPID_item(void);
const ASN1_ITEM* OCSP_RESPONSE_item(void);
const ASN1_ITEM* OCSP_REVOKEDINFO_item(void);
const ASN1_ITEM* OCSP_SERVICELOC_item(void);
const ASN1_ITEM* OCSP_SIGNATURE_item(void);
const ASN1_ITEM* OCSP_SINGLERESP_item(void);
const ASN1_ITEM* OTHERNAME_item(void);
const ASN1_ITEM* PBE2PARAM_item(void);
const ASN1_ITEM* PBEPARAM_item(void);
const ASN1_ITEM* PBKDF2PARAM_item(void);
const ASN1_ITEM* PKCS12_AUTHSAFES_item(void);
const ASN1_ITEM* PKCS12_BAGS_item(void);
const ASN1_ITEM* PKCS12_MAC_DATA_item(void);
const ASN1_ITEM* PKCS12_SAFEBAGS_item(void);
const ASN1_ITEM* PKCS12_SAFEBAG_item(void);
const ASN1_ITEM* PKCS12_item(void);
const ASN1_ITEM* PKCS7_ATTR_SIGN_item(void);
const ASN1_ITEM* PKCS7_ATTR_VERIFY_item(void);
const ASN1_ITEM* PKCS7_DIGEST_item(void);
const ASN1_ITEM* PKCS7_ENCRYPT_item(void);
const ASN1_ITEM* PKCS7_ENC_CONTENT_item(void);
const ASN1_ITEM* PKCS7_ENVELOPE_item(void);
const ASN1_ITEM* PKCS7_ISSUER_AND_SERIAL_item(void);
const ASN1_ITEM* PKCS7_RECIP_INFO_item(void);
const ASN1_ITEM* PKCS7_SIGNED_item(void);
const ASN1_ITEM* PKCS7_SIGNER_INFO_item(void);
const ASN1_ITEM* PKCS7_SIGN_ENVELOPE_item(void);
const ASN1_ITEM* PKCS7_item(void);
const ASN1_ITEM* PKCS8_PRIV_KEY_INFO_item(void);
const ASN1_ITEM* PKEY_USAGE_PERIOD_item(void);
const ASN1_ITEM* POLICYINFO_item(void);
const ASN1_ITEM* POLICYQUALINFO_item(void);
const ASN1_ITEM* POLICY_CONSTRAINTS_item(void);
const ASN1_ITEM* POLICY_MAPPINGS_item(void);
const ASN1_ITEM* POLICY_MAPPING_item(void);
const ASN1_ITEM* PROXY_CERT_INFO_EXTENSION_item(void);
const ASN1_ITEM* PROXY_POLICY_item(void);
const ASN1_ITEM* SCRYPT_PARAMS_item(void);
const ASN1_ITEM* SXNETID_item(void);
const ASN1_ITEM* SXNET_item(void);
const ASN1_ITEM* USERNOTICE_item(void);
const ASN1_ITEM* X509_ATTRIBUTE_item(void);
const ASN1_ITEM* X509_CERT_AUX_item(void);
const ASN1_ITEM* X509_CINF_item(void);
const ASN1_ITEM* X509_CRL_INFO_item(void);
const ASN1_ITEM* X509_CRL_item(void);
const ASN1_ITEM* X509_EXTENSIONS_item(void);
const ASN1_ITEM* X509_EXTENSION_item(void);
const ASN1_ITEM* X509_NAME_ENTRY_item(void);
const ASN1_ITEM* X509_NAME_item(void);
const ASN1_ITEM* X509_PUBKEY_item(void);
const ASN1_ITEM* X509_REQ_INFO_item(void);
const ASN1_ITEM* X509_REQ_item(void);
const ASN1_ITEM* X509_REVOKED_item(void);
const ASN1_ITEM* X509_item(void);
}

namespace {

// Holds functions, not items: their addresses are constants, so the table needs no set-up at run
// time, and an item is fetched only when its accessor is called. The position of an entry is the
// index ASN1_ITEM_get takes, so inserting or moving one renumbers those behind it. Index 0 is
// ACCESS_DESCRIPTION_item. The eight entries from INT32_item to ZUINT64_item, at 136 to 143, stand
// after the alphabetical run, so a binary search over the whole table would not work.
ASN1_ITEM_EXP* const item_list[] = {
    ACCESS_DESCRIPTION_item,
    ASIdOrRange_item,
    ASIdentifierChoice_item,
    ASIdentifiers_item,
    ASN1_ANY_item,
    ASN1_BIT_STRING_item,
    ASN1_BMPSTRING_item,
    ASN1_BOOLEAN_item,
    ASN1_ENUMERATED_item,
    ASN1_FBOOLEAN_item,
    ASN1_GENERALIZEDTIME_item,
    ASN1_GENERALSTRING_item,
    ASN1_IA5STRING_item,
    ASN1_INTEGER_item,
    ASN1_NULL_item,
    ASN1_OBJECT_item,
    ASN1_OCTET_STRING_NDEF_item,
    ASN1_OCTET_STRING_item,
    ASN1_PRINTABLESTRING_item,
    ASN1_PRINTABLE_item,
    ASN1_SEQUENCE_ANY_item,
    ASN1_SEQUENCE_item,
    ASN1_SET_ANY_item,
    ASN1_T61STRING_item,
    ASN1_TBOOLEAN_item,
    ASN1_TIME_item,
    ASN1_UNIVERSALSTRING_item,
    ASN1_UTCTIME_item,
    ASN1_UTF8STRING_item,
    ASN1_VISIBLESTRING_item,
    ASRange_item,
    AUTHORITY_INFO_ACCESS_item,
    AUTHORITY_KEYID_item,
    BASIC_CONSTRAINTS_item,
    BIGNUM_item,
    CBIGNUM_item,
    CERTIFICATEPOLICIES_item,
    CMS_ContentInfo_item,
    CMS_ReceiptRequest_item,
    CRL_DIST_POINTS_item,
    DHparams_item,
    DIRECTORYSTRING_item,
    DISPLAYTEXT_item,
    DIST_POINT_NAME_item,
    DIST_POINT_item,
    ECPARAMETERS_item,
    ECPKPARAMETERS_item,
    EDIPARTYNAME_item,
    EXTENDED_KEY_USAGE_item,
    GENERAL_NAMES_item,
    GENERAL_NAME_item,
    GENERAL_SUBTREE_item,
    IPAddressChoice_item,
    IPAddressFamily_item,
    IPAddressOrRange_item,
    IPAddressRange_item,
    ISSUING_DIST_POINT_item,
    LONG_item,
    NAME_CONSTRAINTS_item,
    NETSCAPE_CERT_SEQUENCE_item,
    NETSCAPE_SPKAC_item,
    NETSCAPE_SPKI_item,
    NOTICEREF_item,
    OCSP_BASICRESP_item,
    OCSP_CERTID_item,
    OCSP_CERTSTATUS_item,
    OCSP_CRLID_item,
    OCSP_ONEREQ_item,
    OCSP_REQINFO_item,
    OCSP_REQUEST_item,
    OCSP_RESPBYTES_item,
    OCSP_RESPDATA_item,
    OCSP_RESPID_item,
    OCSP_RESPONSE_item,
    OCSP_REVOKEDINFO_item,
    OCSP_SERVICELOC_item,
    OCSP_SIGNATURE_item,
    OCSP_SINGLERESP_item,
    OTHERNAME_item,
    PBE2PARAM_item,
    PBEPARAM_item,
    PBKDF2PARAM_item,
    PKCS12_AUTHSAFES_item,
    PKCS12_BAGS_item,
    PKCS12_MAC_DATA_item,
    PKCS12_SAFEBAGS_item,
    PKCS12_SAFEBAG_item,
    PKCS12_item,
    PKCS7_ATTR_SIGN_item,
    PKCS7_ATTR_VERIFY_item,
    PKCS7_DIGEST_item,
    PKCS7_ENCRYPT_item,
    PKCS7_ENC_CONTENT_item,
    PKCS7_ENVELOPE_item,
    PKCS7_ISSUER_AND_SERIAL_item,
    PKCS7_RECIP_INFO_item,
    PKCS7_SIGNED_item,
    PKCS7_SIGNER_INFO_item,
    PKCS7_SIGN_ENVELOPE_item,
    PKCS7_item,
    PKCS8_PRIV_KEY_INFO_item,
    PKEY_USAGE_PERIOD_item,
    POLICYINFO_item,
    POLICYQUALINFO_item,
    POLICY_CONSTRAINTS_item,
    POLICY_MAPPINGS_item,
    POLICY_MAPPING_item,
    PROXY_CERT_INFO_EXTENSION_item,
    PROXY_POLICY_item,
    RSAPrivateKey_item,
    RSAPublicKey_item,
    RSA_OAEP_PARAMS_item,
    RSA_PSS_PARAMS_item,
    SCRYPT_PARAMS_item,
    SXNETID_item,
    SXNET_item,
    USERNOTICE_item,
    X509_ALGORS_item,
    X509_ALGOR_item,
    X509_ATTRIBUTE_item,
    X509_CERT_AUX_item,
    X509_CINF_item,
    X509_CRL_INFO_item,
    X509_CRL_item,
    X509_EXTENSIONS_item,
    X509_EXTENSION_item,
    X509_NAME_ENTRY_item,
    X509_NAME_item,
    X509_PUBKEY_item,
    X509_REQ_INFO_item,
    X509_REQ_item,
    X509_REVOKED_item,
    X509_SIG_item,
    X509_VAL_item,
    X509_item,
    ZLONG_item,
    INT32_item,
    UINT32_item,
    ZINT32_item,
    ZUINT32_item,
    INT64_item,
    UINT64_item,
    ZINT64_item,
    ZUINT64_item,
};

// Taken from the array itself, so the bound used by ASN1_ITEM_get cannot drift from the table.
constexpr int item_count = static_cast<int>(sizeof item_list / sizeof item_list[0]);
// Fails the build when the table gains or loses an entry, which makes a change to the range of
// valid indexes a deliberate one. It checks the count only: two swapped entries would pass.
static_assert(item_count == 144);

}  // namespace

// Suited to walking the whole list: start at 0 and stop at the first index that is out of range.
extern "C" const ASN1_ITEM* ASN1_ITEM_get(size_t i) {
  // i is unsigned, so this one comparison covers the whole range: 143 is the last valid index, 144
  // gives null, and a negative number converted by the caller becomes huge and gives null too.
  if (i >= static_cast<size_t>(item_count)) return nullptr;
  // The call happens here, so the caller receives the item and not the accessor.
  return item_list[i]();
}

// A linear search that calls up to 144 accessors, so a caller that needs the same item often
// should keep the pointer. name must be a terminated string.
extern "C" const ASN1_ITEM* ASN1_ITEM_lookup(const char* name) {
  for (ASN1_ITEM_EXP* accessor : item_list) {
    const ASN1_ITEM* it = accessor();
    // Compares against the item's own sname, not the name of the accessor function, so the "_item"
    // ending seen in the table is not something to search for by habit. The match is exact and
    // case matters. If two items shared a name, the one nearer the start of the table would be
    // returned.
    if (std::strcmp(it->sname, name) == 0) return it;
  }
  // An unknown name is an ordinary outcome: no error is raised, and the caller has to test for
  // null.
  return nullptr;
}
