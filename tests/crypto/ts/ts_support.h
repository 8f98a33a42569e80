// What the time-stamp tests share: DER in and out of the records, and the
// records that asn1crypto writes (records_peer.py) in a fixture folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "crypto/pkcs7/pkcs7_support.h"
#include "crypto/x509/certtool_fixtures.h"
#include "support/missing_peer.h"
#include "support/python_peer.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/ts.h"
#include "tolvane/x509v3.h"

namespace ts_test {

using bytes = std::vector<unsigned char>;

// Decodes one record that the caller then owns, or gives null when d2i fails. d2i moves p past
// what it read, so p short of the end means leftover bytes; this is reported as a test failure,
// but the value is still returned.
template <class T>
T* decode(const bytes& der, T* (*d2i)(T**, const unsigned char**, long)) {
  const unsigned char* p = der.data();
  T* v = d2i(nullptr, &p, static_cast<long>(der.size()));
  if (v != nullptr && p != der.data() + der.size()) ADD_FAILURE() << "trailing bytes";
  return v;
}

// Encodes into a buffer that i2d allocates because out starts as null; it is copied and then
// released with the library's own CRYPTO_free. An empty result means that encoding failed.
template <class T>
bytes encode(T* v, int (*i2d)(T*, unsigned char**)) {
  unsigned char* out = nullptr;
  const int len = i2d(v, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// A folder of this test process, removed when the process ends.
struct process_folder {
  std::string path;
  // The process id keeps programs that run at the same time apart: "ts_records" in process 1234
  // ends in "ts_records_1234". An error while creating the folder is not reported here and shows
  // up when a file is written.
  explicit process_folder(const std::string& name)
      : path(::testing::TempDir() + name + "_" + std::to_string(getpid())) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
  }
  // Runs at the end of the scope for a local folder and at exit for the static one below. The
  // error_code form keeps a failed removal from throwing out of the destructor. A copy of this
  // object would remove the same folder, so pass it by reference.
  ~process_folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The folder of asn1crypto's records, written once per test process (ctest
// runs the tests of one program side by side).
inline const std::string& peer_records() {
  // Declared before dir because the lambda uses it. Both are function statics, so the script runs
  // at the first call and later calls reuse its result, including a failed one.
  static const process_folder folder("ts_records");
  static const std::string dir = [] {
    const std::string& d = folder.path;
    std::ifstream in(std::string(QZ_TESTS_DIR) + "/crypto/ts/records_peer.py");
    const std::string script((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // The shared prelude goes in front, so the script can use what it defines.
    x509_test::write_text(d + "/records_peer.py", std::string(qz_test::python_prelude) + script);
    // The script is started only if the folder could be made. Either failure gives an empty
    // string, which TS_REQUIRE_PEER_RECORDS tests for.
    if (!x509_test::run_quiet("mkdir -p " + d) ||
        !x509_test::run_quiet("/usr/bin/python3 " + d + "/records_peer.py " + d))
      return std::string();
    return d;
  }();
  return dir;
}

// Use this before peer_record: with no records the folder name is empty, and peer_record would
// look for "/name" in the root folder.
#define TS_REQUIRE_PEER_RECORDS() \
  QZ_REQUIRE_PEER(!ts_test::peer_records().empty(), "python3 with asn1crypto")

inline bytes peer_record(const std::string& name) {
  return x509_test::read_bytes(peer_records() + "/" + name);
}

// A time-stamping certificate (critical extended key usage timeStamping)
// for the key of certtool's RSA leaf, issued by certtool's RSA CA.
struct tsa_identity {
  pkcs7_test::x509_ptr cert;
  pkcs7_test::pkey_ptr key;
  pkcs7_test::x509_ptr ca;
};

// The eku text goes to the extension parser as it is, so a test can ask for another purpose:
// "serverAuth" gives a certificate that TS_RESP_CTX_set_signer_cert refuses.
inline tsa_identity make_tsa(const char* eku = "critical,timeStamping") {
  tsa_identity tsa{pkcs7_test::x509_ptr(X509_new()), pkcs7_test::private_key("rsa", "leaf"),
                   pkcs7_test::certificate("rsa", "ca")};
  auto ca_key = pkcs7_test::private_key("rsa", "ca");
  X509* x = tsa.cert.get();
  // Versions count from zero, so 2 means v3, the version that may carry extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 5);
  // The issuer must equal the CA's subject, or no path from this certificate to the CA can be
  // built.
  X509_set_issuer_name(x, X509_get_subject_name(tsa.ca.get()));
  X509_NAME* subject = X509_NAME_new();
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Quorza TSA"), -1, -1, 0);
  X509_set_subject_name(x, subject);
  X509_NAME_free(subject);
  // Valid from an hour ago until 365 days ahead, counted from the run, so the certificate does not
  // go out of date with the sources.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
  X509_set_pubkey(x, tsa.key.get());
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Extended_Key_Usage, eku);
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
  // Signing comes last because the signature covers all the fields set above; a later change would
  // break it.
  X509_sign(x, ca_key.get(), EVP_sha256());
  return tsa;
}

// ---- A responder over that identity ----

inline constexpr const char default_policy[] = "1.2.3.4.1";
// Accepted when a request names it, whereas default_policy is also used when the request names
// none.
inline constexpr const char other_policy[] = "1.2.3.4.2";

struct ctx_free {
  void operator()(TS_RESP_CTX* c) const { TS_RESP_CTX_free(c); }
};
using ctx_ptr = std::unique_ptr<TS_RESP_CTX, ctx_free>;
struct resp_free {
  void operator()(TS_RESP* r) const { TS_RESP_free(r); }
};
using resp_ptr = std::unique_ptr<TS_RESP, resp_free>;

// Builds a context that grants the default request_form. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value. Each policy object is freed after its setter,
// which keeps its own copy.
inline ctx_ptr responder(const ts_test::tsa_identity& tsa) {
  ctx_ptr ctx(TS_RESP_CTX_new());
  EXPECT_EQ(TS_RESP_CTX_set_signer_cert(ctx.get(), tsa.cert.get()), 1);
  EXPECT_EQ(TS_RESP_CTX_set_signer_key(ctx.get(), tsa.key.get()), 1);
  ASN1_OBJECT* policy = OBJ_txt2obj(default_policy, 1);
  EXPECT_EQ(TS_RESP_CTX_set_def_policy(ctx.get(), policy), 1);
  ASN1_OBJECT_free(policy);
  policy = OBJ_txt2obj(other_policy, 1);
  EXPECT_EQ(TS_RESP_CTX_add_policy(ctx.get(), policy), 1);
  ASN1_OBJECT_free(policy);
  EXPECT_EQ(TS_RESP_CTX_add_md(ctx.get(), EVP_sha256()), 1);
  EXPECT_EQ(TS_RESP_CTX_add_md(ctx.get(), EVP_sha384()), 1);
  return ctx;
}

// A request for a SHA-256 imprint of "abc" (or what the case makes of it).
struct request_form {
  long version = 1;
  int md_nid = NID_sha256;
  // Not derived from md_nid: change both together, such as NID_sha384 with 48, unless the mismatch
  // is what the test is after.
  int digest_length = 32;
  bool integer_parameter = false;
  const char* policy = nullptr;
  bool nonce = true;
  bool cert_req = true;
  bool extension = false;
};

// Builds the request field by field, encodes it and frees it. Equal forms give equal bytes, nonce
// included, so a test can rebuild the request that a token answers.
inline bytes request_der(const request_form& f) {
  TS_REQ* req = TS_REQ_new();
  TS_REQ_set_version(req, f.version);
  X509_ALGOR* alg = req->msg_imprint->hash_algo;
  if (f.integer_parameter) {
    ASN1_INTEGER* one = ASN1_INTEGER_new();
    ASN1_INTEGER_set(one, 1);
    // X509_ALGOR_set0 takes over the integer, so it is not freed here, unlike the policy and the
    // nonce below, which their setters copy.
    X509_ALGOR_set0(alg, OBJ_nid2obj(f.md_nid), V_ASN1_INTEGER, one);
  } else {
    X509_ALGOR_set0(alg, OBJ_nid2obj(f.md_nid), V_ASN1_NULL, nullptr);
  }
  // A filler of 0xAB bytes in the wanted length; no data is digested.
  std::vector<unsigned char> digest(static_cast<size_t>(f.digest_length), 0xAB);
  TS_MSG_IMPRINT_set_msg(req->msg_imprint, digest.data(), f.digest_length);
  if (f.policy != nullptr) {
    ASN1_OBJECT* policy = OBJ_txt2obj(f.policy, 1);
    TS_REQ_set_policy_id(req, policy);
    ASN1_OBJECT_free(policy);
  }
  if (f.nonce) {
    ASN1_INTEGER* nonce = ASN1_INTEGER_new();
    // Fits a 32-bit signed long, so it is the same number on all hosts.
    ASN1_INTEGER_set(nonce, 0x5A5A5A5A);
    TS_REQ_set_nonce(req, nonce);
    ASN1_INTEGER_free(nonce);
  }
  TS_REQ_set_cert_req(req, f.cert_req);
  if (f.extension) {
    // Basic Constraints serves as an example of an extension that the responder does not accept by
    // itself.
    X509_EXTENSION* ext =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Basic_Constraints, "CA:FALSE");
    TS_REQ_add_ext(req, ext, -1);
    X509_EXTENSION_free(ext);
  }
  bytes der = ts_test::encode(req, i2d_TS_REQ);
  TS_REQ_free(req);
  return der;
}

// Sends one request and hands the response to the caller. The memory BIO reads the caller's bytes
// without copying them, so they must live until the call returns. The two checks make sure after
// every answer that the context has let go of the request and the TSTInfo, as it must before it is
// used again.
inline resp_ptr answer(TS_RESP_CTX* ctx, const bytes& request) {
  BIO* in = BIO_new_mem_buf(request.data(), static_cast<int>(request.size()));
  resp_ptr resp(TS_RESP_create_response(ctx, in));
  BIO_free(in);
  EXPECT_EQ(TS_RESP_CTX_get_request(ctx), nullptr);
  EXPECT_EQ(TS_RESP_CTX_get_tst_info(ctx), nullptr);
  return resp;
}

}  // namespace ts_test
