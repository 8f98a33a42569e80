// The SubjectPublicKeyInfo record: reading and writing keys through a
// key-encoding record, the reasons a key is not decoded, and the parameter
// accessors.
#include <string>

#include "support/test_key_type.h"
#include "support/vector_files.h"
#include "tolvane/obj_mac.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;
using PubkeyTest = qz_test::TestKeyTypeTest;
// Both types are aliases of the fixture's constants, so the OIDs spelled out in the hex records
// below must match the numbers the fixture registers.
constexpr int test_type = qz_test::test_key_type;
constexpr int no_decode_type = qz_test::bare_key_type;

// The only error queued, as (library, function, reason).
void expect_only_error(int lib, int func, int reason) {
  // ERR_get_error removes the oldest entry, so the last call in this helper returns 0 only if
  // exactly one error was queued. The queue is empty afterwards, and callers need no clear of
  // their own for that error.
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), lib);
  EXPECT_EQ(ERR_GET_FUNC(e), func);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
  EXPECT_EQ(ERR_get_error(), 0u) << "more than one error queued";
}

// SEQUENCE { SEQUENCE { OID 1.2.643.2.2.19, NULL }, BIT STRING 0102030405 }
const bytes test_spki = unhex("3014 300a 06062a850302021305 00 0306000102030405");

// Encodes in two passes: a null output only measures, then the second call writes through p and
// moves it past the bytes. The check on p proves that the measured and the written length agree.
bytes der_of_pubkey(EVP_PKEY* pkey) {
  int len = i2d_PUBKEY(pkey, nullptr);
  EXPECT_GT(len, 0);
  // A failed EXPECT does not leave the function, so a result of -1 would reach the cast and ask
  // for an enormous vector. Clamping to 0 keeps the failure readable.
  bytes der(static_cast<size_t>(len > 0 ? len : 0));
  unsigned char* p = der.data();
  EXPECT_EQ(i2d_PUBKEY(pkey, &p), len);
  EXPECT_EQ(p, der.data() + der.size());
  return der;
}

TEST_F(PubkeyTest, KeyWritesAndReadsBackByteForByte) {
  EVP_PKEY* pkey = new_key(test_type, "\x01\x02\x03\x04\x05");
  EXPECT_EQ(hex(der_of_pubkey(pkey)), hex(test_spki));

  // The reader moves p past what it consumed, so a copy of the start address is passed. The record
  // is 22 bytes: 2 of header, 12 of algorithm and 8 of bit string.
  const unsigned char* p = test_spki.data();
  EVP_PKEY* back = d2i_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(p, test_spki.data() + test_spki.size());
  EXPECT_EQ(EVP_PKEY_id(back), test_type);
  EXPECT_EQ(key_bytes(back), key_bytes(pkey));
  EXPECT_EQ(hex(der_of_pubkey(back)), hex(test_spki));
  EVP_PKEY_free(back);
  EVP_PKEY_free(pkey);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(PubkeyTest, RecordLendsItsKeyAndParameters) {
  const unsigned char* p = test_spki.data();
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size()));
  ASSERT_NE(pub, nullptr);
  // A get0 result is borrowed from the record and must not be freed here, while the
  // X509_PUBKEY_get below adds a reference that the test has to release.
  EVP_PKEY* lent = X509_PUBKEY_get0(pub);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(X509_PUBKEY_get0(pub), lent) << "decoded once, lent each time";
  EVP_PKEY* held = X509_PUBKEY_get(pub);
  EXPECT_EQ(held, lent);

  ASN1_OBJECT* obj = nullptr;
  const unsigned char* key = nullptr;
  int len = 0;
  X509_ALGOR* alg = nullptr;
  // The pointers returned here refer to storage inside the record, so they are read before it is
  // freed. The second call passes null for the outputs it does not want, which is allowed.
  EXPECT_EQ(X509_PUBKEY_get0_param(&obj, &key, &len, &alg, pub), 1);
  EXPECT_EQ(OBJ_obj2nid(obj), test_type);
  EXPECT_EQ(hex(key, static_cast<size_t>(len)), "0102030405");
  EXPECT_EQ(alg->algorithm, obj);
  EXPECT_EQ(X509_PUBKEY_get0_param(&obj, nullptr, nullptr, nullptr, pub), 1);

  // The record goes first on purpose: held must still be usable through its own reference once the
  // record has dropped its own.
  X509_PUBKEY_free(pub);
  EXPECT_EQ(key_bytes(held), "\x01\x02\x03\x04\x05") << "the caller's reference outlives the record";
  EVP_PKEY_free(held);
}

TEST_F(PubkeyTest, ReadStopsExactlyAfterTheKey) {
  bytes input = test_spki;
  // Four trailing bytes make the input 26 long while the outer SEQUENCE accounts for 22, so p has
  // to stop 4 bytes before the end.
  input.insert(input.end(), {0xde, 0xad, 0xbe, 0xef});
  const unsigned char* p = input.data();
  EVP_PKEY* into = new_key(test_type, "old");
  EVP_PKEY* read = d2i_PUBKEY(&into, &p, static_cast<long>(input.size()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read, into) << "the old key at the address is replaced";
  EXPECT_EQ(p, input.data() + test_spki.size());
  // into and read are the same key after the call, so one free releases it. The key created as
  // "old" was already released by the replacement.
  EVP_PKEY_free(into);
}

// Why a well-formed record holds no key: the record still reads with a
// clean queue, and the operations that need the key say why.
struct Undecodable {
  const char* name;
  const char* der;
  // The reason expected from X509_PUBKEY_get0 and again from d2i_PUBKEY, which needs the key as
  // well.
  int reason;
};
const Undecodable undecodable[] = {
    {"unknown algorithm", "300d 3007 06032a0304 0500 03020001", X509_R_UNSUPPORTED_ALGORITHM},
    {"type without decoder", "3010 300a 06062a850302021405 00 03020001", X509_R_METHOD_NOT_SUPPORTED},
    {"key bits rejected", "3010 300a 06062a850302021305 00 030200ff", X509_R_PUBLIC_KEY_DECODE_ERROR},
};

TEST_F(PubkeyTest, UndecodableKeyLeavesTheRecordReadable) {
  for (const auto& c : undecodable) {
    SCOPED_TRACE(c.name);
    const bytes der = unhex(c.der);
    const unsigned char* p = der.data();
    X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(ERR_get_error(), 0u);
    EXPECT_EQ(X509_PUBKEY_get0(pub), nullptr);
    // Looks at the newest entry, since a lower layer may have queued its own error first. The
    // packed comparison covers library, function and reason together.
    EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_X509, X509_F_X509_PUBKEY_DECODE, c.reason));
    ERR_clear_error();
    EXPECT_EQ(X509_PUBKEY_get(pub), nullptr);
    ERR_clear_error();

    unsigned char* out = nullptr;
    // With out null the encoder allocates the buffer itself, so it is released with CRYPTO_free.
    EXPECT_EQ(i2d_X509_PUBKEY(pub, &out), static_cast<int>(der.size()));
    EXPECT_EQ(hex(out, der.size()), hex(der)) << "the record keeps what it read";
    CRYPTO_free(out, __FILE__, __LINE__);
    X509_PUBKEY_free(pub);

    // The successful record read moved p to the end, so it is set back before the same bytes are
    // read again as a key.
    p = der.data();
    EXPECT_EQ(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())), nullptr);
    EXPECT_EQ(p, der.data()) << "a failed read leaves the input where it was";
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), c.reason);
    ERR_clear_error();
  }
}

// Damaged DER is refused by the structure itself.
TEST_F(PubkeyTest, MalformedRecordIsRefused) {
  // The last entry is the valid one and is handled apart from the others, so new damaged inputs
  // belong before it.
  const char* malformed[] = {
      "3014 300a 06062a850302021305 00 0306080102030405",       // 8 unused bits
      "300c 300a 06062a850302021305 00",                        // no bit string
      "3016 300a 06062a850302021305 00 0306000102030405 0500",  // data after the bit string
      "3014 300a 06062a850302021305 00 03060001020304",         // cut short
      "3014 300a 06062a850302021305 00 0406000102030405",       // octet string for bits
      "3012 3008 06062a8503020213 0306000102030405 ",           // fine: no parameter
  };
  // Stops one short of the end: with six entries i runs from 0 to 4, and entry 5 is read after the
  // loop.
  for (size_t i = 0; i + 1 < std::size(malformed); ++i) {
    SCOPED_TRACE(malformed[i]);
    const bytes der = unhex(malformed[i]);
    const unsigned char* p = der.data();
    EXPECT_EQ(d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size())), nullptr);
    EXPECT_EQ(p, der.data());
    // An ASN1 library code shows that the parser refused the bytes, not the later key decoding,
    // which reports under X509.
    EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_ASN1);
    ERR_clear_error();
  }
  const bytes fine = unhex(malformed[std::size(malformed) - 1]);
  const unsigned char* p = fine.data();
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(fine.size()));
  ASSERT_NE(pkey, nullptr);
  EXPECT_EQ(key_bytes(pkey), "\x01\x02\x03\x04\x05");
  EVP_PKEY_free(pkey);
}

TEST_F(PubkeyTest, SetFailuresLeaveTheTargetAlone) {
  X509_PUBKEY* target = X509_PUBKEY_new();
  // Remembers the address so that a failed set can be shown not to have swapped the record. After
  // the successful set it is only compared, not dereferenced.
  X509_PUBKEY* const before = target;
  EVP_PKEY* untyped = EVP_PKEY_new();
  EVP_PKEY* bare = new_key(no_decode_type, "x");
  EVP_PKEY* failing = new_key(test_type, "x");
  // This switch is shared state of the test key type. It is turned off again below, because the
  // same failing key must then encode successfully.
  qz_test::test_key_encoders_fail = true;
  struct {
    EVP_PKEY* key;
    int reason;
  } cases[] = {{untyped, X509_R_UNSUPPORTED_ALGORITHM},
               {bare, X509_R_METHOD_NOT_SUPPORTED},
               {failing, X509_R_PUBLIC_KEY_ENCODE_ERROR}};
  for (const auto& c : cases) {
    EXPECT_EQ(X509_PUBKEY_set(&target, c.key), 0);
    EXPECT_EQ(target, before);
    expect_only_error(ERR_LIB_X509, X509_F_X509_PUBKEY_SET, c.reason);
    // A key that cannot be encoded gives -1, whereas a null key gives 0 and queues nothing, as the
    // two calls after the loop check.
    EXPECT_EQ(i2d_PUBKEY(c.key, nullptr), -1);
    ERR_clear_error();
  }
  EXPECT_EQ(X509_PUBKEY_set(nullptr, failing), 0);
  EXPECT_EQ(i2d_PUBKEY(nullptr, nullptr), 0);
  EXPECT_EQ(ERR_get_error(), 0u);

  qz_test::test_key_encoders_fail = false;
  ASSERT_EQ(X509_PUBKEY_set(&target, failing), 1);
  EXPECT_NE(target, before);
  EXPECT_EQ(X509_PUBKEY_get0(target), failing) << "the record keeps the key it was built from";
  X509_PUBKEY_free(target);
  EVP_PKEY_free(untyped);
  EVP_PKEY_free(bare);
  EVP_PKEY_free(failing);
}

TEST_F(PubkeyTest, SetParamTakesOverAlgorithmAndBytes) {
  const unsigned char* p = test_spki.data();
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size()));
  ASSERT_NE(pub, nullptr);
  // Null bytes with length 0 replace the algorithm alone. The old key bits then sit under an RSA
  // identifier, which is fine here because nothing decodes them.
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_RSA), V_ASN1_NULL, nullptr, nullptr, 0), 1);
  const unsigned char* key;
  int len;
  ASN1_OBJECT* obj;
  X509_PUBKEY_get0_param(&obj, &key, &len, nullptr, pub);
  EXPECT_EQ(OBJ_obj2nid(obj), EVP_PKEY_RSA);
  EXPECT_EQ(hex(key, static_cast<size_t>(len)), "0102030405") << "no bytes given: the key bits stay";

  // The record takes ownership of this buffer on success, so it must come from the library's
  // allocator and is not freed by the test.
  auto* bits = static_cast<unsigned char*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  bits[0] = 0xab;
  bits[1] = 0x80;
  // V_ASN1_UNDEF leaves the parameter out, so the algorithm shrinks from 300a to 3008. The bit
  // string is 0303 00 ab80: the 00 says no unused bits, although 0x80 ends in seven zero bits.
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(test_type), V_ASN1_UNDEF, nullptr, bits, 2), 1);
  unsigned char* out = nullptr;
  int n = i2d_X509_PUBKEY(pub, &out);
  EXPECT_EQ(hex(out, static_cast<size_t>(n)), "300f300806062a8503020213030300ab80")
      << "whole bytes, even when the last one ends in zero bits";
  CRYPTO_free(out, __FILE__, __LINE__);
  X509_PUBKEY_free(pub);
}

TEST_F(PubkeyTest, TypedReadersRefuseOtherKeyTypes) {
  const unsigned char* p = test_spki.data();
  // One p serves all three readers, because each refusal must leave it at the start; the check
  // after them would catch a reader that moved it.
  EXPECT_EQ(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size())), nullptr);
  EXPECT_EQ(d2i_DSA_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size())), nullptr);
  EXPECT_EQ(d2i_EC_PUBKEY(nullptr, &p, static_cast<long>(test_spki.size())), nullptr);
  EXPECT_EQ(p, test_spki.data());
  ERR_clear_error();
  EXPECT_EQ(i2d_RSA_PUBKEY(nullptr, nullptr), 0);
  EXPECT_EQ(i2d_DSA_PUBKEY(nullptr, nullptr), 0);
  EXPECT_EQ(i2d_EC_PUBKEY(nullptr, nullptr), 0);
}

}  // namespace
