// The registers of the entries whose assignment the 68k callers rely on:
// those that keep registers of their own, those with arguments of other
// widths than 32 bits, and those whose operation has a form of its own. Each case gives the parameters' kinds as the
// operation's description has them (P pointer, W 32-bit, B 8-bit, H
// 16-bit, Q 64-bit, R double); where the operation is built, the kinds of
// its declaration are checked against them on the platform's target.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "m68k/entry_stub.h"

namespace {

using namespace m68k;

// Chosen when a member's type is not a function pointer whose first parameter is QuorzaIFace*. The
// empty optional tells the declaration test to pass over that operation.
template <class Method>
struct declaration {
  static std::optional<std::vector<m68k_kind>> kinds() { return std::nullopt; }
};
// Matches a member with a full declaration. The interface pointer and the result type are left
// out, because the case strings describe only the arguments after the interface; a declaration
// with no further arguments gives an empty list, not nullopt.
template <class R, class... A>
struct declaration<R (*)(QuorzaIFace*, A...)> {
  static std::optional<std::vector<m68k_kind>> kinds() { return std::vector<m68k_kind>{kind_of<A>()...}; }
};

// Turns a case's letters into kinds, one for each letter in order: "PQ" gives pointer, pair. An
// unknown letter fails the test but adds nothing, so the list is then shorter than the string and
// later comparisons are likely to fail as well.
std::vector<m68k_kind> kinds_of(std::string_view letters) {
  std::vector<m68k_kind> kinds;
  for (char c : letters) {
    switch (c) {
      case 'P': kinds.push_back(m68k_kind::pointer); break;
      case 'W': kinds.push_back(m68k_kind::word); break;
      case 'B': kinds.push_back(m68k_kind::byte); break;
      case 'H': kinds.push_back(m68k_kind::half); break;
      case 'Q': kinds.push_back(m68k_kind::pair); break;
      case 'R': kinds.push_back(m68k_kind::real); break;
      default: ADD_FAILURE() << "kind " << c;
    }
  }
  return kinds;
}

// Cuts the assignment's fixed array down to its first count registers, so that it can be compared
// with a case's list without the unused tail.
std::vector<std::uint8_t> registers_of(const m68k_assignment& assignment) {
  return {assignment.registers.begin(), assignment.registers.begin() + assignment.count};
}

// One entry's expectations. declared is a function pointer, so the table can hold the check for
// any declaration type under one field type. by_rule does double duty: when filled, it gives what
// the general rule would assign and also marks the entry as one with a register exception.
struct Case {
  unsigned entry;
  const char* operation;
  std::optional<std::vector<m68k_kind>> (*declared)();
  std::string_view kinds;
  std::vector<std::uint8_t> registers;
  std::vector<std::uint8_t> by_rule;  // empty: the rule gives the registers
};

// Expands to two initializers, operation and declared, from one member name, so the text and the
// type cannot drift apart. decltype looks at the member without needing an interface object, and a
// name that is not a member does not compile.
#define OPERATION(member) #member, &declaration<decltype(QuorzaIFace::member)>::kinds

// A pair is listed by its first register only: for entry 4054, "PQ" gives a0 and d0, and the value
// fills d0 and d1. By the rule, pointers take a0 to a3 and then go on in the free data registers,
// as the nine pointers of entry 3443 show: a0 to a3, then d0 to d4. Cases with a second register
// list are exceptions; entry 4008 takes its last word from d1 where the rule gives d0.
const Case cases[] = {
    {1581, OPERATION(TXT_DB_create_index), "PWPPP", {a0, d0, a1, d1, d2}, {a0, d0, a1, a2, a3}},
    {2573, OPERATION(d2i_ECDSA_SIG), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {2652, OPERATION(ENGINE_ctrl_cmd), "PPWPPW", {a0, a1, a2, a3, d0, d1}, {a0, a1, d0, a2, a3, d1}},
    {2676, OPERATION(OCSP_sendreq_new), "PPPW", {a0, a1, a2, a3}, {a0, a1, a2, d0}},
    {2902, OPERATION(d2i_EC_PUBKEY), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {3069, OPERATION(d2i_CMS_ReceiptRequest), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {3083, OPERATION(d2i_CMS_ContentInfo), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {3360, OPERATION(X509V3_NAME_from_section), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {3388, OPERATION(BIO_dump_cb), "PPPW", {a0, a1, a2, a3}, {a0, a1, a2, d0}},
    {3443, OPERATION(BN_X931_derive_prime_ex), "PPPPPPPPP", {a0, a1, a2, d0, a3, d1, d2, d3, d4},
     {a0, a1, a2, a3, d0, d1, d2, d3, d4}},
    {3453, OPERATION(EVP_PKEY_asn1_find), "PW", {a0, a1}, {a0, d0}},
    {3486, OPERATION(SMIME_write_ASN1), "PPPWWWPP", {a0, a1, a2, a3, d0, d1, d2, d3},
     {a0, a1, a2, d0, d1, d2, a3, d3}},
    {3499, OPERATION(EVP_PKEY_new_mac_key), "WPPW", {a0, a1, a2, d0}, {d0, a0, a1, d1}},
    {3581, OPERATION(EVP_PKEY_sign), "PPPPW", {a0, a1, d0, a2, d1}, {a0, a1, a2, a3, d0}},
    {3637, OPERATION(TS_RESP_CTX_set_serial_cb), "PPP", {a0, d0, a1}, {a0, a1, a2}},
    {3639, OPERATION(TS_RESP_CTX_set_time_cb), "PPP", {a0, d0, a1}, {a0, a1, a2}},
    {3723, OPERATION(TS_REQ_get_ext_d2i), "PWPP", {a0, d0, a1, d1}, {a0, d0, a1, a2}},
    {3879, OPERATION(CRYPTO_nistcts128_decrypt_block), "PPWPPP", {a0, a1, d0, a2, d1, a3},
     {a0, a1, d0, a2, a3, d1}},
    {3952, OPERATION(ECDH_KDF_X9_62), "PWPWPWP", {a0, d0, a1, d1, a2, d2, d3}, {a0, d0, a1, d1, a2, d2, a3}},
    {4008, OPERATION(X509_check_ip_asc), "PPW", {a0, a1, d1}, {a0, a1, d0}},
    {4023, OPERATION(SSL_CONF_CTX_clear_flags), "PW", {a0, a1}, {a0, d0}},
    {4028, OPERATION(SSL_CONF_CTX_set_flags), "PW", {a0, a1}, {a0, d0}},
    {4031, OPERATION(SSL_CTX_add_client_custom_ext), "PWPPPPP", {a0, d0, d1, d2, a1, d3, a2},
     {a0, d0, a1, a2, a3, d1, d2}},
    {4032, OPERATION(SSL_CTX_add_server_custom_ext), "PWPPPPP", {a0, d0, d1, d2, a1, d3, a2},
     {a0, d0, a1, a2, a3, d1, d2}},
    {4046, OPERATION(SSL_set_alpn_protos), "PPW", {a0, a1, a2}, {a0, a1, d0}},
    {4052, OPERATION(ASN1_buf_print), "PPWW", {a0, a1, a2, d0}, {a0, a1, d0, d1}},
    {4278, OPERATION(EVP_PBE_scrypt), "PWPWWWWQPW", {a0, d0, a1, d1, d2, d3, d4, d5, a2, a3},
     {a0, d0, a1, d1, d2, d3, d4, d5, a2, d7}},
    {4316, OPERATION(CRYPTO_ocb128_init), "PPPPPP", {a0, a1, a2, d0, d1, d2}, {a0, a1, a2, a3, d0, d1}},
    {4317, OPERATION(CRYPTO_ocb128_new), "PPPPP", {a0, a1, d0, d1, d2}, {a0, a1, a2, a3, d0}},
    {4350, OPERATION(RSA_X931_generate_key_ex), "PWPP", {a0, d0, a1, d1}, {a0, d0, a1, a2}},
    {4697, OPERATION(RSA_meth_set_sign), "PP", {a0, d0}, {a0, a1}},
    {4776, OPERATION(EVP_PKEY_get0_hmac), "PP", {a0, a2}, {a0, a1}},
    {5173, OPERATION(EVP_PKEY_CTX_ctrl_uint64), "PWWWQ", {a0, d0, d1, d4, d2}, {a0, d0, d1, d2, d3}},

    {260, OPERATION(ASN1_item_ex_d2i), "PPWPWWBP", {a0, a1, d0, a2, d1, d2, d3, a3}, {}},
    {1346, OPERATION(RAND_add), "PWR", {a0, d0, d1}, {}},
    {4054, OPERATION(ASN1_ENUMERATED_set_int64), "PQ", {a0, d0}, {}},
    {4057, OPERATION(ASN1_INTEGER_set_int64), "PQ", {a0, d0}, {}},
    {4058, OPERATION(ASN1_INTEGER_set_uint64), "PQ", {a0, d0}, {}},
    {4088, OPERATION(BIO_ADDR_rawmake), "PWPWH", {a0, d0, a1, d1, d2}, {}},
    {4152, OPERATION(TOLVANE_init_crypto), "QP", {d0, a0}, {}},
    {4349, OPERATION(RSA_X931_derive_ex), "PPPPPPPPPPPPP", {a0, a1, a2, a3, d0, d1, d2, d3, d4, d5, d6, d7, a4},
     {}},
    {4364, OPERATION(PKCS5_pbe2_set_scrypt), "PPWPWWQ", {a0, a1, d0, a2, d1, d2, d3}, {}},
    {4428, OPERATION(TOLVANE_init_ssl), "QP", {d0, a0}, {}},
    {4438, OPERATION(SSL_CTX_dane_mtype_set), "PPBB", {a0, a1, d0, d1}, {}},
    {4452, OPERATION(SSL_dane_tlsa_add), "PBBBPW", {a0, d0, d1, d2, a1, d3}, {}},
    {4526, OPERATION(SCT_new_from_base64), "BPWQPP", {d0, a0, d1, d2, a1, a2}, {}},
    {4537, OPERATION(SCT_set_timestamp), "PQ", {a0, d0}, {}},
    {4766, OPERATION(TOLVANE_hexchar2int), "B", {d0}, {}},
    {4898, OPERATION(CT_POLICY_EVAL_CTX_set_time), "PQ", {a0, d0}, {}},
    {4977, OPERATION(SSL_CTX_set_tlsext_max_fragment_length), "PB", {a0, d0}, {}},
    {4978, OPERATION(SSL_set_tlsext_max_fragment_length), "PB", {a0, d0}, {}},

    // The array forms (the last argument is the array's address), the
    // operation that does not return, and those with a 64-bit result.
    {349, OPERATION(BIO_vprintf), "PPP", {a0, a1, a2}, {}},
    {350, OPERATION(BIO_vsnprintf), "PWPP", {a0, d0, a1, a2}, {}},
    {677, OPERATION(ERR_add_error_vdata), "WP", {d0, a0}, {}},
    {5136, OPERATION(TOLV_STORE_vctrl), "PWP", {a0, d0, a1}, {}},
    {4519, OPERATION(TOLVANE_die), "PPW", {a0, a1, d0}, {}},
    {283, OPERATION(BIO_number_read), "P", {a0}, {}},
    {284, OPERATION(BIO_number_written), "P", {a0}, {}},
    {4536, OPERATION(SCT_get_timestamp), "P", {a0}, {}},
    {4897, OPERATION(CT_POLICY_EVAL_CTX_get_time), "P", {a0}, {}},
};

// Runs each case through both assignments: the one for the entry, which takes exceptions into
// account, and the one by rule alone.
TEST(M68kRegisterAssignment, NamedEntriesGetTheirRegisters) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " " << c.operation);
    std::vector<m68k_kind> kinds = kinds_of(c.kinds);
    m68k_assignment assigned = m68k_assign(c.entry, kinds);
    EXPECT_TRUE(assigned.complete);
    EXPECT_EQ(registers_of(assigned), c.registers);
    m68k_assignment by_rule = m68k_assign_by_rule(kinds);
    EXPECT_TRUE(by_rule.complete);
    // Without a list of its own, the rule must give the very registers the entry uses.
    EXPECT_EQ(registers_of(by_rule), c.by_rule.empty() ? c.registers : c.by_rule);
    // Compares two truth values, so it fails both when a case with by_rule has no exception in the
    // table and when a case without by_rule has one.
    EXPECT_EQ(m68k_find_register_exception(c.entry) != m68k_no_register_exception, !c.by_rule.empty());
  }
}

TEST(M68kRegisterAssignment, BuiltOperationsDeclareTheKindsTheirEntriesExpect) {
  if constexpr (sizeof(void*) != 4) {
    GTEST_SKIP() << "integer widths are the platform's on the 32-bit target only";
  }
  int built = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " " << c.operation);
    std::optional<std::vector<m68k_kind>> declared = c.declared();
    // No declaration to compare; the case's registers are still checked by the test above.
    if (!declared) continue;
    ++built;
    EXPECT_EQ(*declared, kinds_of(c.kinds));
  }
  // Without this, the test would pass with nothing compared if every member fell to the primary
  // declaration template.
  EXPECT_GT(built, 0);
}

// Every register-exception entry is one of the cases above.
TEST(M68kRegisterAssignment, EveryExceptionIsAnEntryThatKeepsItsOwnRegisters) {
  // Works from the exception table back to the cases, while the first test works from the cases to
  // the table. Together they keep the two in step: a new exception needs a case with a filled
  // by_rule list.
  for (const m68k_register_exception& exception : m68k_register_exceptions) {
    SCOPED_TRACE(exception.entry);
    bool listed = false;
    // Being listed is not enough; the case must also carry by_rule, which marks it as an
    // exception.
    for (const Case& c : cases) listed = listed || (c.entry == exception.entry && !c.by_rule.empty());
    EXPECT_TRUE(listed);
  }
}

// Checks that running out of registers is reported through complete and not by giving a register
// twice.
TEST(M68kRegisterAssignment, ArgumentsBeyondTheRegistersLeaveTheAssignmentIncomplete) {
  struct Overflow {
    std::string_view kinds;
    std::size_t unassigned;  // index of the argument without a register
  };
  // In the first string, words 0 to 7 take d0 to d7, word 8 takes a4 and word 9 has none left; a0
  // to a3 stay unused, as they are for pointers. In the second, seven words fill d0 to d6, and the
  // pair would need a register after d7. In the third, four address registers, eight data
  // registers and a4 serve thirteen pointers, so index 13 is left over.
  const Overflow overflows[] = {
      {"WWWWWWWWWW", 9},         // d0-d7, a4, then nothing
      {"WWWWWWWQ", 7},           // a pair cannot start at d7
      {"PPPPPPPPPPPPPP", 13},    // more than thirteen
  };
  for (const Overflow& o : overflows) {
    SCOPED_TRACE(o.kinds);
    std::vector<m68k_kind> kinds = kinds_of(o.kinds);
    m68k_assignment assigned = m68k_assign_by_rule(kinds);
    EXPECT_FALSE(assigned.complete);
    // An index of m68k_max_arguments or more is not looked up in registers; for such an argument
    // only the incomplete flag tells.
    if (o.unassigned < m68k_max_arguments) EXPECT_EQ(assigned.registers[o.unassigned], no_register);
  }
  // A declaration with another number of arguments than an exception
  // entry lists registers does not fit it.
  EXPECT_FALSE(m68k_assign(4776, kinds_of("PPP")).complete);
  // Too few arguments are refused as well: the entry lists two registers, a0 and a2, and one
  // argument does not simply take the first.
  EXPECT_FALSE(m68k_assign(4776, kinds_of("P")).complete);
}

}  // namespace
