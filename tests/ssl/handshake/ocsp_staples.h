// OCSP responses to staple (with SCT lists when asked), made by
// ocsp_response.py (asn1crypto and pycryptodome) from DER files, and the
// client's judgement of a staple: its bytes, the status it gives the leaf
// and whether its signature verifies under the trusted CA. Integration tests include it after the
// call forms, so that its library calls go through the interface.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/python_peer.h"
#include "tolvane/ocsp.h"
#include "tolvane/ssl.h"
#include "tolvane/x509.h"

namespace ocsp_staple {

using bytes = std::vector<unsigned char>;

// The status type of OCSP and the servername-style callback answers.
constexpr int kStatusTypeOcsp = 1;
constexpr int kCallbackOk = 0;
constexpr int kCallbackAlertFatal = 2;

inline bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The TLS encoding of an SCT list.
inline bytes sct_list(const std::vector<bytes>& scts) {
  bytes list(2);  // the length, filled in at the end
  for (const bytes& sct : scts) {
    list.push_back(static_cast<unsigned char>(sct.size() >> 8));
    list.push_back(static_cast<unsigned char>(sct.size()));
    for (unsigned char c : sct) list.push_back(c);
  }
  list[0] = static_cast<unsigned char>((list.size() - 2) >> 8);
  list[1] = static_cast<unsigned char>(list.size() - 2);
  return list;
}

// The response for `subject` under `issuer` ("good", "revoked" or
// "unknown"), written to `out` and returned; empty when the generator
// failed. SCTs, when given, go into the single response's extension.
inline bytes make_response(const std::string& issuer, const std::string& issuer_key,
                           const std::string& subject, const std::string& status,
                           const std::string& out, const std::vector<bytes>& scts = {}) {
  const std::string script = std::string(QZ_TESTS_DIR) + "/ssl/handshake/ocsp_response.py";
  std::string argv = "['ocsp_response.py', '" + issuer + "', '" + issuer_key + "', '" + subject +
                     "', '" + status + "', '" + out + "'";
  if (!scts.empty()) {
    static const char digits[] = "0123456789abcdef";
    argv += ", '";
    for (unsigned char c : sct_list(scts)) argv += {digits[c >> 4], digits[c & 15]};
    argv += "'";
  }
  const std::string program = std::string(qz_test::python_prelude) + "sys.argv = " + argv +
                              "]\nexec(open('" + script + "').read())";
  const std::string runner = out + ".py";
  std::ofstream(runner, std::ios::binary) << program;
  const int rc = std::system(("/usr/bin/python3 " + runner + " >/dev/null 2>&1").c_str());
  std::remove(runner.c_str());
  return rc == 0 ? read_file(out) : bytes();
}

// What a client's status callback found in the staple.
struct Judgement {
  bool called = false;
  bytes response;   // empty: none stapled
  int status = -1;  // V_OCSP_CERTSTATUS_*, -1 when not read
  bool signature_verified = false;
};

// The status callback's argument: the CA the leaf and the responder
// share, and what the callback found.
struct StapleCheck {
  X509* ca = nullptr;
  Judgement seen;
};

// Reads and verifies the staple: accepted only when it verifies and calls
// the leaf good (or when the session is a resumed one).
inline int judge_staple(SSL* s, void* arg) {
  auto* check = static_cast<StapleCheck*>(arg);
  Judgement& seen = check->seen;
  seen.called = true;
  unsigned char* resp = nullptr;
  const long len = SSL_ctrl(s, SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &resp);
  // A TLS 1.3 resumption asks too, without a certificate: its session was
  // judged when it was new.
  if (resp == nullptr || len <= 0) return SSL_session_reused(s) == 1 ? 1 : 0;
  seen.response.assign(resp, resp + len);
  const unsigned char* p = resp;
  OCSP_RESPONSE* response = d2i_OCSP_RESPONSE(nullptr, &p, len);
  OCSP_BASICRESP* basic = response == nullptr ? nullptr : OCSP_response_get1_basic(response);
  X509* leaf = SSL_get_peer_certificate(s);
  if (basic != nullptr && leaf != nullptr) {
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, check->ca);
    STACK_OF(X509)* signers = sk_X509_new_null();
    sk_X509_push(signers, check->ca);
    seen.signature_verified = OCSP_basic_verify(basic, signers, store, 0) == 1;
    sk_X509_free(signers);
    X509_STORE_free(store);
    OCSP_CERTID* id = OCSP_cert_to_id(nullptr, leaf, check->ca);
    int reason = 0;
    ASN1_GENERALIZEDTIME *revoked_at = nullptr, *this_update = nullptr, *next_update = nullptr;
    if (OCSP_resp_find_status(basic, id, &seen.status, &reason, &revoked_at, &this_update,
                              &next_update) != 1) {
      seen.status = -1;
    }
    OCSP_CERTID_free(id);
  }
  X509_free(leaf);
  OCSP_BASICRESP_free(basic);
  OCSP_RESPONSE_free(response);
  ERR_clear_error();
  return seen.signature_verified && seen.status == V_OCSP_CERTSTATUS_GOOD ? 1 : 0;
}

// The client asks for a staple and judges it.
inline void request_and_judge(SSL_CTX* client_ctx, SSL* client, StapleCheck* check) {
  SSL_CTX_callback_ctrl(client_ctx, SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB,
                        reinterpret_cast<void (*)(void)>(judge_staple));
  SSL_CTX_ctrl(client_ctx, SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG, 0, check);
  SSL_ctrl(client, SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE, kStatusTypeOcsp, nullptr);
}

// A server callback that staples the response its argument holds (a
// bytes), in a copy the connection owns.
inline int staple_response(SSL* s, void* arg) {
  const bytes& response = *static_cast<const bytes*>(arg);
  auto* copy = static_cast<unsigned char*>(CRYPTO_malloc(response.size(), "staple", __LINE__));
  if (copy == nullptr) return kCallbackAlertFatal;
  std::copy(response.begin(), response.end(), copy);
  SSL_ctrl(s, SSL_CTRL_SET_TLSEXT_STATUS_REQ_OCSP_RESP, static_cast<long>(response.size()), copy);
  return kCallbackOk;
}

inline void staple_from(SSL_CTX* server_ctx, const bytes* response) {
  SSL_CTX_callback_ctrl(server_ctx, SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB,
                        reinterpret_cast<void (*)(void)>(staple_response));
  SSL_CTX_ctrl(server_ctx, SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG, 0, const_cast<bytes*>(response));
}

}  // namespace ocsp_staple
