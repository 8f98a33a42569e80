#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3AdmisTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

bytes tlv(unsigned char tag, std::initializer_list<bytes> parts) {
  bytes content;
  for (const auto& p : parts) content.insert(content.end(), p.begin(), p.end());
  const unsigned char header[2] = {tag, static_cast<unsigned char>(content.size())};
  content.insert(content.begin(), header, header + 2);
  return content;
}
bytes text(unsigned char tag, const std::string& s) { return tlv(tag, {bytes(s.begin(), s.end())}); }

std::string print(const bytes& der, int* result) {
  ASN1_OBJECT* obj = OBJ_nid2obj(NID_Professional_Information_or_basis_for_Admission);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, der.data(), static_cast<int>(der.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, 0, os);
  ASN1_OCTET_STRING_free(os);
  BIO* out = BIO_new(BIO_s_mem());
  *result = X509V3_EXT_print(out, ext, X509V3_EXT_DEFAULT, 2);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  X509_EXTENSION_free(ext);
  return s;
}

const bytes oid_1234 = {0x06, 0x03, 0x2a, 0x03, 0x04};
const bytes oid_cn = {0x06, 0x03, 0x55, 0x04, 0x03};

TEST_F(V3AdmisTest, PrintsEveryPart) {
  const bytes profession = tlv(0x30, {tlv(0x30, {text(0x0c, "Arzt")}), tlv(0x30, {oid_1234, oid_cn}),
                                      text(0x13, "123")});
  const bytes admissions = tlv(0x30, {tlv(0xa1, {tlv(0x30, {text(0x16, "http://na/")})}), tlv(0x30, {profession})});
  const bytes der = tlv(0x30, {text(0x82, "ca.example"), tlv(0x30, {admissions})});
  int result = 0;
  EXPECT_EQ(print(der, &result),
            "  admissionAuthority:\n"
            "    DNS:ca.example\n"
            "  Entry 1:\n"
            "  namingAuthority:     namingAuthorityUrl: http://na/\n"
            "    Profession Info Entry 1:\n"
            "      registrationNumber: 123\n"
            "      Info Entries:\n"
            "        Arzt\n"
            "      Profession OIDs:\n"
            "        1.2.3.4\n"
            "        commonName (2.5.4.3)\n");
  EXPECT_EQ(result, 1);

  const unsigned char* p = der.data();
  ADMISSION_SYNTAX* as = d2i_ADMISSION_SYNTAX(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(as, nullptr);
  unsigned char* out = nullptr;
  const int len = i2d_ADMISSION_SYNTAX(as, &out);
  EXPECT_EQ(bytes(out, out + len), der);
  CRYPTO_free(out, __FILE__, __LINE__);
  const ADMISSIONS* entry = sk_ADMISSIONS_value(ADMISSION_SYNTAX_get0_contentsOfAdmissions(as), 0);
  PROFESSION_INFO* pi = sk_PROFESSION_INFO_value(ADMISSIONS_get0_professionInfos(entry), 0);
  EXPECT_EQ(sk_ASN1_OBJECT_num(PROFESSION_INFO_get0_professionOIDs(pi)), 2);
  PROFESSION_INFO_set0_professionOIDs(pi, nullptr);
  ASN1_PRINTABLESTRING* rn = ASN1_PRINTABLESTRING_new();
  ASN1_STRING_set(rn, "9", 1);
  PROFESSION_INFO_set0_registrationNumber(pi, rn);
  EXPECT_EQ(PROFESSION_INFO_get0_registrationNumber(pi), rn);
  EXPECT_EQ(PROFESSION_INFO_get0_professionOIDs(pi), nullptr);
  ADMISSION_SYNTAX_free(as);
}

// A naming authority must say something: printing stops after the entry's
// heading and the extension counts as not printed.
TEST_F(V3AdmisTest, EmptyNamingAuthorityFailsThePrint) {
  const bytes admissions = tlv(0x30, {tlv(0xa1, {tlv(0x30, {})}), tlv(0x30, {})});
  const bytes der = tlv(0x30, {tlv(0x30, {admissions})});
  int result = 1;
  EXPECT_EQ(print(der, &result), "  Entry 1:\n");
  EXPECT_EQ(result, 0);
}

}  // namespace
