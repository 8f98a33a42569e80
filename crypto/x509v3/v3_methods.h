// The method records of the built-in extension table, each defined by the
// code of its extension.
#pragma once

#include "tolvane/x509v3.h"

extern "C" {
// Declares the built-in method records so that a table can point to them without knowing how each
// one is built. They are constants with C linkage; the extern also matters because a const object
// in C++ is otherwise private to its source file. Each name must match its definition exactly, or
// the link fails. The order here has no effect on lookup, which relies on ascending NIDs in the
// table.
extern const X509V3_EXT_METHOD v3_nscert;
extern const X509V3_EXT_METHOD v3_ns_base_url;
extern const X509V3_EXT_METHOD v3_ns_revocation_url;
extern const X509V3_EXT_METHOD v3_ns_ca_revocation_url;
extern const X509V3_EXT_METHOD v3_ns_renewal_url;
extern const X509V3_EXT_METHOD v3_ns_ca_policy_url;
extern const X509V3_EXT_METHOD v3_ns_ssl_server_name;
extern const X509V3_EXT_METHOD v3_ns_comment;
extern const X509V3_EXT_METHOD v3_skey_id;
extern const X509V3_EXT_METHOD v3_key_usage;
extern const X509V3_EXT_METHOD v3_pkey_usage_period;
extern const X509V3_EXT_METHOD v3_alt_subject;
extern const X509V3_EXT_METHOD v3_alt_issuer;
extern const X509V3_EXT_METHOD v3_bcons;
extern const X509V3_EXT_METHOD v3_crl_num;
extern const X509V3_EXT_METHOD v3_cpols;
extern const X509V3_EXT_METHOD v3_akey_id;
extern const X509V3_EXT_METHOD v3_crld;
extern const X509V3_EXT_METHOD v3_ext_ku;
extern const X509V3_EXT_METHOD v3_delta_crl;
// Its usr_data holds the reason name table, which its output function requires.
extern const X509V3_EXT_METHOD v3_crl_reason;
extern const X509V3_EXT_METHOD v3_crl_invdate;
extern const X509V3_EXT_METHOD v3_sxnet;
extern const X509V3_EXT_METHOD v3_info;
extern const X509V3_EXT_METHOD v3_addr;
extern const X509V3_EXT_METHOD v3_asid;
extern const X509V3_EXT_METHOD v3_ocsp_nonce;
extern const X509V3_EXT_METHOD v3_ocsp_crlid;
extern const X509V3_EXT_METHOD v3_ocsp_accresp;
extern const X509V3_EXT_METHOD v3_ocsp_nocheck;
extern const X509V3_EXT_METHOD v3_ocsp_acutoff;
extern const X509V3_EXT_METHOD v3_ocsp_serviceloc;
// Made by the same builder as v3_info, so a change to that layout affects both.
extern const X509V3_EXT_METHOD v3_sinfo;
extern const X509V3_EXT_METHOD v3_policy_constraints;
extern const X509V3_EXT_METHOD v3_crl_hold;
extern const X509V3_EXT_METHOD v3_pci;
extern const X509V3_EXT_METHOD v3_name_constraints;
extern const X509V3_EXT_METHOD v3_policy_mappings;
// Unlike v3_crl_num and v3_delta_crl, it can also be set from text.
extern const X509V3_EXT_METHOD v3_inhibit_anyp;
extern const X509V3_EXT_METHOD v3_idp;
extern const X509V3_EXT_METHOD v3_alt_certificate_issuer;
extern const X509V3_EXT_METHOD v3_freshest_crl;
extern const X509V3_EXT_METHOD v3_ct_precert_scts;
extern const X509V3_EXT_METHOD v3_ct_precert_poison;
extern const X509V3_EXT_METHOD v3_ct_cert_scts;
extern const X509V3_EXT_METHOD v3_tls_feature;
extern const X509V3_EXT_METHOD v3_admission;
}
