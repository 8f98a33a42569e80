// The built-in extension table: the NID of each built-in method and its
// record, sorted by NID for the binary search.
#include "crypto/x509v3/v3_std_table.h"

#include <iterator>

#include "crypto/x509v3/v3_methods.h"
#include "tolvane/objects.h"

namespace {

// Ties extension NIDs to the records that say how to handle them, such as v3_skey_id and
// v3_policy_mappings, and hands the array out as a read-only span. The records are held by
// address, so the table owns none of them. Searching by halves relies on rising NIDs: an entry out
// of place could hide itself or its neighbours although everything still compiles. A new extension
// therefore goes where its number puts it, not at the end or next to a related one.
const x509v3_std_entry standard_exts[] = {
    {NID_Netscape_Cert_Type, &v3_nscert},
    {NID_Netscape_Base_Url, &v3_ns_base_url},
    {NID_Netscape_Revocation_Url, &v3_ns_revocation_url},
    {NID_Netscape_CA_Revocation_Url, &v3_ns_ca_revocation_url},
    {NID_Netscape_Renewal_Url, &v3_ns_renewal_url},
    {NID_Netscape_CA_Policy_Url, &v3_ns_ca_policy_url},
    {NID_Netscape_SSL_Server_Name, &v3_ns_ssl_server_name},
    {NID_Netscape_Comment, &v3_ns_comment},
    {NID_X509v3_Subject_Key_Identifier, &v3_skey_id},
    {NID_X509v3_Key_Usage, &v3_key_usage},
    {NID_X509v3_Private_Key_Usage_Period, &v3_pkey_usage_period},
    {NID_X509v3_Subject_Alternative_Name, &v3_alt_subject},
    {NID_X509v3_Issuer_Alternative_Name, &v3_alt_issuer},
    {NID_X509v3_Basic_Constraints, &v3_bcons},
    {NID_X509v3_CRL_Number, &v3_crl_num},
    {NID_X509v3_Certificate_Policies, &v3_cpols},
    {NID_X509v3_Authority_Key_Identifier, &v3_akey_id},
    {NID_X509v3_CRL_Distribution_Points, &v3_crld},
    {NID_X509v3_Extended_Key_Usage, &v3_ext_ku},
    {NID_X509v3_Delta_CRL_Indicator, &v3_delta_crl},
    {NID_X509v3_CRL_Reason_Code, &v3_crl_reason},
    {NID_Invalidity_Date, &v3_crl_invdate},
    {NID_Strong_Extranet_ID, &v3_sxnet},
    {NID_Authority_Information_Access, &v3_info},
    {NID_sbgp_ipAddrBlock, &v3_addr},
    {NID_sbgp_autonomousSysNum, &v3_asid},
    {NID_OCSP_Nonce, &v3_ocsp_nonce},
    {NID_OCSP_CRL_ID, &v3_ocsp_crlid},
    {NID_Acceptable_OCSP_Responses, &v3_ocsp_accresp},
    {NID_OCSP_No_Check, &v3_ocsp_nocheck},
    {NID_OCSP_Archive_Cutoff, &v3_ocsp_acutoff},
    {NID_OCSP_Service_Locator, &v3_ocsp_serviceloc},
    {NID_Subject_Information_Access, &v3_sinfo},
    {NID_X509v3_Policy_Constraints, &v3_policy_constraints},
    {NID_Hold_Instruction_Code, &v3_crl_hold},
    {NID_Proxy_Certificate_Information_Extension, &v3_pci},
    {NID_X509v3_Name_Constraints, &v3_name_constraints},
    {NID_X509v3_Policy_Mappings, &v3_policy_mappings},
    {NID_X509v3_Inhibit_Any_Policy, &v3_inhibit_anyp},
    {NID_X509v3_Issuing_Distribution_Point, &v3_idp},
    {NID_X509v3_Certificate_Issuer, &v3_alt_certificate_issuer},
    {NID_X509v3_Freshest_CRL, &v3_freshest_crl},
    {NID_CT_Precertificate_SCTs, &v3_ct_precert_scts},
    {NID_CT_Precertificate_Poison, &v3_ct_precert_poison},
    {NID_CT_Certificate_SCTs, &v3_ct_cert_scts},
    {NID_TLS_Feature, &v3_tls_feature},
    {NID_Professional_Information_or_basis_for_Admission, &v3_admission},
};

// Adding or removing an entry means changing x509v3_std_count too, or the build stops here. Only
// the number of entries is compared, not their order.
static_assert(std::size(standard_exts) == x509v3_std_count);

}  // namespace

// The span refers to the array itself, which has static storage, so it stays valid for the whole
// run and callers may keep it.
std::span<const x509v3_std_entry> x509v3_std_table() { return standard_exts; }
