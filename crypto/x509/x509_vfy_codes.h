// The verification codes (0 is "ok"): what the chain checks, the extension
// cache's issued-by tests and the revocation step report through the
// verification callback; their texts are in crypto/x509/x509_txt.
#pragma once

namespace x509_vfy_code {
// Numbers the outcomes that the checks pass to verify_cb_cert or crl_report, or store straight in
// ctx->error. Callbacks see the bare number, so changing a value changes what they understand.
// This one also fills in when a run fails with no code set.
inline constexpr int unspecified = 1;
// Here the store supplied at least one certificate but no trust followed; code 20 is for a chain
// still wholly untrusted.
inline constexpr int unable_to_get_issuer_cert = 2;
// Also reported when another round of CRLs covers no new revocation reason.
inline constexpr int unable_to_get_crl = 3;
inline constexpr int unable_to_decode_issuer_public_key = 6;
inline constexpr int cert_signature_failure = 7;
inline constexpr int crl_signature_failure = 8;
inline constexpr int cert_not_yet_valid = 9;
inline constexpr int cert_has_expired = 10;
inline constexpr int crl_not_yet_valid = 11;
inline constexpr int crl_has_expired = 12;
inline constexpr int error_in_cert_not_before_field = 13;
inline constexpr int error_in_cert_not_after_field = 14;
inline constexpr int error_in_crl_last_update_field = 15;
inline constexpr int error_in_crl_next_update_field = 16;
inline constexpr int out_of_mem = 17;
// The self-signed target is the whole chain; with more certificates below a self-signed top, 19 is
// used.
inline constexpr int depth_zero_self_signed_cert = 18;
inline constexpr int self_signed_cert_in_chain = 19;
inline constexpr int unable_to_get_issuer_cert_locally = 20;
inline constexpr int unable_to_verify_leaf_signature = 21;
// With a depth parameter of 2, build_chain allows three certificates, and a fourth gives this
// code.
inline constexpr int cert_chain_too_long = 22;
inline constexpr int cert_revoked = 23;
inline constexpr int invalid_ca = 24;
inline constexpr int path_length_exceeded = 25;
inline constexpr int invalid_purpose = 26;
inline constexpr int cert_rejected = 28;
inline constexpr int subject_issuer_mismatch = 29;
inline constexpr int akid_skid_mismatch = 30;
inline constexpr int akid_issuer_serial_mismatch = 31;
inline constexpr int keyusage_no_certsign = 32;
inline constexpr int unable_to_get_crl_issuer = 33;
inline constexpr int unhandled_critical_extension = 34;
inline constexpr int keyusage_no_crl_sign = 35;
inline constexpr int unhandled_critical_crl_extension = 36;
inline constexpr int invalid_non_ca = 37;
inline constexpr int proxy_path_length_exceeded = 38;
inline constexpr int keyusage_no_digital_signature = 39;
inline constexpr int proxy_certificates_not_allowed = 40;
inline constexpr int invalid_extension = 41;
inline constexpr int invalid_policy_extension = 42;
inline constexpr int no_explicit_policy = 43;
inline constexpr int different_crl_scope = 44;
inline constexpr int unnested_resource = 46;
inline constexpr int crl_path_validation_error = 54;
inline constexpr int hostname_mismatch = 62;
inline constexpr int email_mismatch = 63;
inline constexpr int ip_address_mismatch = 64;
// Takes precedence over the self-signed and missing-issuer codes in build_chain.
inline constexpr int dane_no_match = 65;
// For the target's key, at depth 0; 67 covers the keys above it.
inline constexpr int ee_key_too_small = 66;
inline constexpr int ca_key_too_small = 67;
inline constexpr int ca_md_too_weak = 68;
inline constexpr int invalid_call = 69;
// Set without asking the callback, when the issuer lookup returns a negative result.
inline constexpr int store_lookup = 70;
inline constexpr int proxy_subject_name_violation = 72;
inline constexpr int signature_algorithm_mismatch = 76;
inline constexpr int no_issuer_public_key = 77;
inline constexpr int unsupported_signature_algorithm = 78;
// Arises only under strict rules, in chains of more than one certificate.
inline constexpr int ec_key_explicit_params = 79;
}  // namespace x509_vfy_code
