// Building PKCS#7 messages: types with their versions, the detached
// control, signer and recipient infos completed by the key's encoding
// method, the digest list, certificates in order or sorted, digest and
// cipher choices; asn1crypto reads the structure of what we build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "crypto/x509/x509_local.h"
#include "pkcs7_support.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using Pkcs7Building = qz_test::OpenerTest;
using pkcs7_test::bytes;
using pkcs7_test::pkcs7_ptr;

// Gives a message whose type is set and whose matching content record is allocated. A failure is
// reported with EXPECT, as ASSERT cannot be used in a function that returns a value.
pkcs7_ptr typed(int nid) {
  pkcs7_ptr p7(PKCS7_new());
  EXPECT_EQ(PKCS7_set_type(p7.get(), nid), 1) << nid;
  return p7;
}

// Fills in the library code, so that callers compare function, reason and source file in one step.
// The function code can belong to an inner call and not to the one the test made.
qz_test::raised_error pkcs7_error(int func, int reason, const char* file) {
  return {ERR_LIB_PKCS7, func, reason, file};
}

TEST_F(Pkcs7Building, TypesAndVersions) {
  struct type_case {
    int nid;
    int version;  // -1: no version (data)
  };
  const type_case cases[] = {{NID_pkcs7_data, -1},         {NID_pkcs7_signedData, 1},
                             {NID_pkcs7_signedAndEnvelopedData, 1}, {NID_pkcs7_envelopedData, 0},
                             {NID_pkcs7_encryptedData, 0}, {NID_pkcs7_digestData, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nid);
    pkcs7_ptr p7 = typed(c.nid);
    EXPECT_EQ(OBJ_obj2nid(p7->type), c.nid);
    // The content is a union, so d.ptr tests whichever member the type selected.
    ASSERT_NE(p7->d.ptr, nullptr);
    const ASN1_OBJECT* enc_type = nullptr;
    switch (c.nid) {
      case NID_pkcs7_signedData:
        EXPECT_EQ(ASN1_INTEGER_get(p7->d.sign->version), c.version);
        break;
      case NID_pkcs7_signedAndEnvelopedData:
        EXPECT_EQ(ASN1_INTEGER_get(p7->d.signed_and_enveloped->version), c.version);
        // The three types with encrypted content record the inner type in enc_data; it is gathered
        // here and checked once after the switch.
        enc_type = p7->d.signed_and_enveloped->enc_data->content_type;
        break;
      case NID_pkcs7_envelopedData:
        EXPECT_EQ(ASN1_INTEGER_get(p7->d.enveloped->version), c.version);
        enc_type = p7->d.enveloped->enc_data->content_type;
        break;
      case NID_pkcs7_encryptedData:
        EXPECT_EQ(ASN1_INTEGER_get(p7->d.encrypted->version), c.version);
        enc_type = p7->d.encrypted->enc_data->content_type;
        break;
      case NID_pkcs7_digestData:
        EXPECT_EQ(ASN1_INTEGER_get(p7->d.digest->version), c.version);
        break;
      default:
        // Only pkcs7-data gets here, and it starts with an empty octet string, not a null one.
        EXPECT_EQ(p7->d.data->length, 0);
    }
    if (enc_type != nullptr) EXPECT_EQ(OBJ_obj2nid(enc_type), NID_pkcs7_data);
  }
  pkcs7_ptr other(PKCS7_new());
  ERR_clear_error();
  // NID_pkcs7 names the arc above the content types and is not a content type itself.
  EXPECT_EQ(PKCS7_set_type(other.get(), NID_pkcs7), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_SET_TYPE, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, "crypto/pkcs7/pk7_lib"));
  // The refusal must come before any content record is allocated.
  EXPECT_EQ(other->d.ptr, nullptr);

  // Inner content: signed and digested data only.
  pkcs7_ptr sign = typed(NID_pkcs7_signedData);
  ASSERT_EQ(PKCS7_content_new(sign.get(), NID_pkcs7_data), 1);
  EXPECT_EQ(OBJ_obj2nid(sign->d.sign->contents->type), NID_pkcs7_data);
  pkcs7_ptr digest = typed(NID_pkcs7_digestData);
  ASSERT_EQ(PKCS7_content_new(digest.get(), NID_pkcs7_data), 1);
  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  ERR_clear_error();
  EXPECT_EQ(PKCS7_content_new(env.get(), NID_pkcs7_data), 0);
  // The error carries the function code of PKCS7_set_content, through which PKCS7_content_new
  // attaches the inner message it has made.
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_SET_CONTENT, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, "crypto/pkcs7/pk7_lib"));

  // An ANY content of another type.
  pkcs7_ptr tst(PKCS7_new());
  ASN1_TYPE* value = ASN1_TYPE_new();
  ASN1_TYPE_set(value, V_ASN1_OCTET_STRING, ASN1_OCTET_STRING_new());
  // The message takes over value, so only tst is released.
  EXPECT_EQ(PKCS7_set0_type_other(tst.get(), NID_id_smime_ct_TSTInfo, value), 1);
  // The outer length 0x11 is 17: 13 bytes of type OID, then a0020400, an explicit [0] around an
  // empty OCTET STRING.
  EXPECT_EQ(qz_test::hex(pkcs7_test::encode(tst.get())), "3011060b2a864886f70d0109100104a0020400");
}

TEST_F(Pkcs7Building, DetachedControl) {
  pkcs7_ptr p7 = typed(NID_pkcs7_signedData);
  ASSERT_EQ(PKCS7_content_new(p7.get(), NID_pkcs7_data), 1);
  // The inner octet string exists only after PKCS7_content_new; without that call this would
  // follow a null contents pointer.
  ASSERT_EQ(ASN1_STRING_set(p7->d.sign->contents->d.data, "abc", 3), 1);
  EXPECT_EQ(PKCS7_get_detached(p7.get()), 0);
  EXPECT_FALSE(PKCS7_is_detached(p7.get()));
  // Detaching drops the content string, so "abc" is gone from the message. A caller that still
  // needs the content has to keep it elsewhere.
  EXPECT_EQ(PKCS7_set_detached(p7.get(), 1), 1);
  EXPECT_EQ(p7->d.sign->contents->d.data, nullptr);
  EXPECT_EQ(PKCS7_get_detached(p7.get()), 1);
  EXPECT_TRUE(PKCS7_is_detached(p7.get()));
  EXPECT_EQ(p7->detached, 1);
  // A detached message is written without the content string.
  EXPECT_EQ(qz_test::hex(pkcs7_test::encode(p7.get())),
            "302306092a864886f70d010702a01630140201013100300b06092a864886f70d0107013100");

  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  ERR_clear_error();
  // The return value 0 means both "not detached" and "cannot be asked of this type". Only the
  // error queue tells them apart, which is why it is cleared first.
  EXPECT_EQ(PKCS7_get_detached(env.get()), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_CTRL, PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE, "crypto/pkcs7/pk7_lib"));
  EXPECT_FALSE(PKCS7_is_detached(env.get()));
  // The message is signed data, which supports the detached controls, so the failure is due to the
  // operation number alone.
  EXPECT_EQ(PKCS7_ctrl(p7.get(), 3, 0, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PKCS7_R_UNKNOWN_OPERATION);
  // A decoded message without content record.
  pkcs7_ptr bare(pkcs7_test::decode(qz_test::unhex("300b06092a864886f70d010702")));
  // This input is a SEQUENCE with only the signed-data OID, so decoding succeeds and leaves the
  // content pointer null. Each call below has to cope with that.
  ASSERT_NE(bare, nullptr);
  // Missing content counts as detached, and asking to detach it again succeeds.
  EXPECT_EQ(PKCS7_get_detached(bare.get()), 1);
  EXPECT_EQ(PKCS7_set_detached(bare.get(), 1), 1);
  EXPECT_EQ(PKCS7_get_signer_info(bare.get()), nullptr);
  // There is no signed record to hang the inner content on, so the call fails and does not create
  // one.
  EXPECT_EQ(PKCS7_content_new(bare.get(), NID_pkcs7_data), 0);
  unsigned char* boundary_data = nullptr;
  // PKCS7_stream reports through an unsigned char***. The pointer starts at a real variable, so
  // the call has a valid place to write to whatever it does.
  unsigned char** boundary = &boundary_data;
  EXPECT_EQ(PKCS7_stream(&boundary, bare.get()), 0);
}

TEST_F(Pkcs7Building, StreamingString) {
  unsigned char** boundary = nullptr;
  pkcs7_ptr data = typed(NID_pkcs7_data);
  ASSERT_EQ(PKCS7_stream(&boundary, data.get()), 1);
  // The result is the address of the string's data field, not of its bytes, so a writer can set
  // the buffer there later.
  EXPECT_EQ(boundary, &data->d.data->data);
  // The flag marks the string for indefinite-length encoding, needed when its size is not known in
  // advance.
  EXPECT_NE(data->d.data->flags & ASN1_STRING_FLAG_NDEF, 0);
  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  EXPECT_EQ(env->d.enveloped->enc_data->enc_data, nullptr);
  // Enveloped data starts without an encrypted string, so the call must create one before it can
  // hand out an address inside it.
  ASSERT_EQ(PKCS7_stream(&boundary, env.get()), 1);
  ASSERT_NE(env->d.enveloped->enc_data->enc_data, nullptr);
  EXPECT_EQ(boundary, &env->d.enveloped->enc_data->enc_data->data);
  pkcs7_ptr sign = typed(NID_pkcs7_signedData);
  ASSERT_EQ(PKCS7_content_new(sign.get(), NID_pkcs7_data), 1);
  ASSERT_EQ(PKCS7_stream(&boundary, sign.get()), 1);
  EXPECT_EQ(boundary, &sign->d.sign->contents->d.data->data);
  // Inner content of another type holds no octet string to fill.
  pkcs7_ptr inner(PKCS7_new());
  // The empty ASN1_TYPE passes to inner, and inner itself passes to sign with release() below;
  // keeping it in the smart pointer as well would free it twice.
  PKCS7_set0_type_other(inner.get(), NID_id_smime_ct_TSTInfo, ASN1_TYPE_new());
  ASSERT_EQ(PKCS7_set_content(sign.get(), inner.release()), 1);
  EXPECT_EQ(PKCS7_stream(&boundary, sign.get()), 0);
  pkcs7_ptr digest = typed(NID_pkcs7_digestData);
  EXPECT_EQ(PKCS7_stream(&boundary, digest.get()), 0);
}

TEST_F(Pkcs7Building, DigestAndCipherChoices) {
  pkcs7_ptr digest = typed(NID_pkcs7_digestData);
  ASSERT_EQ(PKCS7_set_digest(digest.get(), EVP_sha256()), 1);
  EXPECT_EQ(OBJ_obj2nid(digest->d.digest->md->algorithm), NID_sha256);
  ASSERT_NE(digest->d.digest->md->parameter, nullptr);
  // The digest identifier is written with an explicit NULL parameter, not with the parameter left
  // out.
  EXPECT_EQ(digest->d.digest->md->parameter->type, V_ASN1_NULL);
  pkcs7_ptr sign = typed(NID_pkcs7_signedData);
  ERR_clear_error();
  // Signed data keeps a list of digests filled by its signers, so the single-digest setter applies
  // to digested data only.
  EXPECT_EQ(PKCS7_set_digest(sign.get(), EVP_sha256()), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_SET_DIGEST, PKCS7_R_WRONG_CONTENT_TYPE, "crypto/pkcs7/pk7_lib"));

  for (int nid : {NID_pkcs7_envelopedData, NID_pkcs7_signedAndEnvelopedData}) {
    pkcs7_ptr env = typed(nid);
    ASSERT_EQ(PKCS7_set_cipher(env.get(), EVP_aes_128_cbc()), 1);
    PKCS7_ENC_CONTENT* ec =
        nid == NID_pkcs7_envelopedData ? env->d.enveloped->enc_data : env->d.signed_and_enveloped->enc_data;
    EXPECT_EQ(ec->cipher, EVP_aes_128_cbc());
    ERR_clear_error();
    // AES-CTR has no object identifier here and so could not be named in the message. The check
    // must come before the field is written: the CBC cipher set earlier has to be still in place
    // afterwards.
    EXPECT_EQ(PKCS7_set_cipher(env.get(), EVP_aes_128_ctr()), 0);
    EXPECT_EQ(qz_test::last_raised_error(),
              pkcs7_error(PKCS7_F_PKCS7_SET_CIPHER, PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER, "crypto/pkcs7/pk7_lib"));
    EXPECT_EQ(ec->cipher, EVP_aes_128_cbc());
  }
  // Signed data has no encrypted content in which a cipher could be recorded.
  EXPECT_EQ(PKCS7_set_cipher(sign.get(), EVP_aes_128_cbc()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PKCS7_R_WRONG_CONTENT_TYPE);
}

TEST_F(Pkcs7Building, SignerInfosAndTheDigestList) {
  PKCS7_REQUIRE_FIXTURES();
  struct signer_case {
    const char* kind;
    int signature_nid;
    // Differs from SHA-256 in each case, so that it must add a second entry to the digest list.
    const EVP_MD* second;
  };
  // The signature identifier depends on the key type. RSA records plain rsaEncryption, while ECDSA
  // and DSA record an identifier that also names the digest, here SHA-256 from the first
  // signature.
  for (const auto& c : {signer_case{"rsa", NID_rsaEncryption, EVP_sha384()},
                        signer_case{"ecdsa", NID_ecdsa_with_SHA256, EVP_sha384()},
                        signer_case{"dsa", NID_dsa_with_SHA256, EVP_sha224()}}) {
    SCOPED_TRACE(c.kind);
    auto cert = pkcs7_test::certificate(c.kind, "leaf");
    auto key = pkcs7_test::private_key(c.kind, "leaf");
    ASSERT_NE(cert, nullptr);
    ASSERT_NE(key, nullptr);
    pkcs7_ptr p7 = typed(NID_pkcs7_signedData);
    PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7.get(), cert.get(), key.get(), EVP_sha256());
    ASSERT_NE(si, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(si->version), 1);
    EXPECT_EQ(X509_NAME_cmp(si->issuer_and_serial->issuer, X509_get_issuer_name(cert.get())), 0);
    EXPECT_EQ(ASN1_INTEGER_cmp(si->issuer_and_serial->serial, X509_get_serialNumber(cert.get())), 0);
    // The signer info keeps the caller's key object, not a copy of it.
    EXPECT_EQ(si->pkey, key.get());
    EXPECT_EQ(OBJ_obj2nid(si->digest_alg->algorithm), NID_sha256);
    EXPECT_EQ(OBJ_obj2nid(si->digest_enc_alg->algorithm), c.signature_nid);
    // A second signer with the same digest must not add a duplicate: three signers are added in
    // all, yet the digest list ends at two entries.
    ASSERT_NE(PKCS7_add_signature(p7.get(), cert.get(), key.get(), EVP_sha256()), nullptr);
    EXPECT_EQ(sk_X509_ALGOR_num(p7->d.sign->md_algs), 1);
    ASSERT_NE(PKCS7_add_signature(p7.get(), cert.get(), key.get(), c.second), nullptr);
    ASSERT_EQ(sk_X509_ALGOR_num(p7->d.sign->md_algs), 2);
    const X509_ALGOR* second = sk_X509_ALGOR_value(p7->d.sign->md_algs, 1);
    EXPECT_EQ(OBJ_obj2nid(second->algorithm), EVP_MD_type(c.second));
    ASSERT_NE(second->parameter, nullptr);
    EXPECT_EQ(second->parameter->type, V_ASN1_NULL);
    EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())), 3);
    // The message finds the signer's certificate once it holds it.
    EXPECT_EQ(PKCS7_cert_from_signer_info(p7.get(), si), nullptr);
    ASSERT_EQ(PKCS7_add_certificate(p7.get(), cert.get()), 1);
    // The same pointer comes back, since the list shares the certificate by reference; it must not
    // be freed on account of this call.
    EXPECT_EQ(PKCS7_cert_from_signer_info(p7.get(), si), cert.get());
    // The default digest of the key.
    PKCS7_SIGNER_INFO* by_default = PKCS7_add_signature(p7.get(), cert.get(), key.get(), nullptr);
    // With a null digest the key type chooses, and for all three kinds that is SHA-256.
    ASSERT_NE(by_default, nullptr);
    EXPECT_EQ(OBJ_obj2nid(by_default->digest_alg->algorithm), NID_sha256);
  }

  // Ed25519 names no digest for PKCS#7: nothing is added.
  auto cert = pkcs7_test::certificate("ed25519", "leaf");
  auto key = pkcs7_test::private_key("ed25519", "leaf");
  ASSERT_NE(key, nullptr);
  pkcs7_ptr p7 = typed(NID_pkcs7_signedData);
  // The whole encoding serves as the snapshot: it would reveal a signer info or a digest-list
  // entry left behind by a failed call.
  const bytes before = pkcs7_test::encode(p7.get());
  ERR_clear_error();
  EXPECT_EQ(PKCS7_add_signature(p7.get(), cert.get(), key.get(), nullptr), nullptr);
  EXPECT_EQ(pkcs7_test::encode(p7.get()), before);
  // Naming a digest gets past the default lookup, but the signer info still cannot be completed
  // for this key. The failure then comes before the digest list is touched.
  EXPECT_EQ(PKCS7_add_signature(p7.get(), cert.get(), key.get(), EVP_sha512()), nullptr);
  EXPECT_EQ(qz_test::last_raised_error().func, PKCS7_F_PKCS7_SIGNER_INFO_SET);
  EXPECT_EQ(pkcs7_test::encode(p7.get()), before);

  // Signers go to signed and signed-and-enveloped data only.
  auto rsa_cert = pkcs7_test::certificate("rsa", "leaf");
  auto rsa_key = pkcs7_test::private_key("rsa", "leaf");
  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  ERR_clear_error();
  EXPECT_EQ(PKCS7_add_signature(env.get(), rsa_cert.get(), rsa_key.get(), EVP_sha256()), nullptr);
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_ADD_SIGNER, PKCS7_R_WRONG_CONTENT_TYPE, "crypto/pkcs7/pk7_signer"));
  EXPECT_EQ(PKCS7_add_certificate(env.get(), rsa_cert.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PKCS7_R_WRONG_CONTENT_TYPE);
  pkcs7_ptr se = typed(NID_pkcs7_signedAndEnvelopedData);
  // Signed-and-enveloped data has its own signer list, and PKCS7_get_signer_info reaches it in the
  // same way as for signed data.
  EXPECT_NE(PKCS7_add_signature(se.get(), rsa_cert.get(), rsa_key.get(), EVP_sha256()), nullptr);
  EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(se.get())), 1);
}

TEST_F(Pkcs7Building, RecipientInfos) {
  PKCS7_REQUIRE_FIXTURES();
  auto rsa = pkcs7_test::certificate("rsa", "leaf");
  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  PKCS7_RECIP_INFO* ri = PKCS7_add_recipient(env.get(), rsa.get());
  ASSERT_NE(ri, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(ri->version), 0);
  // The recipient info remembers the certificate itself next to its issuer and serial.
  EXPECT_EQ(ri->cert, rsa.get());
  EXPECT_EQ(OBJ_obj2nid(ri->key_enc_algor->algorithm), NID_rsaEncryption);
  EXPECT_EQ(ASN1_INTEGER_cmp(ri->issuer_and_serial->serial, X509_get_serialNumber(rsa.get())), 0);
  EXPECT_EQ(sk_PKCS7_RECIP_INFO_num(env->d.enveloped->recipientinfo), 1);

  pkcs7_ptr se = typed(NID_pkcs7_signedAndEnvelopedData);
  ASSERT_NE(PKCS7_add_recipient(se.get(), rsa.get()), nullptr);
  // The result is a pointer into the recipient info, not a copy.
  EXPECT_EQ(PKCS7_get_issuer_and_serial(se.get(), 0), sk_PKCS7_RECIP_INFO_value(se->d.signed_and_enveloped->recipientinfo, 0)->issuer_and_serial);
  // With one recipient, index 1 is just past the end; it and -1 must both give null and not read
  // outside the list.
  EXPECT_EQ(PKCS7_get_issuer_and_serial(se.get(), 1), nullptr);
  EXPECT_EQ(PKCS7_get_issuer_and_serial(se.get(), -1), nullptr);

  // An rsa-pss key is an RSA key restricted to signatures, so it is refused along with the two
  // elliptic-curve kinds.
  for (const char* kind : {"ecdsa", "ed25519", "rsa-pss"}) {
    SCOPED_TRACE(kind);
    auto cert = pkcs7_test::certificate(kind, "leaf");
    ERR_clear_error();
    EXPECT_EQ(PKCS7_add_recipient(env.get(), cert.get()), nullptr);
    EXPECT_EQ(qz_test::last_raised_error(),
              pkcs7_error(PKCS7_F_PKCS7_RECIP_INFO_SET, PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE,
                          "crypto/pkcs7/pk7_recip"));
  }
  // The count is still 1: a recipient whose key type is refused must not have been added to the
  // list first.
  EXPECT_EQ(sk_PKCS7_RECIP_INFO_num(env->d.enveloped->recipientinfo), 1);
  pkcs7_ptr sign = typed(NID_pkcs7_signedData);
  ERR_clear_error();
  EXPECT_EQ(PKCS7_add_recipient(sign.get(), rsa.get()), nullptr);
  EXPECT_EQ(qz_test::last_raised_error(),
            pkcs7_error(PKCS7_F_PKCS7_ADD_RECIPIENT_INFO, PKCS7_R_WRONG_CONTENT_TYPE, "crypto/pkcs7/pk7_recip"));
}

// The certificates of signed data keep their order; those of
// signed-and-enveloped data are a sorted SET.
TEST_F(Pkcs7Building, CertificateOrder) {
  PKCS7_REQUIRE_FIXTURES();
  auto ca = pkcs7_test::certificate("rsa", "ca");
  auto leaf = pkcs7_test::certificate("rsa", "leaf");
  const bytes ca_der = x509_test::fixture("rsa", "ca");
  const bytes leaf_der = x509_test::fixture("rsa", "leaf");
  // Comparing the vectors byte by byte gives the DER order of a SET. Neither certificate can be a
  // prefix of the other, as the length stands in the header.
  const bool ca_first_in_der = ca_der < leaf_der;
  for (int nid : {NID_pkcs7_signedData, NID_pkcs7_signedAndEnvelopedData}) {
    SCOPED_TRACE(nid);
    // Trying both insertion orders keeps a lucky match from passing: one of them has to differ
    // from the sorted order.
    for (bool ca_first : {true, false}) {
      pkcs7_ptr p7 = typed(nid);
      ASSERT_EQ(PKCS7_add_certificate(p7.get(), ca_first ? ca.get() : leaf.get()), 1);
      ASSERT_EQ(PKCS7_add_certificate(p7.get(), ca_first ? leaf.get() : ca.get()), 1);
      const bytes der = pkcs7_test::encode(p7.get());
      // A certificate is embedded with its encoding unchanged, so its position can be found by
      // searching for its bytes.
      const auto ca_at = std::search(der.begin(), der.end(), ca_der.begin(), ca_der.end());
      const auto leaf_at = std::search(der.begin(), der.end(), leaf_der.begin(), leaf_der.end());
      ASSERT_NE(ca_at, der.end());
      ASSERT_NE(leaf_at, der.end());
      const bool written_ca_first = ca_at < leaf_at;
      // Signed data must follow the order of insertion, the other type the byte order, whichever
      // certificate came first.
      EXPECT_EQ(written_ca_first, nid == NID_pkcs7_signedData ? ca_first : ca_first_in_der);
    }
  }
  // Each list holds a reference of its own.
  const int references = leaf->references;
  // The count rises by one on adding and falls back when the message is freed, so the caller's own
  // reference stays valid throughout.
  pkcs7_ptr p7 = typed(NID_pkcs7_signedData);
  ASSERT_EQ(PKCS7_add_certificate(p7.get(), leaf.get()), 1);
  EXPECT_EQ(leaf->references, references + 1);
  p7.reset();
  EXPECT_EQ(leaf->references, references);
}

// asn1crypto reads what we build as the structures of RFC 2315.
TEST_F(Pkcs7Building, StructureReadByAsn1crypto) {
  PKCS7_REQUIRE_FIXTURES();
  // The import is tried with its output discarded; exit status 0 means the Python module is there.
  QZ_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import asn1crypto.cms' >/dev/null 2>&1") == 0, "asn1crypto");
  const std::string dir = x509_test::fixture_dir() + "pkcs7_structure";
  ASSERT_TRUE(x509_test::run_quiet("mkdir -p " + dir));
  auto rsa_cert = pkcs7_test::certificate("rsa", "leaf");
  auto rsa_key = pkcs7_test::private_key("rsa", "leaf");
  auto ca = pkcs7_test::certificate("rsa", "ca");
  auto ec_cert = pkcs7_test::certificate("ecdsa", "leaf");
  auto ec_key = pkcs7_test::private_key("ecdsa", "leaf");

  pkcs7_ptr sign = typed(NID_pkcs7_signedData);
  ASSERT_EQ(PKCS7_content_new(sign.get(), NID_pkcs7_data), 1);
  ASN1_STRING_set(sign->d.sign->contents->d.data, "content", 7);
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(sign.get(), rsa_cert.get(), rsa_key.get(), EVP_sha256());
  ASSERT_NE(si, nullptr);
  ASSERT_NE(PKCS7_add_signature(sign.get(), ec_cert.get(), ec_key.get(), EVP_sha384()), nullptr);
  // Filler only: no signature is computed in this test, because asn1crypto is asked about the
  // structure and not about validity.
  const unsigned char md[32] = {};
  // Only the RSA signer gets attributes and a signature string. The ECDSA signer keeps neither,
  // which shows as b'' and None in the expected output.
  ASSERT_EQ(PKCS7_add_attrib_content_type(si, nullptr), 1);
  ASSERT_EQ(PKCS7_add1_attrib_digest(si, md, sizeof md), 1);
  ASN1_STRING_set(si->enc_digest, "signature", 9);
  ASSERT_EQ(PKCS7_add_certificate(sign.get(), rsa_cert.get()), 1);
  ASSERT_EQ(PKCS7_add_certificate(sign.get(), ca.get()), 1);
  x509_test::write_bytes(dir + "/signed.der", pkcs7_test::encode(sign.get()));

  pkcs7_ptr env = typed(NID_pkcs7_envelopedData);
  ASSERT_NE(PKCS7_add_recipient(env.get(), rsa_cert.get()), nullptr);
  // The content cipher is named directly, as nothing is encrypted here. V_ASN1_UNDEF leaves the
  // parameter out.
  X509_ALGOR_set0(env->d.enveloped->enc_data->algorithm, OBJ_nid2obj(NID_aes_128_cbc), V_ASN1_UNDEF, nullptr);
  x509_test::write_bytes(dir + "/enveloped.der", pkcs7_test::encode(env.get()));

  pkcs7_ptr digest = typed(NID_pkcs7_digestData);
  ASSERT_EQ(PKCS7_set_digest(digest.get(), EVP_sha1()), 1);
  ASSERT_EQ(PKCS7_content_new(digest.get(), NID_pkcs7_data), 1);
  // Takes the first 20 bytes of the 32-byte buffer, the length of a SHA-1 digest.
  ASN1_OCTET_STRING_set(digest->d.digest->digest, md, 20);
  x509_test::write_bytes(dir + "/digested.der", pkcs7_test::encode(digest.get()));

  // Reading ci.native makes asn1crypto walk the whole structure, which it otherwise parses lazily;
  // a malformed inner field then raises an exception instead of going unnoticed.
  const std::string out = pkcs7_test::python_output(
      "from asn1crypto import cms\n"
      "def load(name):\n"
      "    der = open('" + dir + "/' + name, 'rb').read()\n"
      "    ci = cms.ContentInfo.load(der)\n"
      "    ci.native\n"
      "    assert ci.dump() == der, name\n"
      "    return ci['content']\n"
      "s = load('signed.der')\n"
      "print(s['version'].native, [a['algorithm'].native for a in s['digest_algorithms']])\n"
      "print(s['encap_content_info']['content_type'].native, s['encap_content_info']['content'].native)\n"
      "print([c.chosen.subject.native['common_name'] for c in s['certificates']])\n"
      "for i in s['signer_infos']:\n"
      "    sid = i['sid'].chosen\n"
      "    print(i['version'].native, sid['serial_number'].native, i['digest_algorithm']['algorithm'].native,\n"
      "          i['signature_algorithm']['algorithm'].native, i['signature'].native,\n"
      "          [a['type'].native for a in i['signed_attrs']] if i['signed_attrs'] else None)\n"
      "e = load('enveloped.der')\n"
      "r = e['recipient_infos'][0].chosen\n"
      "print(e['version'].native, r['version'].native, r['rid'].chosen['serial_number'].native,\n"
      "      r['key_encryption_algorithm']['algorithm'].native,\n"
      "      e['encrypted_content_info']['content_type'].native,\n"
      "      e['encrypted_content_info']['content_encryption_algorithm']['algorithm'].native)\n"
      "d = load('digested.der')\n"
      "print(d['version'].native, d['digest_algorithm']['algorithm'].native, d['encap_content_info']['content_type'].native,\n"
      "      len(d['digest'].native))\n",
      dir);
  // The ECDSA signer was added second but is printed first: without attributes and signature its
  // encoding is shorter, so its length bytes sort lower. The certificates stay as added, leaf
  // before CA.
  EXPECT_EQ(out,
            "v1 ['sha256', 'sha384']\n"
            "data b'content'\n"
            "['leaf.example', 'Quorza Test CA']\n"
            // Signer infos are a SET: DER order.
            "v1 2 sha384 sha384_ecdsa b'' None\n"
            "v1 2 sha256 rsassa_pkcs1v15 b'signature' ['content_type', 'message_digest']\n"
            "v0 v0 2 rsaes_pkcs1v15 data aes128_cbc\n"
            "v0 sha1 data 20\n");
  // The directory is removed only on success, so after a failure the three messages are still
  // there to look at.
  if (!HasFailure()) std::system(("rm -rf " + dir).c_str());
}

}  // namespace
