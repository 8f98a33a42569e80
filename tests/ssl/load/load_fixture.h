// A context and a connection of it, certtool's certificates and keys, and
// a folder of files reachable through the assign "QZLOAD:".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ssl/cert_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/ssl/certtool_credentials.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace load_test {

using ssl_test::certtool_cert;
using ssl_test::certtool_key;
using ssl_test::ctx_ptr;
using ssl_test::pkey_ptr;
using ssl_test::ssl_ptr;
using ssl_test::x509_ptr;

// SetUp may stop early, by a skip or a failed assertion, and TearDown still runs, so it has to
// cope with a folder and handles that were never made.
class LoadTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
    ASSERT_FALSE(x509_test::fixture_dir().empty()) << "certtool made no fixtures";
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qz_load_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZLOAD", folder_.c_str());
    ctx_.reset(SSL_CTX_new(TLS_server_method()));
    ASSERT_NE(ctx_, nullptr);
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
    // Tests expect an empty queue after success, so errors left over from set-up must not reach
    // them.
    ERR_clear_error();
  }
  void TearDown() override {
    s_.reset();
    ctx_.reset();
    ERR_clear_error();
    // folder_ is empty if SetUp stopped before the folder was made, and then there is nothing to
    // remove.
    if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }

  // Writes text as QZLOAD:name.
  void put(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test opens it. An existing file of that name is replaced.
    std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
  }
  // certtool's PEM file of the kind ("rsa-leaf", "ecdsa-ca-key", ...).
  static std::string pem(const std::string& name) {
    // A missing file gives an empty string and not a failure.
    std::ifstream in(x509_test::fixture_dir() + name + ".pem", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string der(const std::string& name) {
    const x509_test::bytes b = x509_test::read_bytes(x509_test::fixture_dir() + name + ".der");
    return std::string(b.begin(), b.end());
  }

  // The index is not checked and must be below SSL_PKEY_NUM.
  CERT_PKEY& ctx_slot(std::size_t i) { return ctx_->cert->pkeys[i]; }
  CERT_PKEY& conn_slot(std::size_t i) { return s_->cert->pkeys[i]; }

  // The newest error is exactly this one of the TLS library.
  static ::testing::AssertionResult raised(int func, int reason) {
    // Peeking leaves the error queued, so clear the queue before provoking the next one.
    const unsigned long e = ERR_peek_last_error();
    if (e == ERR_PACK(ERR_LIB_SSL, func, reason)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "newest error " << ERR_GET_LIB(e) << "/" << ERR_GET_FUNC(e) << "/"
           << ERR_GET_REASON(e) << ", wanted 20/" << func << "/" << ERR_GET_REASON(reason);
  }

  std::string folder_;
  ctx_ptr ctx_;
  ssl_ptr s_;
};

}  // namespace load_test
