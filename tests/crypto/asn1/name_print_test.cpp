// Names printed under the name flags: a table of forms, and the RFC 2253
// form beside GnuTLS' view of the same DER names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_test_util.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

// Frees a name on any way out of a test, including the early return of a failed ASSERT.
struct name_deleter {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using name_ptr = std::unique_ptr<X509_NAME, name_deleter>;

// One attribute: its dotted or short name, string type and value bytes.
struct attribute {
  const char* field;
  int type;
  bytes value;
};
using rdn = std::vector<attribute>;

// The characters without the terminating zero, which would otherwise become part of the
// attribute's value.
bytes text(const char* s) { return bytes(s, s + std::char_traits<char>::length(s)); }

// Builds the name through the library. The last argument does the grouping: 0 opens a new RDN for
// its first attribute, -1 joins each further one to the RDN before it. The -1 ahead of it appends
// at the end, so attributes keep the order of the list.
name_ptr make_name(const std::vector<rdn>& rdns) {
  name_ptr name(X509_NAME_new());
  for (const auto& r : rdns) {
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), r[i].field, r[i].type, r[i].value.data(),
                                           static_cast<int>(r[i].value.size()), -1, i == 0 ? 0 : -1),
                1);
    }
  }
  return name;
}

class NamePrintTest : public qz_test::OpenerTest {
 protected:
  // The text and the result of X509_NAME_print_ex.
  std::pair<std::string, int> print(const X509_NAME* name, int indent, unsigned long flags) {
    BIO* bio = BIO_new(BIO_s_mem());
    int result = X509_NAME_print_ex(bio, name, indent, flags);
    // Measuring without a stream gives the same count.
    EXPECT_EQ(X509_NAME_print_ex(nullptr, name, indent, flags), result);
    std::string out = take_text(bio);
    BIO_free(bio);
    return {out, result};
  }
};

TEST_F(NamePrintTest, FormsAndFlags) {
  // The last RDN has two values, so the separator between RDNs and the one between values both
  // show. The comma in O shows whether and how a value is escaped.
  name_ptr name = make_name({{{"C", V_ASN1_PRINTABLESTRING, text("GB")}},
                             {{"O", V_ASN1_UTF8STRING, text("Acme, Ltd.")}},
                             {{"CN", V_ASN1_UTF8STRING, text("a")}, {"CN", V_ASN1_UTF8STRING, text("b")}}});
  const unsigned long multiline_ln =
      XN_FLAG_SEP_MULTILINE | XN_FLAG_FN_LN | XN_FLAG_FN_ALIGN | XN_FLAG_SPC_EQ;
  // Reversing turns round the values inside an RDN as well, hence "CN=b + CN=a". With alignment,
  // short names are padded to 10 columns and long ones to 25: countryName has 11 letters and gets
  // 14 spaces, and the spaced equals sign adds one more. Dotted names get no padding. A negative
  // indent counts as none, and the quoting flag puts quotes round the value instead of a backslash
  // before the comma.
  struct {
    unsigned long flags;
    int indent;
    const char* printed;
  } cases[] = {
      {XN_FLAG_SEP_CPLUS_SPC, 0, "C=GB, O=Acme, Ltd., CN=a + CN=b"},
      {XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV, 0, "CN=b + CN=a, O=Acme, Ltd., C=GB"},
      {XN_FLAG_SEP_COMMA_PLUS | ASN1_STRFLGS_ESC_2253, 0, "C=GB,O=Acme\\, Ltd.,CN=a+CN=b"},
      {XN_FLAG_SEP_SPLUS_SPC | ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_QUOTE, 0,
       "C=GB; O=\"Acme, Ltd.\"; CN=a + CN=b"},
      // Separators after the first take no indent outside the multi-line form.
      {XN_FLAG_SEP_CPLUS_SPC, 2, "  C=GB, O=Acme, Ltd., CN=a + CN=b"},
      {XN_FLAG_SEP_CPLUS_SPC, -3, "C=GB, O=Acme, Ltd., CN=a + CN=b"},
      {XN_FLAG_RFC2253, 0, "CN=b+CN=a,O=Acme\\, Ltd.,C=GB"},
      {XN_FLAG_ONELINE, 0, "C = GB, O = \"Acme, Ltd.\", CN = a + CN = b"},
      {multiline_ln, 4,
       "    countryName               = GB\n"
       "    organizationName          = Acme, Ltd.\n"
       "    commonName                = a + commonName                = b"},
      {XN_FLAG_MULTILINE, 1,
       " countryName               = GB\n organizationName          = Acme, Ltd.\n"
       " commonName                = a + commonName                = b"},
      {XN_FLAG_SEP_SPLUS_SPC | XN_FLAG_FN_ALIGN, 0, "C         =GB; O         =Acme, Ltd.; CN        =a + CN        =b"},
      {XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_FN_OID | XN_FLAG_FN_ALIGN, 0,
       "2.5.4.6=GB,2.5.4.10=Acme, Ltd.,2.5.4.3=a+2.5.4.3=b"},
      {XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_NONE | XN_FLAG_SPC_EQ, 0, "GB, Acme, Ltd., a + b"},
      {XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_SHOW_TYPE, 0,
       "C=PRINTABLESTRING:GB, O=UTF8STRING:Acme, Ltd., CN=UTF8STRING:a + CN=UTF8STRING:b"},
  };
  for (const auto& c : cases) {
    auto [out, result] = print(name.get(), c.indent, c.flags);
    EXPECT_EQ(out, c.printed) << std::hex << c.flags;
    // The count covers everything written: indent, separators, padding and line breaks.
    EXPECT_EQ(result, static_cast<int>(std::string(c.printed).size())) << std::hex << c.flags;
  }
}

TEST_F(NamePrintTest, FieldsWithoutANameAreDottedAndMayBeDumped) {
  name_ptr name = make_name({{{"1.2.3.4", V_ASN1_PRINTABLESTRING, text("x")}},
                             {{"CN", V_ASN1_UTF8STRING, text("caf\xC3\xA9")}}});
  // A dumped value is # and the hex of its whole DER encoding: 13 for PrintableString, 01 for the
  // length, 78 for "x". The RFC 2253 flags turn the text to UTF-8 and escape each high octet,
  // giving \C3\A9. The last row has no such conversion, so the same letter comes out as the single
  // octet E9.
  struct {
    unsigned long flags;
    const char* printed;
  } cases[] = {
      {XN_FLAG_RFC2253, "CN=caf\\C3\\A9,1.2.3.4=#130178"},
      {XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB, "CN=caf\xC3\xA9,1.2.3.4=#130178"},
      {XN_FLAG_RFC2253 & ~XN_FLAG_DUMP_UNKNOWN_FIELDS, "CN=caf\\C3\\A9,1.2.3.4=x"},
      // Dotted names are never padded.
      {XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_LN | XN_FLAG_FN_ALIGN, "1.2.3.4=x, commonName               =caf\xE9"},
  };
  for (const auto& c : cases) {
    auto [out, result] = print(name.get(), 0, c.flags);
    EXPECT_EQ(out, c.printed) << std::hex << c.flags;
    EXPECT_EQ(result, static_cast<int>(std::string(c.printed).size())) << std::hex << c.flags;
  }
}

TEST_F(NamePrintTest, EmptyNamesBadFlagsAndFailedWrites) {
  name_ptr empty = make_name({});
  // A name without entries still gets its indent, and the three spaces are counted.
  EXPECT_EQ(print(empty.get(), 3, XN_FLAG_RFC2253), std::make_pair(std::string("   "), 3));
  name_ptr name = make_name({{{"CN", V_ASN1_UTF8STRING, text("abc")}}});
  // A separator field outside the four forms.
  EXPECT_EQ(print(name.get(), 0, 5UL << 16).second, -1);
  // Escape flags alone leave the separator field at zero, which is no form either. Only flags that
  // are zero as a whole choose the older printer, as checked at the end of this test.
  EXPECT_EQ(print(name.get(), 0, ASN1_STRFLGS_ESC_2253).second, -1);
  // A value the string printer refuses fails the name.
  // (Set in place: copying an entry into a name decodes it, which refuses it.)
  name_ptr bad = make_name({{{"CN", V_ASN1_BMPSTRING, hex("00 41")}}});
  const bytes odd = hex("00 41 00");
  ASSERT_EQ(X509_NAME_ENTRY_set_data(X509_NAME_get_entry(bad.get(), 0), V_ASN1_BMPSTRING, odd.data(), 3), 1);
  // Drops whatever is queued so far, so the reason found below must come from printing.
  ERR_clear_error();
  EXPECT_EQ(print(bad.get(), 0, XN_FLAG_ONELINE).second, -1);
  EXPECT_TRUE(queue_has(ASN1_R_INVALID_BMPSTRING_LENGTH));
  // A stream that refuses writes fails the print, the indent already.
  static const char fixed[] = "x";
  BIO* read_only = BIO_new_mem_buf(fixed, 1);
  EXPECT_EQ(X509_NAME_print_ex(read_only, name.get(), 0, XN_FLAG_ONELINE), -1);
  // With an indent of 2 the first write is the indent itself, while the call above, without one,
  // fails on the name's own text.
  EXPECT_EQ(X509_NAME_print_ex(read_only, name.get(), 2, XN_FLAG_ONELINE), -1);
  BIO_free(read_only);
  // Flags 0 are the older printer's: 1 for success.
  BIO* mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509_NAME_print_ex(mem, name.get(), 0, XN_FLAG_COMPAT), 1);
  EXPECT_EQ(take_text(mem), "CN=abc");
  BIO_free(mem);
  ERR_clear_error();
}

// ---- Against GnuTLS ----

// A DER header and content.
bytes tlv(unsigned char tag, const bytes& content) {
  bytes out{tag};
  const size_t n = content.size();
  // The shortest DER length form for the size: one octet below 128, 81 and one octet below 256,
  // else 82 and two octets. 300 octets give 82 01 2C. Content must stay below 65536 octets, the
  // most that two length octets can hold.
  if (n < 0x80) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<unsigned char>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// The whole element (header and content) at p, and its end.
size_t element_end(const bytes& der, size_t p) {
  size_t len = der[p + 1];
  size_t header = 2;
  // A set top bit means the low seven bits count the length octets that follow. For 30 82 01 2C at
  // position 0 the length is 0x012C = 300 and the header 4 octets, so the element ends at 304. p
  // must stand at the start of a complete element with a one-octet tag.
  if (len & 0x80) {
    const size_t octets = len & 0x7F;
    len = 0;
    for (size_t i = 0; i < octets; ++i) len = len << 8 | der[p + 2 + i];
    header += octets;
  }
  return p + header + len;
}

// Skips the tag and length octets by the same rule as element_end: position 4 for 30 82 01 2C at
// 0, position 2 for a short length.
size_t content_start(const bytes& der, size_t p) {
  return p + 2 + ((der[p + 1] & 0x80) ? (der[p + 1] & 0x7F) : 0);
}

// Encodes the same description that make_name takes, as a SEQUENCE of SETs of (OID, value) pairs,
// so GnuTLS is given octets that did not pass through the library's own name encoder. The values
// of an RDN are written in the order listed, without sorting.
bytes name_der(const std::vector<rdn>& rdns) {
  bytes sets;
  for (const auto& r : rdns) {
    bytes set;
    for (const auto& a : r) {
      // The 0 lets names such as "CN" through as well as dotted numbers. The object data holds
      // just the OID's content octets, so tlv has to add the tag and length.
      ASN1_OBJECT* obj = OBJ_txt2obj(a.field, 0);
      bytes oid(OBJ_length(obj));
      std::copy(OBJ_get0_data(obj), OBJ_get0_data(obj) + oid.size(), oid.begin());
      ASN1_OBJECT_free(obj);
      bytes pair = tlv(0x06, oid);
      const bytes value = tlv(static_cast<unsigned char>(a.type), a.value);
      pair.insert(pair.end(), value.begin(), value.end());
      const bytes seq = tlv(0x30, pair);
      set.insert(set.end(), seq.begin(), seq.end());
    }
    const bytes wrapped = tlv(0x31, set);
    sets.insert(sets.end(), wrapped.begin(), wrapped.end());
  }
  return tlv(0x30, sets);
}

// The certificate with its subject (the sixth field of the signed part)
// replaced; certtool -i reads it without checking the signature.
bytes with_subject(const bytes& cert, const bytes& subject) {
  const size_t tbs = content_start(cert, 0);
  size_t field = content_start(cert, tbs);
  bytes fields;
  // Walks the fields of the signed part, each one starting where the last ended, and copies all
  // but the sixth.
  for (int i = 0; field < element_end(cert, tbs); ++i) {
    const size_t next = element_end(cert, field);
    // Counted from 0 with the explicit version as the first field: version, serial number,
    // signature algorithm, issuer, validity, subject. A certificate without a version field would
    // shift the count by one.
    if (i == 5)
      fields.insert(fields.end(), subject.begin(), subject.end());
    else
      fields.insert(fields.end(), cert.begin() + static_cast<long>(field), cert.begin() + static_cast<long>(next));
    field = next;
  }
  bytes body = tlv(0x30, fields);
  // What follows the signed part, the signature algorithm and the signature, is taken over
  // unchanged. Both enclosing SEQUENCEs are built anew, since a subject of another length changes
  // their length octets.
  body.insert(body.end(), cert.begin() + static_cast<long>(element_end(cert, tbs)), cert.end());
  return tlv(0x30, body);
}

TEST_F(NamePrintTest, Rfc2253FormMatchesGnutls) {
  QZ_REQUIRE_PEER(host_tools_at_hand("certtool"), "certtool");
  const std::string dir = ::testing::TempDir() + "qz_name_print/";
  // The removal at the end is not reached when an ASSERT returns early; -p lets the next run work
  // in a directory left behind that way.
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  const std::string key = dir + "k.pem", tmpl = dir + "t.tmpl", cert = dir + "c.der";
  ASSERT_EQ(std::system(("certtool --generate-privkey --key-type ecdsa --outfile " + key + " > /dev/null 2>&1").c_str()),
            0);
  FILE* t = std::fopen(tmpl.c_str(), "w");
  ASSERT_NE(t, nullptr);
  // The template's subject is only a placeholder. One certificate is generated, and each name
  // below is spliced into it, so certtool need not create a key for every case.
  std::fputs("cn = \"x\"\nserial = 1\nexpiration_days = 1\n", t);
  std::fclose(t);
  ASSERT_EQ(std::system(("certtool --generate-self-signed --load-privkey " + key + " --template " + tmpl +
                         " --outder --outfile " + cert + " > /dev/null 2>&1")
                            .c_str()),
            0);
  const bytes base = read_file(cert);
  ASSERT_FALSE(base.empty());
  // certtool's one-line subject of the certificate with that name.
  auto their_subject = [&](const std::vector<rdn>& rdns) {
    const std::string spliced = dir + "s.der";
    const bytes der = with_subject(base, name_der(rdns));
    FILE* f = std::fopen(spliced.c_str(), "wb");
    // Any failure in this lambda gives an empty string, which then fails the comparison with a
    // printed name that is not empty.
    if (f == nullptr) return std::string();
    std::fwrite(der.data(), 1, der.size(), f);
    std::fclose(f);
    const std::string info = run("certtool -i --inder --infile " + spliced + " 2>/dev/null");
    const size_t at = info.find("Subject: ");
    // "Subject: " has nine characters, so the text starts at + 9 and runs up to the line break.
    // With the label at 10 and the break at 30, the name is the 11 characters from 19 on.
    return at == std::string::npos ? std::string() : info.substr(at + 9, info.find('\n', at) - at - 9);
  };

  // Each row aims at an escaping rule: separators and quotes inside a value, a space at either
  // end, # at the start against # in the middle, the other special characters, and text beyond
  // ASCII. The last row repeats accents and a comma in BMPStrings, which both sides have to turn
  // into UTF-8 before printing.
  const std::vector<std::vector<rdn>> names = {
      {{{"C", V_ASN1_PRINTABLESTRING, text("GR")}},
       {{"O", V_ASN1_UTF8STRING, text("Acme, Inc.")}},
       {{"OU", V_ASN1_UTF8STRING, text("R+D")}},
       {{"CN", V_ASN1_UTF8STRING, text("say \"hi\"")}}},
      {{{"CN", V_ASN1_UTF8STRING, text(" lead")}}, {{"L", V_ASN1_UTF8STRING, text("trail ")}}},
      {{{"CN", V_ASN1_UTF8STRING, text("#hash")}}, {{"O", V_ASN1_UTF8STRING, text("mid#dle")}}},
      {{{"O", V_ASN1_UTF8STRING, text("a;b<c>d\\e")}}},
      {{{"CN", V_ASN1_UTF8STRING, text("caf\xC3\xA9")}}, {{"L", V_ASN1_UTF8STRING, text("\xE2\x82\xAC")}}},
      {{{"CN", V_ASN1_BMPSTRING, hex("00 63 00 E9 20 AC")}}, {{"O", V_ASN1_BMPSTRING, hex("00 41 00 2C 00 42")}}},
  };
  // GnuTLS writes UTF-8 as it is, so the MSB escape stays off.
  const unsigned long flags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string theirs = their_subject(names[i]);
    name_ptr name = make_name(names[i]);
    auto [ours, result] = print(name.get(), 0, flags);
    EXPECT_EQ(ours, theirs) << i;
    EXPECT_EQ(result, static_cast<int>(ours.size())) << i;
  }

  // A multi-valued RDN: the reversed order takes its values in reverse too,
  // GnuTLS keeps their encoded order (RFC 4514 allows any).
  const std::vector<rdn> multi_valued = {
      {{"C", V_ASN1_PRINTABLESTRING, text("DE")}},
      {{"CN", V_ASN1_UTF8STRING, text("one")}, {"UID", V_ASN1_UTF8STRING, text("two")}}};
  // Both sides put the last RDN first; they differ only in the order inside it, so this name
  // cannot go into the table above, whose rows must match exactly.
  EXPECT_EQ(their_subject(multi_valued), "CN=one+UID=two,C=DE");
  name_ptr name = make_name(multi_valued);
  EXPECT_EQ(print(name.get(), 0, flags).first, "UID=two+CN=one,C=DE");
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
