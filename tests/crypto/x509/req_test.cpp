// Requests: certtool's decode, write back byte for byte and verify; their
// attributes and requested extensions; a request changed through its
// attributes or extensions and signed here covers the change and verifies
// with certtool; a new request writes an empty attribute set; damaged input.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "certtool_pki.h"
#include "crypto/x509/x509_crl_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using ReqTest = qz_test::OpenerTest;
using qz_test::bytes;

// These deleters let the owning pointers release library objects even when an ASSERT returns early
// from a test.
struct req_free {
  void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};
using req_ptr = std::unique_ptr<X509_REQ, req_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
// Frees the extensions along with the stack that holds them, so it fits only lists that own their
// elements.
struct exts_free {
  void operator()(STACK_OF(X509_EXTENSION)* e) const { sk_X509_EXTENSION_pop_free(e, X509_EXTENSION_free); }
};
using exts_ptr = std::unique_ptr<STACK_OF(X509_EXTENSION), exts_free>;

// Returns null on a failed read so that the caller can ASSERT on it. On success it also checks
// that no input was left over.
req_ptr read_req(const bytes& der) {
  const unsigned char* p = der.data();
  req_ptr req(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())));
  if (req != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return req;
}

// Lets the encoder allocate the buffer, copies it and frees it. A negative result gives an empty
// vector, which then fails the caller's comparison.
bytes der_of(X509_REQ* req) {
  unsigned char* out = nullptr;
  const int n = i2d_X509_REQ(req, &out);
  bytes b(out, out + (n > 0 ? n : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// The key type is worked out from the DER itself, so one helper serves the RSA, P-256 and Ed25519
// keys.
pkey_ptr read_private(const bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// Ed25519 does its own hashing as part of the signature, so signing with it takes a null digest.
const EVP_MD* digest_for(const std::string& kind) { return kind == "ed25519" ? nullptr : EVP_sha256(); }

// What certtool says of the request's self-signature.
std::string certtool_self_signature(const std::string& dir, const bytes& der) {
  const std::string path = dir + "/ours_req.der";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before certtool opens it. The fixed names mean each call overwrites the files of the one
  // before.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(der.data()),
                                              static_cast<std::streamsize>(der.size()));
  const std::string info = dir + "/ours_req.txt";
  qz_test::certtool_run("certtool --crq-info --inder --infile " + path + " --outfile " + info);
  const auto text = qz_test::certtool_file(info);
  const std::string s(text.begin(), text.end());
  const auto at = s.find("Self signature: ");
  // The label is 16 characters long. For "Self signature: verified" at offset 0 the newline is at
  // 24, and 24 - 0 - 16 = 8 characters give "verified". A missing label gives an empty string,
  // which no caller accepts.
  return at == std::string::npos ? "" : s.substr(at + 16, s.find('\n', at) - at - 16);
}

// Builds the value in two layers: the text becomes a DER IA5String, and those bytes become the
// content of the extension's OCTET STRING. For "ext" the content is 16 03 65 78 74. The working
// objects are freed here, and the returned extension belongs to the caller.
X509_EXTENSION* comment_extension(const char* text) {
  ASN1_IA5STRING* s = ASN1_IA5STRING_new();
  ASN1_STRING_set(s, text, -1);
  unsigned char* der = nullptr;
  const int len = i2d_ASN1_IA5STRING(s, &der);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, der, len);
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, NID_Netscape_Comment, 0, os);
  ASN1_OCTET_STRING_free(os);
  CRYPTO_free(der, __FILE__, __LINE__);
  ASN1_IA5STRING_free(s);
  return ext;
}

TEST_F(ReqTest, CerttoolRequestsRoundTripAndVerify) {
  for (const char* kind : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(kind);
    const auto set = qz_test::certtool_pki(kind);
    QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
    req_ptr req = read_req(set.req);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(der_of(req.get()), set.req);
    // Versions are stored one lower than they are named, so 0 means version 1.
    EXPECT_EQ(X509_REQ_get_version(req.get()), 0);
    EVP_PKEY* pub = X509_REQ_get0_pubkey(req.get());
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(X509_REQ_verify(req.get(), pub), 1);
    pkey_ptr key = read_private(set.req_key);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(X509_REQ_check_private_key(req.get(), key.get()), 1);
    // The CA's key stands in for a key that does not belong to the request. The expected reason is
    // a mismatch of values, not of key types.
    pkey_ptr other = read_private(set.ca_key);
    EXPECT_EQ(X509_REQ_check_private_key(req.get(), other.get()), 0);
    EXPECT_EQ(qz_test::last_raised_error(),
              (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_REQ_CHECK_PRIVATE_KEY, X509_R_KEY_VALUES_MISMATCH,
                                     "crypto/x509/x509_req"}));
    ERR_clear_error();

    // The challenge password and the requested subject alternative name.
    const int pw = X509_REQ_get_attr_by_NID(req.get(), NID_challengePassword, -1);
    ASSERT_GE(pw, 0);
    EXPECT_EQ(X509_ATTRIBUTE_count(X509_REQ_get_attr(req.get(), pw)), 1);
    // The list is decoded afresh from the attribute and belongs to the caller, hence the owning
    // pointer.
    exts_ptr exts(X509_REQ_get_extensions(req.get()));
    ASSERT_NE(exts, nullptr);
    EXPECT_GE(X509v3_get_ext_by_NID(exts.get(), NID_X509v3_Subject_Alternative_Name, -1), 0);

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(X509_REQ_digest(req.get(), EVP_sha256(), md, &len), 1);
    EXPECT_EQ(len, 32u);
  }
}

TEST_F(ReqTest, SigningCoversAddedAttributesAndExtensions) {
  for (const char* kind : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(kind);
    const auto set = qz_test::certtool_pki(kind);
    QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
    req_ptr req = read_req(set.req);
    ASSERT_NE(req, nullptr);
    pkey_ptr key = read_private(set.req_key);
    ASSERT_NE(key, nullptr);

    // The attribute and extension operations alone already leave the kept
    // encoding behind.
    const unsigned char name[] = "Unstructured";
    ASSERT_EQ(X509_REQ_add1_attr_by_NID(req.get(), NID_unstructuredName, MBSTRING_ASC, name, -1), 1);
    // This check comes before signing, so the flag can only have been set by adding the attribute.
    // Were it still 0, the encoder could write the old bytes without the new attribute.
    EXPECT_EQ(req->req_info.enc.modified, 1);
    STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
    // Pushing hands the extension to the stack. Adding the list to the request below stores an
    // encoding of it, so the stack and its element are still freed here.
    sk_X509_EXTENSION_push(exts, comment_extension("added here"));
    // Uses the Microsoft attribute so that it sits beside the extension request certtool already
    // wrote, which gives the lookup further down two candidates.
    ASSERT_EQ(X509_REQ_add_extensions_nid(req.get(), exts, NID_Microsoft_Extension_Request), 1);
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    // Signing returns the signature's length, so success is any positive number, not 1.
    ASSERT_GT(X509_REQ_sign(req.get(), key.get(), digest_for(kind)), 0);

    const bytes der = der_of(req.get());
    // The checks from here on run on a request parsed from the new bytes, so they test what was
    // written and signed, not what the changed object holds in memory.
    req_ptr again = read_req(der);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(X509_REQ_verify(again.get(), X509_REQ_get0_pubkey(again.get())), 1);
    EXPECT_GE(X509_REQ_get_attr_by_NID(again.get(), NID_unstructuredName, -1), 0);
    EXPECT_GE(X509_REQ_get_attr_by_NID(again.get(), NID_Microsoft_Extension_Request, -1), 0);
    // extReq comes first in the list of extension attributes, whatever the
    // attribute order.
    exts_ptr requested(X509_REQ_get_extensions(again.get()));
    ASSERT_NE(requested, nullptr);
    // The list added above holds only a comment, so finding the alternative name proves that
    // certtool's own attribute was chosen.
    EXPECT_GE(X509v3_get_ext_by_NID(requested.get(), NID_X509v3_Subject_Alternative_Name, -1), 0);
    EXPECT_EQ(certtool_self_signature(set.dir, der), "verified");

    // Removing an attribute and signing with a context covers it too.
    const int pw = X509_REQ_get_attr_by_NID(again.get(), NID_challengePassword, -1);
    // Deleting detaches the attribute and returns it, so the caller has to free it.
    X509_ATTRIBUTE_free(X509_REQ_delete_attr(again.get(), pw));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest and key are bound to the context here, which is why X509_REQ_sign_ctx is given
    // neither.
    ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, digest_for(kind), nullptr, key.get()), 1);
    ASSERT_GT(X509_REQ_sign_ctx(again.get(), ctx), 0);
    EVP_MD_CTX_free(ctx);
    const bytes der2 = der_of(again.get());
    req_ptr third = read_req(der2);
    ASSERT_NE(third, nullptr);
    EXPECT_LT(X509_REQ_get_attr_by_NID(third.get(), NID_challengePassword, -1), 0);
    // The private key object also carries the public half, so it can verify directly.
    EXPECT_EQ(X509_REQ_verify(third.get(), key.get()), 1);
    EXPECT_EQ(certtool_self_signature(set.dir, der2), "verified");
  }
}

TEST_F(ReqTest, RequestFromACertificate) {
  for (const char* kind : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(kind);
    const auto set = qz_test::certtool_pki(kind);
    QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
    const auto ca_der = qz_test::certtool_file(set.dir + "/ca.der");
    const unsigned char* p = ca_der.data();
    X509* ca = d2i_X509(nullptr, &p, static_cast<long>(ca_der.size()));
    ASSERT_NE(ca, nullptr);
    pkey_ptr key = read_private(set.ca_key);
    // The request takes its subject and public key from the certificate. Signing with the CA's own
    // key is what makes the self-signature verify.
    req_ptr req(X509_to_X509_REQ(ca, key.get(), digest_for(kind)));
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(X509_REQ_get_version(req.get()), 0);
    EXPECT_EQ(X509_NAME_cmp(X509_REQ_get_subject_name(req.get()), X509_get_subject_name(ca)), 0);
    EXPECT_EQ(X509_REQ_check_private_key(req.get(), key.get()), 1);
    EXPECT_EQ(X509_REQ_verify(req.get(), X509_get0_pubkey(ca)), 1);
    EXPECT_EQ(certtool_self_signature(set.dir, der_of(req.get())), "verified");
    // Without a key the request stays unsigned.
    req_ptr unsigned_req(X509_to_X509_REQ(ca, nullptr, nullptr));
    ASSERT_NE(unsigned_req, nullptr);
    const ASN1_BIT_STRING* sig = nullptr;
    // The signature is lent by the request and is not freed; null skips the algorithm. Length 0
    // shows that the field exists but was not filled.
    X509_REQ_get0_signature(unsigned_req.get(), &sig, nullptr);
    EXPECT_EQ(ASN1_STRING_length(sig), 0);
    X509_free(ca);
  }
}

// A self-signed certificate from a request, valid from now for the days
// asked; the request's attributes ask for version 3.
TEST_F(ReqTest, CertificateFromARequest) {
  const auto set = qz_test::certtool_pki("rsa");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  const unsigned char* p = set.req.data();
  req_ptr req(d2i_X509_REQ(nullptr, &p, static_cast<long>(set.req.size())));
  ASSERT_NE(req, nullptr);
  pkey_ptr key = read_private(set.req_key);
  X509* x = X509_REQ_to_X509(req.get(), 30, key.get());
  ASSERT_NE(x, nullptr);
  // A stored 2 means version 3.
  EXPECT_EQ(X509_get_version(x), 2);
  EXPECT_EQ(X509_verify(x, key.get()), 1);
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(x), X509_REQ_get_subject_name(req.get())), 0);
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(x), X509_REQ_get_subject_name(req.get())), 0);
  int day = 0;
  int sec = 0;
  // The difference is split into whole days and leftover seconds. Exactly 30 and 0 shows that both
  // ends were set from the same moment, since two separate clock readings could differ by a
  // second.
  ASSERT_EQ(ASN1_TIME_diff(&day, &sec, X509_get0_notBefore(x), X509_get0_notAfter(x)), 1);
  EXPECT_EQ(day, 30);
  EXPECT_EQ(sec, 0);
  // The comparison has no result for equality: a time equal to now also counts as past and gives
  // -1. A certificate whose validity starts in this very second therefore passes.
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notBefore(x)), -1);
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notAfter(x)), 1);
  X509_free(x);
}

TEST_F(ReqTest, ExtensionAttributeChoice) {
  // Builds a request whose attributes are added in the order given. The comment text, "ext" or
  // "ms", records which attribute a list came from, so the caller can tell which one was picked.
  auto request_with = [](std::vector<std::pair<int, int>> attrs) {  // NID, value type
    req_ptr req(X509_REQ_new());
    for (auto [nid, type] : attrs) {
      STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
      sk_X509_EXTENSION_push(exts, comment_extension(nid == NID_Extension_Request ? "ext" : "ms"));
      unsigned char* der = nullptr;
      const int len = i2d_X509_EXTENSIONS(exts, &der);
      // Overwrites the tag byte 0x30 of the SEQUENCE. The length and content stay as they are, so
      // only the type of the attribute's value differs.
      if (type == V_ASN1_SET) der[0] = 0x31;  // the same content as a SET
      EXPECT_EQ(X509_REQ_add1_attr_by_NID(req.get(), nid, type, der, len), 1);
      CRYPTO_free(der, __FILE__, __LINE__);
      sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    }
    return req;
  };
  // Takes ownership of the list and frees it, so each result of X509_REQ_get_extensions can be
  // passed in directly. Null becomes "none".
  auto comment_of = [](STACK_OF(X509_EXTENSION)* exts) {
    if (exts == nullptr) return std::string("none");
    const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(X509v3_get_ext(exts, 0));
    // Skips the tag and length of the inner IA5String: "ext" is stored as 5 bytes, of which the 3
    // from offset 2 are the text. This relies on a one-byte length, which holds for texts up to
    // 127 bytes.
    std::string s(reinterpret_cast<const char*>(v->data) + 2, static_cast<size_t>(v->length - 2));
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    return s;
  };
  // The Microsoft attribute is added first, yet "ext" is expected, so the order of the NID list
  // decides and not the order in the request.
  req_ptr both = request_with({{NID_Microsoft_Extension_Request, V_ASN1_SEQUENCE}, {NID_Extension_Request, V_ASN1_SEQUENCE}});
  EXPECT_EQ(comment_of(X509_REQ_get_extensions(both.get())), "ext");
  req_ptr ms = request_with({{NID_Microsoft_Extension_Request, V_ASN1_SEQUENCE}});
  EXPECT_EQ(comment_of(X509_REQ_get_extensions(ms.get())), "ms");
  // The attribute is present but its value is a SET, so no extensions are returned, just as if it
  // were absent.
  req_ptr set = request_with({{NID_Extension_Request, V_ASN1_SET}});
  EXPECT_EQ(comment_of(X509_REQ_get_extensions(set.get())), "none");
  // The list of NIDs ends at a 0, so this one is empty and no attribute counts as an extension
  // request.
  int none[] = {0};
  // The setting belongs to the library, not to one request, so the old list is kept and put back
  // before the test ends. Otherwise later lookups in this process would use the empty one.
  int* saved = X509_REQ_get_extension_nids();
  X509_REQ_set_extension_nids(none);
  EXPECT_EQ(comment_of(X509_REQ_get_extensions(both.get())), "none");
  EXPECT_EQ(X509_REQ_extension_nid(NID_Extension_Request), 0);
  X509_REQ_set_extension_nids(saved);
  EXPECT_EQ(X509_REQ_extension_nid(NID_Extension_Request), 1);
  EXPECT_EQ(X509_REQ_extension_nid(NID_challengePassword), 0);
}

TEST_F(ReqTest, NewRequestWritesEmptyAttributes) {
  const auto set = qz_test::certtool_pki("p256");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  pkey_ptr key = read_private(set.req_key);
  ASSERT_NE(key, nullptr);
  req_ptr req(X509_REQ_new());
  ASSERT_EQ(X509_REQ_set_version(req.get(), 0), 1);
  X509_NAME* name = X509_NAME_new();
  // The -1 values mean that the text's length is measured and the entry is appended at the end;
  // the 0 starts a new name component.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Built"), -1, -1, 0);
  ASSERT_EQ(X509_REQ_set_subject_name(req.get(), name), 1);
  // The request keeps its own copy of the name, so this one is released straight away.
  X509_NAME_free(name);
  ASSERT_EQ(X509_REQ_set_pubkey(req.get(), key.get()), 1);
  EXPECT_EQ(X509_REQ_get_attr_count(req.get()), 0);
  ASSERT_GT(X509_REQ_sign(req.get(), key.get(), EVP_sha256()), 0);
  unsigned char* tbs = nullptr;
  // Encodes only the part that gets signed. Its attributes are the last field, so an empty set
  // shows up as the final two bytes: the tag a0 and length 00.
  const int n = i2d_re_X509_REQ_tbs(req.get(), &tbs);
  ASSERT_GT(n, 2);
  EXPECT_EQ(tbs[n - 2], 0xa0);
  EXPECT_EQ(tbs[n - 1], 0x00);
  CRYPTO_free(tbs, __FILE__, __LINE__);
  const bytes der = der_of(req.get());
  EXPECT_EQ(certtool_self_signature(set.dir, der), "verified");

  // Without the field a request reads with no attribute list at all.
  bytes body;
  // Appends one encoded field and frees its buffer, so the pointer passed in must not be used
  // again.
  auto append = [&body](unsigned char* der, int n) {
    body.insert(body.end(), der, der + n);
    CRYPTO_free(der, __FILE__, __LINE__);
  };
  unsigned char* part = nullptr;
  int n_part = i2d_ASN1_INTEGER(req->req_info.version, &part);
  append(part, n_part);
  // Must be null again before the next encoding: a non-null pointer would make the encoder write
  // into the buffer that append has just freed.
  part = nullptr;
  n_part = i2d_X509_NAME(req->req_info.subject, &part);
  append(part, n_part);
  part = nullptr;
  n_part = i2d_X509_PUBKEY(req->req_info.pubkey, &part);
  append(part, n_part);
  // Keeps the length within one byte, which is all the hand-built header below can express.
  ASSERT_LT(body.size(), 256u);
  bytes info = {0x30};
  // Lengths up to 127 stand alone, and larger ones need the prefix 0x81. A body of 100 bytes gives
  // 30 64, one of 200 bytes gives 30 81 c8.
  if (body.size() >= 128) info.push_back(0x81);
  info.push_back(static_cast<unsigned char>(body.size()));
  info.insert(info.end(), body.begin(), body.end());
  const unsigned char* p = info.data();
  X509_REQ_INFO* no_attrs = d2i_X509_REQ_INFO(nullptr, &p, static_cast<long>(info.size()));
  ASSERT_NE(no_attrs, nullptr);
  // A missing field leaves the pointer null, which code walking the attributes has to tell apart
  // from an empty list.
  EXPECT_EQ(no_attrs->attributes, nullptr);
  X509_REQ_INFO_free(no_attrs);
}

TEST_F(ReqTest, DamagedInputIsRefused) {
  const auto set = qz_test::certtool_pki("ed25519");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  // Cuts the input to nothing, inside the header, just after it, in the middle and one byte before
  // the end. Even the empty input has to queue an error.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, set.req.size() / 2, set.req.size() - 1}) {
    SCOPED_TRACE(cut);
    const bytes der(set.req.begin(), set.req.begin() + static_cast<long>(cut));
    const unsigned char* p = der.data();
    EXPECT_EQ(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())), nullptr);
    EXPECT_NE(ERR_peek_error(), 0u);
    ERR_clear_error();
  }
  bytes lying = set.req;
  // Byte 1 starts the length of the outer SEQUENCE, and 0x7f claims 127 bytes of content whatever
  // really follows.
  lying[1] = 0x7f;
  const unsigned char* p = lying.data();
  EXPECT_EQ(d2i_X509_REQ(nullptr, &p, static_cast<long>(lying.size())), nullptr);
  ERR_clear_error();
  // A key that cannot be decoded leaves the request readable but matching
  // no key.
  req_ptr req(X509_REQ_new());
  // The temporary key pointer lives until the end of the full expression, so the raw pointer stays
  // valid during the call.
  EXPECT_EQ(X509_REQ_check_private_key(req.get(), read_private(set.req_key).get()), 0);
  ERR_clear_error();
}

}  // namespace
