// The slot table of the native interface "main": numbering, reserved slots,
// operation names and the kind of stub of every slot.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

enum class Kind {
  plain,
  pair64,
  stack_args,
  array_form,
  variadic_twin,
  taglist_twin,
  widening,
  no_return,
  noop,
  frame_op,
  reserved,
};

struct Slot {
  int number;
  std::string_view name;
  Kind kind;
  unsigned extra;
};

constexpr Slot kSlots[] = {
#define QZ_SLOT(n, op, kind, extra) {n, #op, Kind::kind, extra},
#define QZ_RESERVED(n) {n, {}, Kind::reserved, 0},
#include "frame/slot_table.inc"
#undef QZ_SLOT
#undef QZ_RESERVED
};

constexpr int kSlotCount = 5380;

const Slot& slot(int n) { return kSlots[n]; }

int reserved_in(int lo, int hi) {
  int count = 0;
  for (int n = lo; n <= hi; ++n) count += slot(n).kind == Kind::reserved;
  return count;
}

TEST(SlotTable, HoldsEverySlotOnceInOrder) {
  ASSERT_EQ(std::size(kSlots), static_cast<std::size_t>(kSlotCount));
  for (int n = 0; n < kSlotCount; ++n) ASSERT_EQ(slot(n).number, n);
}

TEST(SlotTable, ReservedSlotsPerBlock) {
  struct Block {
    int lo, hi, reserved;
  };
  constexpr Block blocks[] = {
      {0, 1149, 243}, {1150, 2306, 50}, {2307, 3953, 300}, {3954, 5379, 34}};
  int total = 0;
  for (const Block& b : blocks) {
    EXPECT_EQ(reserved_in(b.lo, b.hi), b.reserved) << "slots " << b.lo << "-" << b.hi;
    total += b.reserved;
  }
  EXPECT_EQ(total, 627);
  EXPECT_EQ(reserved_in(0, kSlotCount - 1), 627);
  for (const Slot& s : kSlots) EXPECT_EQ(s.kind == Kind::reserved, s.name.empty()) << s.number;
}

TEST(SlotTable, NamedReservedRuns) {
  struct Run {
    int lo, hi;
  };
  constexpr Run runs[] = {{5, 13},      {24, 24},     {259, 271},   {870, 924},
                          {2307, 2343}, {2353, 2353}, {2738, 2792}, {2740, 2789},
                          {3241, 3278}, {3250, 3269}, {3903, 3904}};
  for (const Run& r : runs)
    EXPECT_EQ(reserved_in(r.lo, r.hi), r.hi - r.lo + 1) << "slots " << r.lo << "-" << r.hi;

  // From slot 3954 on, these and no others are reserved.
  std::set<int> listed;
  for (int n = 3954; n <= 3962; ++n) listed.insert(n);
  for (int n = 4015; n <= 4017; ++n) listed.insert(n);
  for (int n = 4768; n <= 4772; ++n) listed.insert(n);
  for (int n : {4010, 4020, 4072, 4074, 4079, 4156, 4366, 4460, 4912, 5008, 5010, 5013, 5015, 5016,
                5019, 5366, 5367})
    listed.insert(n);
  std::set<int> found;
  for (int n = 3954; n < kSlotCount; ++n)
    if (slot(n).kind == Kind::reserved) found.insert(n);
  EXPECT_EQ(found, listed);
}

TEST(SlotTable, OperationNames) {
  std::map<std::string_view, std::vector<int>> slots_of;
  for (const Slot& s : kSlots)
    if (s.kind != Kind::reserved) slots_of[s.name].push_back(s.number);
  EXPECT_EQ(slots_of.size(), 4749u);

  std::map<std::string_view, std::vector<int>> shared;
  for (const auto& [name, numbers] : slots_of)
    if (numbers.size() > 1) shared[name] = numbers;
  const std::map<std::string_view, std::vector<int>> expected = {
      {"BIO_vprintf", {346, 347}},
      {"BIO_vsnprintf", {348, 349}},
      {"ERR_add_error_vdata", {676, 677}},
      {"TOLV_STORE_vctrl", {5137, 5138}}};
  EXPECT_EQ(shared, expected);
}

TEST(SlotTable, KindCounts) {
  std::map<Kind, int> count;
  std::map<unsigned, int> stack_words;
  for (const Slot& s : kSlots) {
    ++count[s.kind];
    if (s.kind == Kind::stack_args) ++stack_words[s.extra];
  }
  const std::map<Kind, int> expected = {
      {Kind::plain, 4701},   {Kind::reserved, 627},    {Kind::stack_args, 33},  {Kind::pair64, 3},
      {Kind::array_form, 4}, {Kind::variadic_twin, 4}, {Kind::taglist_twin, 2}, {Kind::widening, 2},
      {Kind::no_return, 1},  {Kind::noop, 1},          {Kind::frame_op, 2}};
  EXPECT_EQ(count, expected);
  const std::map<unsigned, int> expected_words = {{1, 21}, {2, 10}, {3, 1}, {6, 1}};
  EXPECT_EQ(stack_words, expected_words);
}

// Every slot whose stub is neither plain nor reserved, with its extra word.
TEST(SlotTable, SpecialStubs) {
  constexpr unsigned scrypt_n_r_p = 1u << 4 | 1u << 5 | 1u << 6;  // pass, len, salt, len, N, r, p
  constexpr unsigned pbe2_n_r = 1u << 4 | 1u << 5;                // cipher, salt, len, iv, N, r
  constexpr Slot special[] = {
      {0, "iface_noop", Kind::noop, 0},
      {1, "task_context_init_taglist", Kind::frame_op, 0},
      {2, "task_context_init", Kind::taglist_twin, 0},
      {3, "task_context_cleanup_taglist", Kind::frame_op, 0},
      {4, "task_context_cleanup", Kind::taglist_twin, 0},
      {257, "ASN1_item_ex_d2i", Kind::stack_args, 1},
      {346, "BIO_vprintf", Kind::array_form, 2},
      {347, "BIO_vprintf", Kind::variadic_twin, 2},
      {348, "BIO_vsnprintf", Kind::array_form, 3},
      {349, "BIO_vsnprintf", Kind::variadic_twin, 3},
      {408, "BN_mod_exp2_mont", Kind::stack_args, 1},
      {676, "ERR_add_error_vdata", Kind::array_form, 1},
      {677, "ERR_add_error_vdata", Kind::variadic_twin, 1},
      {706, "EVP_BytesToKey", Kind::stack_args, 1},
      {1124, "PEM_ASN1_write_bio", Kind::stack_args, 2},
      {1185, "PKCS8_encrypt", Kind::stack_args, 1},
      {1200, "PKCS12_pbe_crypt", Kind::stack_args, 1},
      {1204, "PKCS12_key_gen_asc", Kind::stack_args, 2},
      {1205, "PKCS12_key_gen_uni", Kind::stack_args, 2},
      {1237, "PKCS12_create", Kind::stack_args, 3},
      {2277, "DES_xcbc_encrypt", Kind::stack_args, 1},
      {2284, "DES_ede3_cbc_encrypt", Kind::stack_args, 1},
      {2286, "DES_ede3_cfb64_encrypt", Kind::stack_args, 2},
      {2287, "DES_ede3_cfb_encrypt", Kind::stack_args, 2},
      {2288, "DES_ede3_ofb64_encrypt", Kind::stack_args, 1},
      {2725, "SSL_export_keying_material", Kind::stack_args, 1},
      {2897, "ECDSA_sign_ex", Kind::stack_args, 1},
      {3113, "CMS_add0_recipient_key", Kind::stack_args, 2},
      {3142, "ENGINE_load_ssl_client_cert", Kind::stack_args, 1},
      {3440, "BN_X931_generate_prime_ex", Kind::stack_args, 2},
      {3443, "BN_X931_derive_prime_ex", Kind::stack_args, 2},
      {3486, "SMIME_write_ASN1", Kind::stack_args, 1},
      {3810, "PKCS5_PBKDF2_HMAC", Kind::stack_args, 1},
      {3846, "CRYPTO_cfb128_1_encrypt", Kind::stack_args, 1},
      {3848, "CRYPTO_ctr128_encrypt", Kind::stack_args, 1},
      {3853, "CRYPTO_cfb128_encrypt", Kind::stack_args, 1},
      {3854, "CRYPTO_cfb128_8_encrypt", Kind::stack_args, 1},
      {3873, "CRYPTO_ctr128_encrypt_ctr32", Kind::stack_args, 1},
      {3949, "DH_KDF_X9_42", Kind::stack_args, 1},
      {3982, "RSA_padding_add_PKCS1_OAEP_mgf1", Kind::stack_args, 1},
      {3983, "RSA_padding_check_PKCS1_OAEP_mgf1", Kind::stack_args, 2},
      {4153, "TOLVANE_init_crypto", Kind::pair64, 0},
      {4279, "EVP_PBE_scrypt", Kind::widening, scrypt_n_r_p},
      {4350, "RSA_X931_derive_ex", Kind::stack_args, 6},
      {4365, "PKCS5_pbe2_set_scrypt", Kind::widening, pbe2_n_r},
      {4429, "TOLVANE_init_ssl", Kind::pair64, 0},
      {4520, "TOLVANE_die", Kind::no_return, 0},
      {4890, "PKCS12_key_gen_utf8", Kind::stack_args, 2},
      {4947, "SSL_CTX_add_custom_ext", Kind::stack_args, 1},
      {5137, "TOLV_STORE_vctrl", Kind::array_form, 2},
      {5138, "TOLV_STORE_vctrl", Kind::variadic_twin, 2},
      {5175, "EVP_PKEY_CTX_ctrl_uint64", Kind::pair64, 0},
  };
  std::set<int> listed;
  for (const Slot& want : special) {
    listed.insert(want.number);
    const Slot& got = slot(want.number);
    EXPECT_EQ(got.name, want.name) << want.number;
    EXPECT_EQ(got.kind, want.kind) << want.number;
    EXPECT_EQ(got.extra, want.extra) << want.number;
  }
  for (const Slot& s : kSlots) {
    if (s.kind == Kind::plain || s.kind == Kind::reserved) {
      EXPECT_EQ(s.extra, 0u) << s.number;
      EXPECT_FALSE(listed.count(s.number)) << s.number;
    } else {
      EXPECT_TRUE(listed.count(s.number)) << "unexpected special stub at " << s.number;
    }
  }
}

// The families of slots 0 to 2306, in slot order: each span starts and
// ends with the operations named here, and only reserved slots lie between
// two spans.
TEST(SlotTable, FamilySpans) {
  struct Span {
    int first, last;
    std::string_view first_name, last_name;
  };
  constexpr Span spans[] = {
      {0, 4, "iface_noop", "task_context_cleanup"},
      {14, 258, "ASN1_TYPE_new", "ASN1_item_ex_i2d"},
      {272, 350, "BIO_ctrl_pending", "ERR_load_BIO_strings"},
      {351, 461, "BN_value_one", "ERR_load_BN_strings"},
      {462, 469, "BUF_MEM_new", "ERR_load_BUF_strings"},
      {470, 476, "COMP_CTX_new", "ERR_load_COMP_strings"},
      {477, 517, "CONF_set_default_method", "ERR_load_CONF_strings"},
      {525, 592, "CRYPTO_mem_ctrl", "ERR_load_CRYPTO_strings"},
      {617, 617, "ERR_load_DSO_strings", "ERR_load_DSO_strings"},
      {618, 656, "EC_GFp_simple_method", "ERR_load_EC_strings"},
      {657, 688, "ERR_put_error", "ERR_get_next_error_library"},
      {695, 862, "EVP_MD_CTX_copy_ex", "ERR_load_EVP_strings"},
      {865, 869, "HMAC_Init", "HMAC"},
      {925, 936, "TOLVANE_LH_new", "TOLVANE_LH_node_usage_stats_bio"},
      {937, 962, "OBJ_NAME_init", "ERR_load_OBJ_strings"},
      {963, 1117, "OCSP_sendreq_bio", "ERR_load_OCSP_strings"},
      {1118, 1176, "PEM_get_EVP_CIPHER_INFO", "ERR_load_PEM_strings"},
      {1181, 1241, "PKCS12_item_pack_safebag", "ERR_load_PKCS12_strings"},
      {1242, 1338, "PKCS7_ISSUER_AND_SERIAL_digest", "ERR_load_PKCS7_strings"},
      {1339, 1355, "RAND_set_rand_method", "ERR_load_RAND_strings"},
      {1356, 1553, "SSL_CTX_set_msg_callback", "ERR_load_SSL_strings"},
      {1554, 1573, "TOLVANE_sk_num", "TOLVANE_sk_is_sorted"},
      {1579, 1584, "TXT_DB_read", "TXT_DB_insert"},
      {1585, 1635, "UI_new", "ERR_load_UI_strings"},
      {1638, 2012, "X509_verify_cert_error_string", "ERR_load_X509_strings"},
      {2013, 2063, "X509_OBJECT_idx_by_subject", "X509_STORE_CTX_set_verify_cb"},
      {2064, 2242, "BASIC_CONSTRAINTS_new", "ERR_load_X509V3_strings"},
      {2243, 2306, "AES_options", "DES_ofb64_encrypt"},
  };
  int gap_from = 0;
  for (const Span& s : spans) {
    EXPECT_EQ(reserved_in(gap_from, s.first - 1), s.first - gap_from) << "before " << s.first;
    EXPECT_EQ(slot(s.first).name, s.first_name);
    EXPECT_EQ(slot(s.last).name, s.last_name);
    gap_from = s.last + 1;
  }
  // The error-text loaders of ASN.1 and of the error family stand inside
  // their families, not at the end.
  EXPECT_EQ(slot(240).name, "ERR_load_ASN1_strings");
  EXPECT_EQ(slot(680).name, "ERR_load_ERR_strings");
}

TEST(SlotTable, NamedSlots) {
  struct Named {
    int number;
    std::string_view name;
    Kind kind;
  };
  constexpr Named named[] = {
      // ASN1_OBJECT: encoder, a reserved slot, then the decoder.
      {21, "ASN1_OBJECT_new", Kind::plain},
      {22, "ASN1_OBJECT_free", Kind::plain},
      {23, "i2d_ASN1_OBJECT", Kind::plain},
      {25, "d2i_ASN1_OBJECT", Kind::plain},
      {26, "ASN1_OBJECT_item", Kind::plain},
      {63, "ASN1_ENUMERATED_free", Kind::plain},
      {625, "EC_GROUP_set_curve_GFp", Kind::plain},
      {626, "EC_GROUP_get_curve_GFp", Kind::plain},
      {1149, "PEM_read_bio_PKCS8", Kind::plain},
      {1150, "PEM_write_bio_PKCS8", Kind::plain},
      {1346, "RAND_add", Kind::plain},
      {2344, "DH_builtin_method", Kind::plain},
      {2550, "EC_GROUP_set_curve_GF2m", Kind::plain},
      {2551, "EC_GROUP_get_curve_GF2m", Kind::plain},
      {2793, "ERR_load_ENGINE_strings", Kind::plain},
      {2872, "ENGINE_up_ref", Kind::plain},
      // The receipt request's constructor: the slot's name lost its "_new"
      // (a function cannot share the record type's name).
      {3114, "CMS_ReceiptRequest_new", Kind::plain},
      {3844, "CRYPTO_cts128_encrypt", Kind::plain},
      {3897, "CRYPTO_gcm128_finish", Kind::plain},
      {3953, "ECDH_KDF_X9_62", Kind::plain},
      {3963, "EVP_aes_128_cbc_hmac_sha256", Kind::plain},
      // 64-bit arguments that lie in the same register pair on both sides.
      {4055, "ASN1_ENUMERATED_set_int64", Kind::plain},
      {4058, "ASN1_INTEGER_set_int64", Kind::plain},
      {4059, "ASN1_INTEGER_set_uint64", Kind::plain},
      {4527, "SCT_new_from_base64", Kind::plain},
      {4538, "SCT_set_timestamp", Kind::plain},
      {4899, "CT_POLICY_EVAL_CTX_set_time", Kind::plain},
      {4052, "ASN1_add_stable_module", Kind::plain},
      {4428, "DTLSv1_listen", Kind::plain},
      {4493, "ASYNC_WAIT_CTX_new", Kind::plain},
      {5357, "EC_GROUP_set_curve", Kind::plain},
      {5358, "EC_GROUP_get_curve", Kind::plain},
      {5379, "EC_KEY_decoded_from_explicit_params", Kind::plain},
  };
  for (const Named& want : named) {
    EXPECT_EQ(slot(want.number).name, want.name) << want.number;
    EXPECT_EQ(slot(want.number).kind, want.kind) << want.number;
  }
}

}  // namespace
