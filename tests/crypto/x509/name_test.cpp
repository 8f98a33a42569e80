// Distinguished names: coding with the kept DER, the canonical form behind
// comparison and hashing, the entry operations and the text forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using NameTest = qz_test::OpenerTest;
using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

struct name_free {
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
using name_ptr = std::unique_ptr<X509_NAME, name_free>;

// One value: field, string type, bytes, and whether it joins the RDN before.
struct value {
  // Anything X509_NAME_add_entry_by_txt accepts: a short name such as "CN", a longer one such as
  // "serialNumber", or a dotted OID.
  const char* field;
  int type;
  // A std::string because BMPString values contain NUL bytes. Such a value has to be built with an
  // explicit length.
  std::string text;
  bool joins = false;
};

// Builds a name by appending the values in order. It returns a value, so it can only use EXPECT: a
// value that is refused is reported, and the rest are still added.
name_ptr make_name(const std::vector<value>& values) {
  name_ptr name(X509_NAME_new());
  for (const auto& v : values) {
    EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), v.field, v.type,
                                         reinterpret_cast<const unsigned char*>(v.text.data()),
                                         static_cast<int>(v.text.size()), -1, v.joins ? -1 : 0),
              1);
  }
  return name;
}

// Gives the encoding as hex text, so that a mismatch can be read in the test output, or an empty
// string if encoding fails. i2d_X509_NAME allocates the buffer when it is handed a null pointer,
// so it is freed here.
std::string der_of(X509_NAME* name) {
  unsigned char* out = nullptr;
  const int n = i2d_X509_NAME(name, &out);
  if (n <= 0) return "";
  std::string h = hex(out, static_cast<size_t>(n));
  CRYPTO_free(out, __FILE__, __LINE__);
  return h;
}

name_ptr from_der(const bytes& der) {
  const unsigned char* p = der.data();
  return name_ptr(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())));
}

// Works out a name hash independently of the library's name code: the first four digest bytes,
// lowest first. Digest bytes 01 02 03 04 give 0x04030201. The top byte is widened before its shift
// to keep it out of an int's sign bit.
unsigned long sha1_le32(const bytes& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), md, nullptr, EVP_sha1(), nullptr), 1);
  return md[0] | md[1] << 8 | md[2] << 16 | static_cast<unsigned long>(md[3]) << 24;
}

// The text starts with a NUL byte, so the length 6 has to be given. Without it the string would
// come out empty.
const std::string bmp_abc("\0a\0B\0c", 6);

TEST_F(NameTest, ComparisonAndHashFollowTheCanonicalForm) {
  struct {
    // In the rows below, a fourth member of true puts a value into the RDN of the value before it.
    // {"CN", "x"} followed by {"O", "y", true} is thus one RDN with two values.
    std::vector<value> a, b;
    bool equal;
    const char* why;
  } cases[] = {
      {{{"CN", V_ASN1_PRINTABLESTRING, "Foo  Bar"}}, {{"CN", V_ASN1_UTF8STRING, "foo bar"}}, true,
       "case, inner blanks, PrintableString against UTF8String"},
      {{{"CN", V_ASN1_UTF8STRING, " \t x\ny \r"}}, {{"CN", V_ASN1_IA5STRING, "X Y"}}, true,
       "leading and trailing blanks, any blank folds to one space"},
      {{{"CN", V_ASN1_BMPSTRING, bmp_abc}}, {{"CN", V_ASN1_UTF8STRING, "ABC"}}, true, "BMPString as UTF-8"},
      {{{"CN", V_ASN1_UTF8STRING, "\xC3\x89t\xC3\xA9"}}, {{"CN", V_ASN1_UTF8STRING, "\xC3\xA9T\xC3\xA9"}}, false,
       "only ASCII letters fold"},
      {{{"C", V_ASN1_PRINTABLESTRING, "GB"}, {"CN", V_ASN1_UTF8STRING, "x"}},
       {{"C", V_ASN1_PRINTABLESTRING, "GB"}, {"CN", V_ASN1_UTF8STRING, "x", true}}, false,
       "two RDNs against one two-valued RDN"},
      {{{"CN", V_ASN1_UTF8STRING, "x"}, {"O", V_ASN1_UTF8STRING, "y", true}},
       {{"O", V_ASN1_UTF8STRING, "Y"}, {"CN", V_ASN1_UTF8STRING, "X", true}}, true,
       "a multi-valued RDN is a set"},
      {{{"serialNumber", V_ASN1_NUMERICSTRING, "12"}}, {{"serialNumber", V_ASN1_PRINTABLESTRING, "12"}}, false,
       "NumericString is compared raw"},
      {{{"CN", V_ASN1_UTF8STRING, "x"}}, {{"O", V_ASN1_UTF8STRING, "x"}}, false, "the types count"},
      {{}, {}, true, "two empty names"},
  };
  for (const auto& c : cases) {
    name_ptr a = make_name(c.a), b = make_name(c.b);
    EXPECT_EQ(X509_NAME_cmp(a.get(), b.get()) == 0, c.equal) << c.why;
    // Equal names must have equal hashes, or a lookup by hash would miss a name that the
    // comparison accepts.
    EXPECT_EQ(X509_NAME_hash(a.get()) == X509_NAME_hash(b.get()), c.equal) << c.why;
    // For different names the order must be consistent: a sorts after b exactly when b sorts
    // before a.
    if (!c.equal) EXPECT_EQ(X509_NAME_cmp(a.get(), b.get()) > 0, X509_NAME_cmp(b.get(), a.get()) < 0) << c.why;
  }
  ERR_clear_error();
}

TEST_F(NameTest, HashIsSha1OfTheCanonicalRdns) {
  name_ptr empty = make_name({});
  // SHA-1 of empty input starts with the bytes da 39 a3 ee, which read from the lowest up give
  // this number.
  EXPECT_EQ(X509_NAME_hash(empty.get()), 0xeea339daUL) << "SHA-1 of nothing";
  name_ptr name = make_name({{"C", V_ASN1_PRINTABLESTRING, "GB"}, {"CN", V_ASN1_PRINTABLESTRING, " Foo  Bar "}});
  // Each RDN a SET with its value as lower-case UTF8String, no outer SEQUENCE.
  const bytes canonical = unhex("310b300906035504060c026762" "3110300e06035504030c07666f6f20626172");
  // " Foo  Bar " loses its outer blanks, keeps one inner space and turns to lower case: 7 bytes,
  // tagged 0c. The two SETs are hashed one straight after the other.
  EXPECT_EQ(X509_NAME_hash(name.get()), sha1_le32(canonical));
  // The older hash is MD5 over the DER as it is.
  const std::string der = der_of(name.get());
  unsigned char md[EVP_MAX_MD_SIZE];
  // This hash sees the bytes as encoded, so unlike the newer one it changes with case, blanks and
  // string type.
  const bytes raw = unhex(der);
  ASSERT_EQ(EVP_Digest(raw.data(), raw.size(), md, nullptr, EVP_md5(), nullptr), 1);
  EXPECT_EQ(X509_NAME_hash_old(name.get()),
            md[0] | md[1] << 8 | md[2] << 16 | static_cast<unsigned long>(md[3]) << 24);
}

TEST_F(NameTest, DecodingKeepsTheReceivedBytes) {
  // The RDN's set is out of DER order and a value is T61String: both are
  // written back as received, while the entries read in their order.
  const bytes good = unhex("301c" "311a" "300b060355040a140441424344" "300b06035504030c0478797a31");
  name_ptr name = from_der(good);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(der_of(name.get()), hex(good));
  ASSERT_EQ(X509_NAME_entry_count(name.get()), 2);
  // Entry 1 has RDN number 0 as well: both entries come from the single SET.
  EXPECT_EQ(X509_NAME_ENTRY_set(X509_NAME_get_entry(name.get(), 1)), 0);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name.get(), 0))), NID_organizationName);
  const unsigned char* der_out = nullptr;
  size_t der_len = 0;
  // The pointer leads into the name's own kept encoding and is not freed. It is used up before the
  // name is changed below.
  ASSERT_EQ(X509_NAME_get0_der(name.get(), &der_out, &der_len), 1);
  EXPECT_EQ(hex(der_out, der_len), hex(good));
  // A change re-encodes in DER order.
  X509_NAME_ENTRY* removed = X509_NAME_delete_entry(name.get(), 0);
  ASSERT_NE(removed, nullptr);
  // Position -1 appends and set -1 joins the RDN before, so the name again has one RDN with two
  // values, now in the other order.
  ASSERT_EQ(X509_NAME_add_entry(name.get(), removed, -1, -1), 1);
  // Deleting handed the entry over to the caller, and adding it stored a copy, so the original
  // still has to be freed.
  X509_NAME_ENTRY_free(removed);
  EXPECT_EQ(der_of(name.get()), "301c" "311a" "300b06035504030c0478797a31" "300b060355040a140441424344");

  name_ptr copy(X509_NAME_dup(name.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(X509_NAME_cmp(copy.get(), name.get()), 0);
  X509_NAME* target = nullptr;
  ASSERT_EQ(X509_NAME_set(&target, name.get()), 1);
  EXPECT_EQ(X509_NAME_cmp(target, name.get()), 0);
  // Setting a name to itself has to succeed and leave it usable, as the free that follows shows.
  EXPECT_EQ(X509_NAME_set(&target, target), 1);
  X509_NAME_free(target);
}

TEST_F(NameTest, InputIsReadOverItsFirstMebibyteOnly) {
  const bytes small = unhex("300f310d300b06035504030c0478797a31");
  bytes padded = small;
  padded.resize(0x300000, 0xAA);
  const unsigned char* p = padded.data();
  name_ptr name(d2i_X509_NAME(nullptr, &p, static_cast<long>(padded.size())));
  ASSERT_NE(name, nullptr);
  // The 17 bytes of the name are taken and the pointer stops right behind them. The 3 MiB passed
  // as length is no error as long as the name itself ends within the first MiB.
  EXPECT_EQ(p, padded.data() + small.size());

  // One value of 1 MiB: its name runs past the first MiB.
  std::string big(0x100000, 'a');
  name_ptr huge = make_name({{"CN", V_ASN1_UTF8STRING, big}});
  const bytes der = unhex(der_of(huge.get()));
  // The value alone fills 0x100000 bytes, so the headers around it push the encoding over the
  // limit.
  ASSERT_GT(der.size(), 0x100000u);
  p = der.data();
  EXPECT_EQ(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  // The text form has a limit as well and refuses this name, although it was built without
  // trouble.
  EXPECT_EQ(X509_NAME_oneline(huge.get(), nullptr, 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_NAME_TOO_LONG);
  ERR_clear_error();
}

TEST_F(NameTest, FailedCanonicalFormComparesAsDifferent) {
  // A BMPString of odd length encodes but has no UTF-8 form. Only a value
  // changed in place makes one: copying an entry decodes it.
  name_ptr name = make_name({{"CN", V_ASN1_BMPSTRING, bmp_abc}, {"O", V_ASN1_UTF8STRING, "o"}});
  // Three bytes cannot be split into two-byte characters, so the canonical form, which needs
  // UTF-8, cannot be made.
  ASSERT_EQ(X509_NAME_ENTRY_set_data(X509_NAME_get_entry(name.get(), 0), V_ASN1_BMPSTRING,
                                     reinterpret_cast<const unsigned char*>("\0a\0"), 3),
            1);
  EXPECT_FALSE(der_of(name.get()).empty());
  // Even a comparison with itself gives -2, so the failure is not hidden by the two pointers being
  // equal.
  EXPECT_EQ(X509_NAME_cmp(name.get(), name.get()), -2);
  name_ptr empty = make_name({});
  EXPECT_EQ(X509_NAME_cmp(name.get(), empty.get()), -2) << "never equal to the empty name";
  // A failed hash is reported as 0, which differs from the hash of an empty name.
  EXPECT_EQ(X509_NAME_hash(name.get()), 0ul);
  // The same bytes received fail to decode.
  const bytes der = unhex(der_of(name.get()));
  EXPECT_EQ(from_der(der), nullptr);
  EXPECT_NE(ERR_peek_last_error(), 0u);
  ERR_clear_error();
}

TEST_F(NameTest, EntriesKeepTheirRdnNumbers) {
  name_ptr name = make_name({{"C", V_ASN1_PRINTABLESTRING, "GB"}, {"O", V_ASN1_UTF8STRING, "o"}});
  // Writes the RDN number of each entry as one digit, in entry order: "001" means that the first
  // two entries share RDN 0 and the third is RDN 1.
  auto sets = [&] {
    std::string s;
    for (int i = 0; i < X509_NAME_entry_count(name.get()); ++i)
      s += std::to_string(X509_NAME_ENTRY_set(X509_NAME_get_entry(name.get(), i)));
    return s;
  };
  const auto* cn = reinterpret_cast<const unsigned char*>("cn");
  // Position 0 with set 0 opens a new RDN in front, and the numbers of C and O move up by one.
  ASSERT_EQ(X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_ASC, cn, -1, 0, 0), 1);
  EXPECT_EQ(sets(), "012");
  X509_NAME_ENTRY_free(X509_NAME_delete_entry(name.get(), 0));
  EXPECT_EQ(sets(), "01");
  ASSERT_EQ(X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_ASC, cn, -1, 1, -1), 1);
  EXPECT_EQ(sets(), "001") << "set -1 joins the RDN before";
  ASSERT_EQ(X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_ASC, cn, -1, 0, -1), 1);
  EXPECT_EQ(sets(), "0112") << "set -1 at the front starts RDN 0";
  // Position 2 is inside RDN 1, which holds C and cn at this point. The new entry joins them, and
  // O stays RDN 2.
  ASSERT_EQ(X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_ASC, cn, -1, 2, 1), 1);
  EXPECT_EQ(sets(), "01112") << "a positive set joins the RDN at the position";
  X509_NAME_ENTRY_free(X509_NAME_delete_entry(name.get(), 0));
  EXPECT_EQ(sets(), "0001") << "deleting a whole RDN closes the gap";
  X509_NAME_ENTRY_free(X509_NAME_delete_entry(name.get(), 2));
  EXPECT_EQ(sets(), "001") << "deleting inside an RDN keeps the numbers";
  // Three entries are left, so index 3 is just past the end.
  EXPECT_EQ(X509_NAME_delete_entry(name.get(), 3), nullptr);
  EXPECT_EQ(X509_NAME_get_entry(name.get(), -1), nullptr);

  // The entries are now C, cn and O. The search starts behind the given index, so -1 covers the
  // whole name, and starting from the hit at 1 finds no other. An unknown NID gives -2, to tell it
  // from a field that is merely absent.
  EXPECT_EQ(X509_NAME_get_index_by_NID(name.get(), NID_commonName, -1), 1);
  EXPECT_EQ(X509_NAME_get_index_by_NID(name.get(), NID_commonName, 1), -1);
  EXPECT_EQ(X509_NAME_get_index_by_NID(name.get(), 999999, -1), -2);
  char buf[8];
  // Without a buffer the call returns the length of the text. With one it returns the characters
  // copied: a size of 1 has room for the NUL only, hence 0.
  EXPECT_EQ(X509_NAME_get_text_by_NID(name.get(), NID_countryName, nullptr, 0), 2);
  EXPECT_EQ(X509_NAME_get_text_by_NID(name.get(), NID_countryName, buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(X509_NAME_get_text_by_NID(name.get(), NID_countryName, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "GB");
  EXPECT_EQ(X509_NAME_get_text_by_NID(name.get(), NID_localityName, buf, sizeof buf), -1);

  // The string table picks the type; -2 the narrowest printable one.
  X509_NAME_ENTRY* entry = X509_NAME_get_entry(name.get(), 0);
  EXPECT_EQ(X509_NAME_ENTRY_get_data(entry)->type, V_ASN1_PRINTABLESTRING);
  ASSERT_EQ(X509_NAME_ENTRY_set_data(entry, V_ASN1_APP_CHOOSE, reinterpret_cast<const unsigned char*>("a@b"), -1), 1);
  // '@' is not in the PrintableString alphabet, so IA5String is the narrowest type that can hold
  // "a@b".
  EXPECT_EQ(X509_NAME_ENTRY_get_data(entry)->type, V_ASN1_IA5STRING);
  // A null pointer together with a positive length is refused.
  EXPECT_EQ(X509_NAME_ENTRY_set_data(entry, V_ASN1_UTF8STRING, nullptr, 1), 0);

  EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), "noSuchField", MBSTRING_ASC, cn, -1, -1, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_INVALID_FIELD_NAME);
  EXPECT_EQ(X509_NAME_ENTRY_create_by_NID(nullptr, 999999, MBSTRING_ASC, cn, -1), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_NID);
  EXPECT_EQ(X509_NAME_ENTRY_set_object(entry, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
}

TEST_F(NameTest, OneLineAndPrintForms) {
  name_ptr name = make_name({{"C", V_ASN1_PRINTABLESTRING, "GB"},
                             {"CN", V_ASN1_UTF8STRING, "a/b/O=c\n"},
                             {"1.2.3.4", V_ASN1_BMPSTRING, std::string("\0x", 2)}});
  char* text = X509_NAME_oneline(name.get(), nullptr, 0);
  ASSERT_NE(text, nullptr);
  // Bytes that cannot be printed appear as \x and two hex digits, so the newline gives \x0A and
  // the high byte of the BMPString \x00. A slash inside a value is not escaped.
  EXPECT_STREQ(text, "/C=GB/CN=a/b/O=c\\x0A/1.2.3.4=\\x00x");
  CRYPTO_free(text, __FILE__, __LINE__);
  char small[10];
  EXPECT_STREQ(X509_NAME_oneline(name.get(), small, sizeof small), "/C=GB") << "stops before an entry that does not fit";
  name_ptr long_first = make_name({{"CN", V_ASN1_UTF8STRING, "longer than ten"}});
  EXPECT_STREQ(X509_NAME_oneline(long_first.get(), small, sizeof small), "");
  // The substitute text for a null name is cut to the buffer as well: nine characters and the NUL.
  EXPECT_STREQ(X509_NAME_oneline(nullptr, small, sizeof small), "NO X509_N");
  // A GeneralString of 32-bit characters shows their last bytes only.
  name_ptr wide = make_name({{"CN", V_ASN1_UTF8STRING, "x"}});
  // Zeros in the first three bytes of each group of four mark the value as 32-bit text, so only
  // the h and the i are shown.
  ASSERT_EQ(X509_NAME_ENTRY_set_data(X509_NAME_get_entry(wide.get(), 0), V_ASN1_GENERALSTRING,
                                     reinterpret_cast<const unsigned char*>("\0\0\0h\0\0\0i"), 8),
            1);
  EXPECT_STREQ(X509_NAME_oneline(wide.get(), small, sizeof small), "/CN=hi");

  BIO* mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509_NAME_print(mem, name.get(), 0), 1);
  char* out = nullptr;
  // The data belongs to the BIO and has no closing NUL, so it is copied by its length before the
  // BIO is freed.
  const long n = BIO_get_mem_data(mem, &out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "C=GB, CN=a/b, O=c\\x0A/1.2.3.4=\\x00x");
  BIO_free(mem);
}

// ---- Extensions ----

using ExtensionTest = qz_test::OpenerTest;

std::string ext_der(X509_EXTENSION* ex) {
  unsigned char* out = nullptr;
  const int n = i2d_X509_EXTENSION(ex, &out);
  if (n <= 0) return "";
  std::string h = hex(out, static_cast<size_t>(n));
  CRYPTO_free(out, __FILE__, __LINE__);
  return h;
}

TEST_F(ExtensionTest, CriticalFlagIsWrittenOnlyWhenSet) {
  ASN1_OCTET_STRING* data = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(data, unhex("3000").data(), 2), 1);
  // The extension keeps its own copy of data, which is why one octet string can serve both and is
  // freed separately at the end.
  X509_EXTENSION* plain = X509_EXTENSION_create_by_NID(nullptr, NID_X509v3_Basic_Constraints, 0, data);
  X509_EXTENSION* critical = X509_EXTENSION_create_by_NID(nullptr, NID_X509v3_Basic_Constraints, 1, data);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(critical, nullptr);
  // A critical flag of false is the default and is left out, as DER demands: 5 bytes of OID and 4
  // of octet string make 09. The flag 01 01 ff adds 3 bytes, which gives 0c.
  EXPECT_EQ(ext_der(plain), "30090603551d1304023000");
  EXPECT_EQ(ext_der(critical), "300c0603551d130101ff04023000");
  const bytes der = unhex(ext_der(critical));
  const unsigned char* p = der.data();
  X509_EXTENSION* back = d2i_X509_EXTENSION(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_EXTENSION_get_critical(back), 1);
  EXPECT_EQ(X509_EXTENSION_get_critical(plain), 0);
  EXPECT_EQ(hex(X509_EXTENSION_get_data(back)->data, 2), "3000");
  EXPECT_EQ(X509_EXTENSION_get_critical(nullptr), 0);
  EXPECT_EQ(X509_EXTENSION_create_by_NID(nullptr, 999999, 0, data), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_NID);
  ERR_clear_error();
  X509_EXTENSION_free(back);
  X509_EXTENSION_free(critical);
  X509_EXTENSION_free(plain);
  ASN1_OCTET_STRING_free(data);
}

TEST_F(ExtensionTest, ListsInsertCopiesAndFind) {
  ASN1_OCTET_STRING* data = ASN1_OCTET_STRING_new();
  // The payload is an ASN.1 NULL and no real key usage. The list functions do not look inside the
  // value.
  ASSERT_EQ(ASN1_OCTET_STRING_set(data, unhex("0500").data(), 2), 1);
  X509_EXTENSION* ku = X509_EXTENSION_create_by_NID(nullptr, NID_X509v3_Key_Usage, 1, data);
  X509_EXTENSION* ski = X509_EXTENSION_create_by_NID(nullptr, NID_X509v3_Subject_Key_Identifier, 0, data);
  EXPECT_EQ(X509v3_get_ext_count(nullptr), 0);
  EXPECT_EQ(X509v3_add_ext(nullptr, ku, 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
  STACK_OF(X509_EXTENSION)* list = nullptr;
  // A null list is created on the first insertion and stored through the pointer. Later calls
  // return that same list.
  ASSERT_NE(X509v3_add_ext(&list, ski, -1), nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(X509v3_add_ext(&list, ku, 0), list) << "loc 0 inserts in front";
  ASSERT_EQ(X509v3_add_ext(&list, ski, 99), list) << "beyond the end appends";
  EXPECT_EQ(X509v3_get_ext_count(list), 3);
  EXPECT_NE(X509v3_get_ext(list, 0), ku) << "a copy";
  // The order is now ku, ski, ski. As with names, the search starts behind the given index, so it
  // finds 1, then 2, then nothing.
  EXPECT_EQ(X509v3_get_ext_by_NID(list, NID_X509v3_Subject_Key_Identifier, -1), 1);
  EXPECT_EQ(X509v3_get_ext_by_NID(list, NID_X509v3_Subject_Key_Identifier, 1), 2);
  EXPECT_EQ(X509v3_get_ext_by_NID(list, NID_X509v3_Subject_Key_Identifier, 2), -1);
  EXPECT_EQ(X509v3_get_ext_by_NID(list, 999999, -1), -2);
  EXPECT_EQ(X509v3_get_ext_by_critical(list, 1, -1), 0);
  EXPECT_EQ(X509v3_get_ext_by_critical(list, 0, -1), 1);
  EXPECT_EQ(X509v3_get_ext_by_critical(list, 1, 0), -1);

  unsigned char* out = nullptr;
  const int n = i2d_X509_EXTENSIONS(list, &out);
  ASSERT_GT(n, 0);
  const unsigned char* p = out;
  X509_EXTENSIONS* back = d2i_X509_EXTENSIONS(nullptr, &p, n);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509v3_get_ext_count(back), 3) << "a list may hold one type twice";
  CRYPTO_free(out, __FILE__, __LINE__);
  sk_X509_EXTENSION_pop_free(back, X509_EXTENSION_free);

  // Deleting takes the extension out of the list and hands it to the caller, who has to free it.
  X509_EXTENSION* taken = X509v3_delete_ext(list, 0);
  EXPECT_EQ(X509_EXTENSION_get_critical(taken), 1);
  X509_EXTENSION_free(taken);
  // Two extensions are left, so index 2 is past the end and the list stays unchanged.
  EXPECT_EQ(X509v3_delete_ext(list, 2), nullptr);
  EXPECT_EQ(X509v3_get_ext_count(list), 2);
  sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free);
  // The list held copies, so the originals still belong to the test and are freed on their own.
  X509_EXTENSION_free(ku);
  X509_EXTENSION_free(ski);
  ASN1_OCTET_STRING_free(data);
}

}  // namespace
