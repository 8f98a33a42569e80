// A key type of the tests' own: a key-encoding record and a key-method
// record built as an application builds them, whose slots record their
// calls and answer what the test sets. The type is a real object (so that
// its names print) that no built-in record covers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace pkey_test {

constexpr int test_type = 811;   // "GOST R 34.10-2001"
constexpr int other_type = 812;  // "GOST R 34.10-94"

// What the slots answer and what they saw.
struct Probe {
  // key-encoding slots
  int key_size = 64;
  int key_bits = 512;
  int security_bits = 128;
  int param_missing = 0;
  int param_cmp = 1;
  int pub_cmp = 1;
  int param_copy = 1;
  int pkey_ctrl = 1;
  int default_md_nid = 0;
  int set_raw = 1;
  int get_raw = 1;
  int pkey_check = 1;
  int pkey_free_calls = 0;
  int pkey_ctrl_calls = 0;
  int param_copy_calls = 0;
  // key-method slots
  int init = 1;
  int copy = 1;
  int op_init = 1;
  int op = 1;
  int ctrl = 1;
  int peer_ctrl_first = 1;  // answer to the first peer notification
  int init_calls = 0;
  int copy_calls = 0;
  int cleanup_calls = 0;
  int op_init_calls = 0;
  int op_calls = 0;
  int ctrl_calls = 0;
  int ctrl_cmd = 0;
  int ctrl_p1 = 0;
  void* ctrl_p2 = nullptr;
  std::string ctrl_bytes;
  std::string ctrl_str_name;
  std::string ctrl_str_value;
  size_t written = 0;  // what an operation reports in its length
};

inline Probe probe;

// Key material: a counter that the key-encoding record's free slot marks.
struct Material {
  int freed = 0;
  int missing = 0;  // what param_missing answers for this key
};

namespace slots {

inline int pkey_size(const EVP_PKEY*) { return probe.key_size; }
inline int pkey_bits(const EVP_PKEY*) { return probe.key_bits; }
inline int security_bits(const EVP_PKEY*) { return probe.security_bits; }
inline int param_missing(const EVP_PKEY* pkey) {
  const auto* m = static_cast<const Material*>(EVP_PKEY_get0(pkey));
  return probe.param_missing | (m != nullptr ? m->missing : 0);
}
inline int param_cmp(const EVP_PKEY*, const EVP_PKEY*) { return probe.param_cmp; }
inline int pub_cmp(const EVP_PKEY*, const EVP_PKEY*) { return probe.pub_cmp; }
inline int param_copy(EVP_PKEY*, const EVP_PKEY*) {
  ++probe.param_copy_calls;
  return probe.param_copy;
}
inline void pkey_free(EVP_PKEY* pkey) {
  ++probe.pkey_free_calls;
  if (auto* m = static_cast<Material*>(EVP_PKEY_get0(pkey))) ++m->freed;
}
inline int pkey_ctrl(EVP_PKEY*, int op, long, void* arg2) {
  ++probe.pkey_ctrl_calls;
  if (op == ASN1_PKEY_CTRL_DEFAULT_MD_NID) *static_cast<int*>(arg2) = probe.default_md_nid;
  return probe.pkey_ctrl;
}
inline int set_raw(EVP_PKEY*, const unsigned char*, size_t) { return probe.set_raw; }
inline int get_raw(const EVP_PKEY*, unsigned char* out, size_t* len) {
  if (out == nullptr) *len = 32;
  return probe.get_raw;
}
inline int pkey_check(const EVP_PKEY*) { return probe.pkey_check; }
inline int print(BIO* out, const EVP_PKEY*, int, ASN1_PCTX*) {
  return BIO_puts(out, "own print") > 0 ? 7 : 0;
}

inline int init(EVP_PKEY_CTX* ctx) {
  ++probe.init_calls;
  if (probe.init > 0) EVP_PKEY_CTX_set_data(ctx, &probe);
  return probe.init;
}
inline int copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  ++probe.copy_calls;
  EXPECT_EQ(EVP_PKEY_CTX_get_data(dst), nullptr) << "a duplicate starts without method state";
  if (probe.copy > 0) EVP_PKEY_CTX_set_data(dst, EVP_PKEY_CTX_get_data(src));
  return probe.copy;
}
inline void cleanup(EVP_PKEY_CTX*) { ++probe.cleanup_calls; }
inline int op_init(EVP_PKEY_CTX*) {
  ++probe.op_init_calls;
  return probe.op_init;
}
inline int generate(EVP_PKEY_CTX*, EVP_PKEY*) {
  ++probe.op_calls;
  return probe.op;
}
inline int with_output(EVP_PKEY_CTX*, unsigned char*, size_t* outlen, const unsigned char*, size_t) {
  ++probe.op_calls;
  *outlen = probe.written;
  return probe.op;
}
inline int verify(EVP_PKEY_CTX*, const unsigned char*, size_t, const unsigned char*, size_t) {
  ++probe.op_calls;
  return probe.op;
}
inline int derive(EVP_PKEY_CTX*, unsigned char*, size_t* keylen) {
  ++probe.op_calls;
  *keylen = probe.written;
  return probe.op;
}
inline int ctrl(EVP_PKEY_CTX*, int cmd, int p1, void* p2) {
  ++probe.ctrl_calls;
  probe.ctrl_cmd = cmd;
  probe.ctrl_p1 = p1;
  probe.ctrl_p2 = p2;
  if (cmd == EVP_PKEY_CTRL_PEER_KEY && p1 == 0) return probe.peer_ctrl_first;
  if (p2 != nullptr && p1 > 0 && cmd >= EVP_PKEY_ALG_CTRL)
    probe.ctrl_bytes.assign(static_cast<const char*>(p2), static_cast<size_t>(p1));
  return probe.ctrl;
}
inline int ctrl_str(EVP_PKEY_CTX*, const char* name, const char* value) {
  probe.ctrl_str_name = name;
  probe.ctrl_str_value = value;
  return 5;
}

}  // namespace slots

// A key-encoding record of the test type with every slot the key object
// uses; registered by the fixture.
inline EVP_PKEY_ASN1_METHOD* make_asn1_method(int type, const char* pem_name) {
  EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_new(type, 0, pem_name, "test key encoding");
  EVP_PKEY_asn1_set_public(ameth, nullptr, nullptr, slots::pub_cmp, nullptr, slots::pkey_size,
                           slots::pkey_bits);
  EVP_PKEY_asn1_set_param(ameth, nullptr, nullptr, slots::param_missing, slots::param_copy, slots::param_cmp,
                          nullptr);
  EVP_PKEY_asn1_set_security_bits(ameth, slots::security_bits);
  EVP_PKEY_asn1_set_free(ameth, slots::pkey_free);
  EVP_PKEY_asn1_set_ctrl(ameth, slots::pkey_ctrl);
  EVP_PKEY_asn1_set_set_priv_key(ameth, slots::set_raw);
  EVP_PKEY_asn1_set_get_priv_key(ameth, slots::get_raw);
  EVP_PKEY_asn1_set_check(ameth, slots::pkey_check);
  return ameth;
}

// A key-method record of the test type with every operation.
inline EVP_PKEY_METHOD* make_method(int type, int flags) {
  EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_new(type, flags);
  EVP_PKEY_meth_set_init(pmeth, slots::init);
  EVP_PKEY_meth_set_copy(pmeth, slots::copy);
  EVP_PKEY_meth_set_cleanup(pmeth, slots::cleanup);
  EVP_PKEY_meth_set_paramgen(pmeth, slots::op_init, slots::generate);
  EVP_PKEY_meth_set_keygen(pmeth, slots::op_init, slots::generate);
  EVP_PKEY_meth_set_sign(pmeth, slots::op_init, slots::with_output);
  EVP_PKEY_meth_set_verify(pmeth, slots::op_init, slots::verify);
  EVP_PKEY_meth_set_verify_recover(pmeth, slots::op_init, slots::with_output);
  EVP_PKEY_meth_set_encrypt(pmeth, slots::op_init, slots::with_output);
  EVP_PKEY_meth_set_decrypt(pmeth, slots::op_init, slots::with_output);
  EVP_PKEY_meth_set_derive(pmeth, slots::op_init, slots::derive);
  EVP_PKEY_meth_set_ctrl(pmeth, slots::ctrl, slots::ctrl_str);
  return pmeth;
}

// An opener with the test type registered: its key-encoding record and a
// key-method record (with the flags a test picks through add_method).
class PkeyTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    probe = Probe{};
    ASSERT_EQ(EVP_PKEY_asn1_add0(make_asn1_method(test_type, "GOSTTEST")), 1);
    ERR_clear_error();
  }

  // Registers a key-method record of the test type; the list owns it.
  EVP_PKEY_METHOD* add_method(int flags = 0) {
    EVP_PKEY_METHOD* pmeth = make_method(test_type, flags);
    EXPECT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
    return pmeth;
  }

  // A key of the test type holding material.
  EVP_PKEY* new_key(Material* material) {
    EVP_PKEY* pkey = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(pkey, test_type, material), 1);
    return pkey;
  }
};

// The newest error, which must be the only one queued.
inline void expect_only_error(int func, int reason) {
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EVP);
  EXPECT_EQ(ERR_GET_FUNC(e), func);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
  EXPECT_EQ(ERR_get_error(), 0u) << "more than one error queued";
}

inline void expect_no_error() { EXPECT_EQ(ERR_get_error(), 0u); }

}  // namespace pkey_test
