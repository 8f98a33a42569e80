// The text forms of EC keys and parameters: named curves with and without
// a NIST name, explicit prime and binary parameters with their seeds, the
// three key layouts, and the NULL cases. The expected texts were written
// from the curves' published numbers.
#include "ec_support.h"
#include "tolvane/bio.h"

namespace {

using namespace ec_test;
using EcPrintTest = ec_test::EcOpenerTest;
using bio_ptr = std::unique_ptr<BIO, deleter<BIO, BIO_free_all>>;

template <class F>
std::string printed(F print) {
  bio_ptr bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(print(bio.get()), 1);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

TEST_F(EcPrintTest, NamedCurves) {
  group_ptr p256(EC_GROUP_new_by_curve_name(415));
  EXPECT_EQ(printed([&](BIO* b) { return ECPKParameters_print(b, p256.get(), 3); }),
            "   ASN1 OID: prime256v1\n   NIST CURVE: P-256\n");
  group_ptr k256(EC_GROUP_new_by_curve_name(714));
  EXPECT_EQ(printed([&](BIO* b) { return ECPKParameters_print(b, k256.get(), 0); }), "ASN1 OID: secp256k1\n");
}

TEST_F(EcPrintTest, ExplicitPrimeParameters) {
  group_ptr group(EC_GROUP_new_by_curve_name(704));
  EC_GROUP_set_asn1_flag(group.get(), TOLVANE_EC_EXPLICIT_CURVE);
  EXPECT_EQ(printed([&](BIO* b) { return ECPKParameters_print(b, group.get(), 2); }),
            "  Field Type: prime-field\n"
            "  Prime:\n"
            "      00:db:7c:2a:bf:62:e3:5e:66:80:76:be:ad:20:8b\n"
            "  A:   \n"
            "      00:db:7c:2a:bf:62:e3:5e:66:80:76:be:ad:20:88\n"
            "  B:   \n"
            "      65:9e:f8:ba:04:39:16:ee:de:89:11:70:2b:22\n"
            "  Generator (uncompressed):\n"
            "      04:09:48:72:39:99:5a:5e:e7:6b:55:f9:c2:f0:98:\n"
            "      a8:9c:e5:af:87:24:c0:a2:3e:0e:0f:f7:75:00\n"
            "  Order: \n"
            "      00:db:7c:2a:bf:62:e3:5e:76:28:df:ac:65:61:c5\n"
            "  Cofactor:  1 (0x1)\n"
            "  Seed:\n"
            "      00:f5:0b:02:8e:4d:69:6e:67:68:75:61:51:75:29:\n"
            "      04:72:78:3f:b1\n");
  EC_GROUP_set_point_conversion_form(group.get(), POINT_CONVERSION_COMPRESSED);
  const std::string compressed = printed([&](BIO* b) { return ECPKParameters_print(b, group.get(), 0); });
  EXPECT_NE(compressed.find("Generator (compressed):\n    02:09:48:72"), std::string::npos) << compressed;
}

TEST_F(EcPrintTest, ExplicitBinaryParameters) {
  group_ptr group(EC_GROUP_new_by_curve_name(717));
  EC_GROUP_set_asn1_flag(group.get(), TOLVANE_EC_EXPLICIT_CURVE);
  EXPECT_EQ(printed([&](BIO* b) { return ECPKParameters_print(b, group.get(), 0); }),
            "Field Type: characteristic-two-field\n"
            "Basis Type: tpBasis\n"
            "Polynomial:\n"
            "    02:00:00:00:00:00:00:00:00:00:00:00:00:02:01\n"
            "A:   \n"
            "    30:88:25:0c:a6:e7:c7:fe:64:9c:e8:58:20:f7\n"
            "B:   \n"
            "    00:e8:be:e4:d3:e2:26:07:44:18:8b:e0:e9:c7:23\n"
            "Generator (uncompressed):\n"
            "    04:00:9d:73:61:6f:35:f4:ab:14:07:d7:35:62:c1:\n"
            "    0f:00:a5:28:30:27:79:58:ee:84:d1:31:5e:d3:18:\n"
            "    86\n"
            "Order: \n"
            "    01:00:00:00:00:00:00:00:d9:cc:ec:8a:39:e5:6f\n"
            "Cofactor:  2 (0x2)\n"
            "Seed:\n"
            "    10:e7:23:ab:14:d6:96:e6:76:87:56:15:17:56:fe:\n"
            "    bf:8f:cb:49:a9\n");
}

TEST_F(EcPrintTest, KeyLayouts) {
  key_ptr key(EC_KEY_new_by_curve_name(704));
  ASSERT_EQ(EC_KEY_set_private_key(key.get(), word(1).get()), 1);
  const std::string pub_text = "pub:\n"
                               "    04:09:48:72:39:99:5a:5e:e7:6b:55:f9:c2:f0:98:\n"
                               "    a8:9c:e5:af:87:24:c0:a2:3e:0e:0f:f7:75:00\n";
  const std::string priv_text = "priv:\n    00:00:00:00:00:00:00:00:00:00:00:00:00:01\n";
  // The private key alone: no public point yet.
  EXPECT_EQ(printed([&](BIO* b) { return EC_KEY_print(b, key.get(), 0); }),
            "Private-Key: (112 bit)\n" + priv_text + "ASN1 OID: secp112r1\n");
  ASSERT_EQ(EC_KEY_set_public_key(key.get(), EC_GROUP_get0_generator(EC_KEY_get0_group(key.get()))), 1);
  EXPECT_EQ(printed([&](BIO* b) { return EC_KEY_print(b, key.get(), 0); }),
            "Private-Key: (112 bit)\n" + priv_text + pub_text + "ASN1 OID: secp112r1\n");
  pkey_ptr pkey = wrap(key.get());
  EXPECT_EQ(printed([&](BIO* b) { return EVP_PKEY_print_public(b, pkey.get(), 0, nullptr); }),
            "Public-Key: (112 bit)\n" + pub_text + "ASN1 OID: secp112r1\n");
  EXPECT_EQ(printed([&](BIO* b) { return ECParameters_print(b, key.get()); }),
            "    ECDSA-Parameters: (112 bit)\n    ASN1 OID: secp112r1\n");
  EXPECT_EQ(printed([&](BIO* b) { return EVP_PKEY_print_params(b, pkey.get(), 0, nullptr); }),
            "ECDSA-Parameters: (112 bit)\nASN1 OID: secp112r1\n");

  key_ptr pub_only(EC_KEY_new_by_curve_name(704));
  ASSERT_EQ(EC_KEY_set_public_key(pub_only.get(), EC_KEY_get0_public_key(key.get())), 1);
  pkey_ptr pub_pkey = wrap(pub_only.get());
  EXPECT_EQ(printed([&](BIO* b) { return EVP_PKEY_print_private(b, pub_pkey.get(), 0, nullptr); }),
            "Private-Key: (112 bit)\n" + pub_text + "ASN1 OID: secp112r1\n");
  EXPECT_EQ(printed([&](BIO* b) { return EC_KEY_print(b, pub_only.get(), 0); }),
            "Public-Key: (112 bit)\n" + pub_text + "ASN1 OID: secp112r1\n");
}

TEST_F(EcPrintTest, NullCases) {
  bio_ptr bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(ECPKParameters_print(bio.get(), nullptr, 0), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECPKPARAMETERS_PRINT, ERR_R_PASSED_NULL_PARAMETER}));
  EXPECT_EQ(EC_KEY_print(bio.get(), nullptr, 0), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_DO_EC_KEY_PRINT, ERR_R_PASSED_NULL_PARAMETER}));
  key_ptr bare(EC_KEY_new());
  EXPECT_EQ(ECParameters_print(bio.get(), bare.get()), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_DO_EC_KEY_PRINT, ERR_R_PASSED_NULL_PARAMETER}));
  // A named encoding without a curve name.
  group_ptr nameless(EC_GROUP_new_by_curve_name(704));
  EC_GROUP_set_curve_name(nameless.get(), 0);
  EXPECT_EQ(ECPKParameters_print(bio.get(), nameless.get(), 0), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECPKPARAMETERS_PRINT, ERR_R_BIO_LIB}));
  ERR_clear_error();
}

}  // namespace
