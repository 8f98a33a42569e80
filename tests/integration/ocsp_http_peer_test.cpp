// The HTTP exchange against real servers on loopback: OCSP requests to
// NSS's httpserv (blocking, and through a non-blocking connect BIO), and
// a certificate, a CRL and a missing file fetched from Python's HTTP
// server; through the interface, over the stand-in's socket library.
#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "crypto/ocsp/loopback_peers.h"
#include "support/missing_peer.h"

namespace {

using ocsp_test::loopback_server;
using ocsp_test::nss_pki;
using ocsp_test::serve_pki;

// BIO_new_mem_buf reads text in place, so text must outlive the BIO. A file that is absent or
// holds no certificate gives null, which the tests catch with an assertion; otherwise the caller
// owns the certificate and frees it.
X509* nss_cert(const nss_pki& pki, const char* name) {
  std::ifstream file(pki.path(name), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  X509* x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return x;
}

class OcspHttpPeerTest : public qz_test::SocketApplicationTest {
 protected:
  // A request for the certificate; the id stays with the caller.
  static OCSP_REQUEST* request_for(OCSP_CERTID* id) {
    OCSP_REQUEST* req = OCSP_REQUEST_new();
    // OCSP_request_add0_id takes ownership of the id it is given. Passing a duplicate lets the
    // request free its own and leaves the caller's id valid for looking up the status afterwards.
    OCSP_request_add0_id(req, OCSP_CERTID_dup(id));
    return req;
  }
  // Negative results tell the failing step apart: -2 for no response or an unsuccessful one, -3
  // for a response without a basic response, -4 for an id it does not list. Otherwise the
  // certificate status comes back, such as V_OCSP_CERTSTATUS_GOOD.
  static int status_in(OCSP_RESPONSE* resp, OCSP_CERTID* id,
                       ASN1_GENERALIZEDTIME** revtime = nullptr) {
    if (resp == nullptr || OCSP_response_status(resp) != OCSP_RESPONSE_STATUS_SUCCESSFUL) return -2;
    OCSP_BASICRESP* bs = OCSP_response_get1_basic(resp);
    int status = -3;
    int reason = 0;
    ASN1_GENERALIZEDTIME* rev = nullptr;
    ASN1_GENERALIZEDTIME* thisupd = nullptr;
    ASN1_GENERALIZEDTIME* nextupd = nullptr;
    if (bs != nullptr && !OCSP_resp_find_status(bs, id, &status, &reason, &rev, &thisupd, &nextupd))
      status = -4;
    // rev points into the basic response freed below, so the caller gets a copy that it must free.
    // *revtime stays as it was when there is no revocation time.
    if (revtime != nullptr && rev != nullptr) *revtime = ASN1_STRING_dup(rev);
    OCSP_BASICRESP_free(bs);
    return status;
  }
};

// A macro and not a function, because a fatal assertion returns only from the function it stands
// in, and here that has to be the test itself.
#define QZ_REQUIRE_NSS()                                                                          \
  QZ_REQUIRE_PEER(qz_test::program_at_hand("httpserv") && qz_test::program_at_hand("certutil") && \
                      qz_test::program_at_hand("crlutil"),                                        \
                  "NSS tools (httpserv, certutil, crlutil)");                                     \
  ASSERT_FALSE(nss_pki::get().dir().empty()) << "certutil could not make the database"

TEST_F(OcspHttpPeerTest, HttpservAnswersGoodRevokedAndUnknown) {
  QZ_REQUIRE_NSS();
  QZ_REQUIRE_SERVE_PKI();
  const nss_pki& pki = nss_pki::get();
  loopback_server server;
  ASSERT_TRUE(server.start(pki.dir(), ocsp_test::httpserv_command(pki)));
  X509* ca = nss_cert(pki, "ca.pem");
  X509* leaf = nss_cert(pki, "leaf.pem");
  X509* revoked = nss_cert(pki, "revoked.pem");
  // These two come from a different PKI, so their id names an issuer httpserv does not answer for,
  // which is what draws the unknown status.
  X509* foreign_ca = serve_pki::get().cert("ca.pem");
  X509* foreign_leaf = serve_pki::get().cert("leaf.pem");
  ASSERT_TRUE(ca && leaf && revoked && foreign_ca && foreign_leaf);
  struct {
    const char* name;
    OCSP_CERTID* id;
    int status;
  } cases[] = {
      {"good", OCSP_cert_to_id(nullptr, leaf, ca), V_OCSP_CERTSTATUS_GOOD},
      {"revoked", OCSP_cert_to_id(nullptr, revoked, ca), V_OCSP_CERTSTATUS_REVOKED},
      {"unknown issuer", OCSP_cert_to_id(nullptr, foreign_leaf, foreign_ca),
       V_OCSP_CERTSTATUS_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BIO* cbio = BIO_new_connect(server.host_port().c_str());
    ASSERT_EQ(BIO_do_connect(cbio), 1);
    OCSP_REQUEST* req = request_for(c.id);
    OCSP_RESPONSE* resp = OCSP_sendreq_bio(cbio, "/ocsp", req);
    ASN1_GENERALIZEDTIME* revtime = nullptr;
    EXPECT_EQ(status_in(resp, c.id, &revtime), c.status);
    if (c.status == V_OCSP_CERTSTATUS_REVOKED) {
      EXPECT_NE(revtime, nullptr);
      if (revtime != nullptr)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(revtime->data), revtime->length),
                  "20260102000000Z");
    }
    ASN1_STRING_free(revtime);
    OCSP_RESPONSE_free(resp);
    OCSP_REQUEST_free(req);
    OCSP_CERTID_free(c.id);
    BIO_free_all(cbio);
  }
  for (X509* x : {ca, leaf, revoked, foreign_ca, foreign_leaf}) X509_free(x);
}

TEST_F(OcspHttpPeerTest, NonBlockingConnectBioRetriesUntilTheResponse) {
  QZ_REQUIRE_NSS();
  const nss_pki& pki = nss_pki::get();
  loopback_server server;
  ASSERT_TRUE(server.start(pki.dir(), ocsp_test::httpserv_command(pki)));
  X509* ca = nss_cert(pki, "ca.pem");
  X509* leaf = nss_cert(pki, "leaf.pem");
  ASSERT_TRUE(ca && leaf);
  OCSP_CERTID* id = OCSP_cert_to_id(nullptr, leaf, ca);
  OCSP_REQUEST* req = request_for(id);
  // With no value and length 0 a random nonce is generated. It has to go in before
  // OCSP_sendreq_new, which encodes the request. OCSP_check_nonce later answers -1, its result for
  // a nonce present in the request alone.
  ASSERT_EQ(OCSP_request_add1_nonce(req, nullptr, 0), 1);

  BIO* cbio = BIO_new_connect(server.host_port().c_str());
  // Set before connecting, so that the connect itself can report a retry instead of blocking.
  BIO_set_nbio(cbio, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int rc;
  // A result of 0 or less with the retry flag set means the connect is still under way. A real
  // failure leaves the flag clear and ends the loop at once, and the deadline ends one that never
  // completes; the assertion below catches both.
  while ((rc = static_cast<int>(BIO_do_connect(cbio))) <= 0 && BIO_should_retry(cbio) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(rc, 1);
  // The request is encoded into the context here, and -1 selects the default limit on line length.
  // The context does not own the BIO, so both are freed separately below.
  OCSP_REQ_CTX* rctx = OCSP_sendreq_new(cbio, "/ocsp", req, -1);
  ASSERT_NE(rctx, nullptr);
  OCSP_RESPONSE* resp = nullptr;
  // Whether a read finds nothing yet depends on the server's pace; the
  // trickled replies below make sure of it.
  while ((rc = OCSP_sendreq_nbio(&resp, rctx)) == -1 &&
         std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(BIO_should_retry(cbio));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(status_in(resp, id), V_OCSP_CERTSTATUS_GOOD);
  OCSP_BASICRESP* bs = resp != nullptr ? OCSP_response_get1_basic(resp) : nullptr;
  ASSERT_NE(bs, nullptr);
  // httpserv copies no nonce.
  EXPECT_EQ(OCSP_check_nonce(req, bs), -1);
  OCSP_BASICRESP_free(bs);
  OCSP_RESPONSE_free(resp);
  OCSP_REQ_CTX_free(rctx);
  BIO_free_all(cbio);
  OCSP_REQUEST_free(req);
  OCSP_CERTID_free(id);
  X509_free(ca);
  X509_free(leaf);
}

// Over a server that sends a byte at a time, the non-blocking connect BIO
// reports would-block reads as retries, and the machine asks to be called
// again until the reply is complete.
TEST_F(OcspHttpPeerTest, TrickledRepliesThroughANonBlockingConnectBio) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("python3"), "python3");
  char pattern[] = "/tmp/qz_ocsp_trickle_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  struct {
    const char* name;
    std::string reply;
    // What OCSP_sendreq_nbio must finally return. data is the expected error text and is compared
    // only when this is 0.
    int result;
    const char* data;
  } cases[] = {
      {"try later",
       std::string("HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\n\r\n") +
           std::string("\x30\x03\x0a\x01\x03", 5),
       1, nullptr},
      {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0,
       "Code=404,Reason=Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary destroyed at the end of this statement, so the reply is flushed
    // and closed before the server starts.
    std::ofstream(dir + "/reply", std::ios::binary) << c.reply;
    loopback_server server;
    ASSERT_TRUE(server.start(dir, ocsp_test::trickle_server_command(dir + "/reply")));
    BIO* cbio = BIO_new_connect(server.host_port().c_str());
    BIO_set_nbio(cbio, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rc;
    while ((rc = static_cast<int>(BIO_do_connect(cbio))) <= 0 && BIO_should_retry(cbio) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rc, 1);
    OCSP_REQUEST* req = OCSP_REQUEST_new();
    OCSP_REQ_CTX* rctx = OCSP_sendreq_new(cbio, "/", req, -1);
    OCSP_RESPONSE* resp = nullptr;
    int retries = 0;
    // Emptied here so that the last error read after the loop can only come from this exchange.
    ERR_clear_error();
    while ((rc = OCSP_sendreq_nbio(&resp, rctx)) == -1 &&
           std::chrono::steady_clock::now() < deadline) {
      EXPECT_TRUE(BIO_should_retry(cbio));
      ++retries;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(rc, c.result);
    // The reply takes 2 ms a byte, so reads found nothing yet several
    // times, however slowly this side runs.
    EXPECT_GE(retries, 3);
    // The result 1 speaks for the exchange only: a reply that says try later is still received and
    // decoded in full, and its refusal shows in the response status.
    if (c.result == 1) {
      EXPECT_EQ(OCSP_response_status(resp), OCSP_RESPONSE_STATUS_TRYLATER);
    } else {
      const char* data = nullptr;
      int flags = 0;
      // data points into the error queue, so it is compared before ERR_clear_error below releases
      // it.
      ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
      EXPECT_STREQ(data, c.data);
    }
    ERR_clear_error();
    OCSP_RESPONSE_free(resp);
    OCSP_REQ_CTX_free(rctx);
    OCSP_REQUEST_free(req);
    BIO_free_all(cbio);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(OcspHttpPeerTest, CertificateAndCrlFetchedWithGet) {
  QZ_REQUIRE_NSS();
  QZ_REQUIRE_PEER(qz_test::program_at_hand("python3"), "python3");
  const nss_pki& pki = nss_pki::get();
  loopback_server server;
  ASSERT_TRUE(server.start(pki.dir(), ocsp_test::file_server_command(pki.dir())));

  // One exchange of a GET for the path, its result and the error data.
  auto fetch = [&](const char* path, auto decode, auto** out) {
    BIO* cbio = BIO_new_connect(server.host_port().c_str());
    EXPECT_EQ(BIO_do_connect(cbio), 1);
    // 0 selects the default limit on line length. The request line must be written before the
    // header, as both are appended to the same buffer.
    OCSP_REQ_CTX* rctx = OCSP_REQ_CTX_new(cbio, 0);
    EXPECT_EQ(OCSP_REQ_CTX_http(rctx, "GET", path), 1);
    EXPECT_EQ(OCSP_REQ_CTX_add1_header(rctx, "Host", "127.0.0.1"), 1);
    int rc;
    // decode sends the request, reads the reply and parses its body, going as far in each call as
    // the BIO allows. A -1 without the retry flag ends the loop, so a broken connection cannot
    // keep it running.
    do {
      rc = decode(rctx, out);
    } while (rc == -1 && BIO_should_retry(cbio));
    OCSP_REQ_CTX_free(rctx);
    BIO_free_all(cbio);
    return rc;
  };
  // Called as lambdas: the call forms are macros.
  auto fetch_cert = [](OCSP_REQ_CTX* rctx, X509** x) { return X509_http_nbio(rctx, x); };
  auto fetch_crl = [](OCSP_REQ_CTX* rctx, X509_CRL** x) { return X509_CRL_http_nbio(rctx, x); };
  X509* cert = nullptr;
  ASSERT_EQ(fetch("/leaf.der", fetch_cert, &cert), 1);
  EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(cert)), 1234);
  X509_free(cert);
  X509_CRL* crl = nullptr;
  ASSERT_EQ(fetch("/ca.crl", fetch_crl, &crl), 1);
  ASSERT_EQ(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(crl)), 1);
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(
                sk_X509_REVOKED_value(X509_CRL_get_REVOKED(crl), 0))),
            77);
  X509_CRL_free(crl);

  ERR_clear_error();
  // The pointer still holds the freed certificate's address; once cleared, it can show that the
  // failed fetch stored nothing.
  cert = nullptr;
  EXPECT_EQ(fetch("/missing.der", fetch_cert, &cert), 0);
  EXPECT_EQ(cert, nullptr);
  EXPECT_EQ(ERR_peek_last_error(),
            ERR_PACK(ERR_LIB_OCSP, OCSP_F_PARSE_HTTP_LINE1, OCSP_R_SERVER_RESPONSE_ERROR));
  const char* data = nullptr;
  int flags = 0;
  // The exchange fails at the status line, and the error data carries the code together with the
  // reason text the server sent.
  ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_STREQ(data, "Code=404,Reason=File not found");
  ERR_clear_error();
}

}  // namespace
