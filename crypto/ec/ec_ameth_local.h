// What the parts of the EC key-encoding record share.
#pragma once

#include "crypto/ec/ec_local.h"

// The signer set-up of the PKCS#7 and CMS layers: the signature algorithm
// becomes the ECDSA identifier of the signer's digest. 1, or -1 when the
// pair has no identifier (or the message layer is not linked).
int eckey_pkcs7_signer_setup(const EVP_PKEY* pkey, void* signer_info);
int eckey_cms_signer_setup(const EVP_PKEY* pkey, void* signer_info);

// The domain parameters of an algorithm identifier: the curve's OID for a
// named group, else the DER of the explicit parameters as a SEQUENCE.
bool eckey_param2type(int* pptype, void** ppval, const EC_KEY* ec);
// A new key with the group of an algorithm identifier's parameter, or
// null.
EC_KEY* eckey_type2param(int ptype, const void* pval);

// The SubjectPublicKeyInfo slots.
int eckey_pub_encode(X509_PUBKEY* pub, const EVP_PKEY* pkey);
int eckey_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub);

// The key printer behind the print slots and EC_KEY_print.
enum class ec_print_kind { private_key, public_key, parameters };
int do_EC_KEY_print(BIO* bp, const EC_KEY* ec, int off, ec_print_kind kind);
