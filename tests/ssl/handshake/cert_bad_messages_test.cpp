// Certificate messages of TLS 1.2 damaged on their way between our client
// and our server (with client authentication and the server's CA names):
// the receiver ends the handshake with the reason of the fault and the
// sender gets the matching alert.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/cert_fixture.h"
#include "tests/ssl/handshake/rewriting_link.h"

namespace {

using namespace cert_test;

constexpr int kCertificate = 11;
constexpr int kServerKeyExchange = 12;
constexpr int kCertificateRequest = 13;
constexpr int kCertificateVerify = 15;

// These helpers read and write the big-endian lengths of the handshake messages, three bytes wide
// in Certificate and two elsewhere. at() throws on an offset outside the body, so a rewrite aimed
// at the wrong layout fails the test instead of touching other memory.
std::size_t get3(const Bytes& b, std::size_t at) {
  return std::size_t{b.at(at)} << 16 | std::size_t{b.at(at + 1)} << 8 | b.at(at + 2);
}
void put3(Bytes& b, std::size_t at, std::size_t v) {
  b.at(at) = static_cast<unsigned char>(v >> 16);
  b.at(at + 1) = static_cast<unsigned char>(v >> 8);
  b.at(at + 2) = static_cast<unsigned char>(v);
}
std::size_t get2(const Bytes& b, std::size_t at) {
  return std::size_t{b.at(at)} << 8 | b.at(at + 1);
}
void put2(Bytes& b, std::size_t at, std::size_t v) {
  b.at(at) = static_cast<unsigned char>(v >> 8);
  b.at(at + 1) = static_cast<unsigned char>(v);
}

// A Certificate body: a byte more inside its first entry, both lengths
// counting it.
void pad_first_certificate(Bytes& b) {
  // The list length is at 0, the first entry's length at 3 and the certificate at 6. For a lone
  // 800-byte certificate the byte goes in at 806, the entry length becomes 801 and the list length
  // 803 becomes 804. The framing stays consistent, so only parsing the certificate can find the
  // extra byte.
  const std::size_t entry_end = 6 + get3(b, 3);
  b.insert(b.begin() + static_cast<long>(entry_end), 0);
  put3(b, 3, get3(b, 3) + 1);
  put3(b, 0, get3(b, 0) + 1);
}

// Offset of a CertificateRequest's CA-name list (its 2-byte length).
std::size_t ca_names_at(const Bytes& b) {
  // The body starts with a count byte and that many certificate types, then the signature
  // algorithms with a 2-byte length. With 3 types and 40 bytes of algorithms, sigalgs_at is 4 and
  // the CA names start at 46.
  const std::size_t sigalgs_at = 1 + b.at(0);
  return sigalgs_at + 2 + get2(b, sigalgs_at);
}

struct Case {
  const char* name;
  bool to_server;  // the client's message is rewritten
  int message_type;
  RewritingLink::Rewrite rewrite;
  int reason;  // of the side that receives it
  int alert;
};

const Case kCases[] = {
    {"server Certificate: empty list", false, kCertificate,
     [](Bytes& b) {
       // A list length of zero and no entries, which a TLS 1.2 server may not send.
       b = {0, 0, 0};
     },
     SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"server Certificate: entry longer than the list", false, kCertificate,
     [](Bytes& b) { put3(b, 3, get3(b, 3) + 1); }, SSL_R_CERT_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"server Certificate: entry that is no certificate", false, kCertificate,
     [](Bytes& b) { b.at(6) = 0x31; }, ERR_R_ASN1_LIB, SSL_AD_BAD_CERTIFICATE},
    {"server Certificate: a byte after the certificate in its entry", false, kCertificate,
     pad_first_certificate, SSL_R_CERT_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"server Certificate: a byte after the list", false, kCertificate,
     [](Bytes& b) { b.push_back(0); }, SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"ServerKeyExchange: signature changed", false, kServerKeyExchange,
     [](Bytes& b) { b.back() ^= 0x01; }, SSL_R_BAD_SIGNATURE, SSL_AD_DECRYPT_ERROR},
    {"CertificateRequest: a byte after the CA name in its entry", false, kCertificateRequest,
     [](Bytes& b) {
       const std::size_t list = ca_names_at(b);
       // list + 2 holds the first name's length and list + 4 its first byte. With the list at 46
       // and a 30-byte name the byte goes in at 80. That is behind both length fields, so their
       // offsets still hold when they are raised by one to match.
       b.insert(b.begin() + static_cast<long>(list + 4 + get2(b, list + 2)), 0);
       put2(b, list + 2, get2(b, list + 2) + 1);
       put2(b, list, get2(b, list) + 1);
     },
     SSL_R_CA_DN_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"CertificateRequest: CA name longer than the list", false, kCertificateRequest,
     [](Bytes& b) {
       const std::size_t list = ca_names_at(b);
       // Only the name's length grows. The server lists a single CA, so the name now runs one byte
       // past the end of the list.
       put2(b, list + 2, get2(b, list + 2) + 1);
     },
     SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"client Certificate: a byte after the certificate in its entry", true, kCertificate,
     pad_first_certificate, SSL_R_CERT_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"CertificateVerify: signature changed", true, kCertificateVerify,
     [](Bytes& b) { b.back() ^= 0x01; }, SSL_R_BAD_SIGNATURE, SSL_AD_DECRYPT_ERROR},
    {"CertificateVerify: signature shorter than its length", true, kCertificateVerify,
     [](Bytes& b) { b.pop_back(); }, SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"CertificateVerify: empty signature", true, kCertificateVerify,
     [](Bytes& b) {
       // Keeps the two bytes of the signature scheme and sets the signature length to zero, so the
       // message is complete and only the signature is missing.
       b = {b.at(0), b.at(1), 0, 0};
     },
     SSL_R_WRONG_SIGNATURE_SIZE, SSL_AD_DECODE_ERROR},
    {"CertificateVerify: an RSA scheme for the ECDSA key", true, kCertificateVerify,
     [](Bytes& b) { put2(b, 0, 0x0401); }, SSL_R_WRONG_SIGNATURE_TYPE, SSL_AD_ILLEGAL_PARAMETER},
};

// How each side's handshake ended: 1 done, else the reason of its last
// error, which its fatal path raised (an alert received shows as its
// offset reason).
struct Ends {
  // 0 means still running, which is also what a stalled side keeps; it matches no expected reason.
  int client = 0;
  int server = 0;
};

// One call for one side. A side that has ended is not called again, so a later call cannot replace
// its recorded reason.
int step(SSL* s, int& end) {
  if (end != 0) return end;
  // The queue belongs to the thread and both sides run on it; what the peer queued must not be
  // taken for this side's error.
  ERR_clear_error();
  const int r = SSL_do_handshake(s);
  if (r == 1) {
    end = 1;
  } else if (const int e = SSL_get_error(s, r);
             e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
    // A certificate that does not parse can queue errors of the ASN.1 code before the handshake
    // adds its own, so the first entry would not be the one to compare.
    end = ERR_GET_REASON(ERR_peek_last_error());
    if (end == 0) end = -1;
  }
  return end;
}

class CertBadMessages : public CertPairTest {};

TEST_F(CertBadMessages, EachFaultEndsWithItsReasonAndAlert) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // TLS 1.2 sends these messages unencrypted, so they can be rewritten on the way; TLS 1.3
    // encrypts its certificate messages. The ECDHE-RSA suite brings a signed ServerKeyExchange,
    // which one case damages.
    ctx_ptr client_ctx = cert_context(false, kTls12, 0, "ECDHE-RSA-AES128-GCM-SHA256");
    ctx_ptr server_ctx = cert_context(true, kTls12);
    use_kind(server_ctx.get(), "rsa");
    trust(client_ctx.get(), "rsa");
    // The client's key is ECDSA, which makes an RSA scheme in its CertificateVerify the wrong
    // type.
    use_kind(client_ctx.get(), "ecdsa");
    // Asking for a peer certificate makes the server send a CertificateRequest and the client
    // answer with Certificate and CertificateVerify.
    trust(server_ctx.get(), "ecdsa", SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
    const x509_ptr ca = ssl_test::certtool_cert("ecdsa", "ca");
    // Puts one name into the CertificateRequest's list; the cases that edit the first CA name need
    // an entry there.
    ASSERT_EQ(SSL_CTX_add_client_CA(server_ctx.get(), ca.get()), 1);
    ssl_ptr client(SSL_new(client_ctx.get()));
    ssl_ptr server(SSL_new(server_ctx.get()));
    RewritingLink link(client.get(), server.get());
    link.rewrite(c.to_server, c.message_type, c.rewrite);
    Ends ends;
    // Keeps going until both sides have ended, so the alert still reaches the sender after the
    // receiver has failed.
    for (int round = 0; round < 50 && (ends.client == 0 || ends.server == 0); ++round) {
      step(client.get(), ends.client);
      link.pump();
      step(server.get(), ends.server);
      link.pump();
    }
    // Leaves no errors in the thread's queue for the next case.
    ERR_clear_error();
    EXPECT_EQ(c.to_server ? ends.server : ends.client, c.reason);
    EXPECT_EQ(c.to_server ? ends.client : ends.server, SSL_AD_REASON_OFFSET + c.alert);
  }
}

}  // namespace
