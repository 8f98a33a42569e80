// The built-in table against itself and against dumpasn1's independent OID
// list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_object_record.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using TableTest = qz_test::OpenerTest;

constexpr int num_nid = 1195;

std::string dotted(const ASN1_OBJECT* o) {
  char buf[256];
  int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
  return n > 0 ? std::string(buf) : std::string();
}

TEST_F(TableTest, EveryRecordIsFoundByItsKeys) {
  int named = 0, with_content = 0, withdrawn = 0;
  std::vector<int> named_without_content;
  for (int nid = 0; nid < num_nid; ++nid) {
    ASN1_OBJECT* o = OBJ_nid2obj(nid);
    if (o == nullptr) {
      ++withdrawn;
      EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), OBJ_R_UNKNOWN_NID);
      continue;
    }
    ++named;
    EXPECT_EQ(o->nid, nid);
    EXPECT_EQ(o->flags, 0);
    ASSERT_NE(o->sn, nullptr) << nid;
    ASSERT_NE(o->ln, nullptr) << nid;
    // Of the two records named "NULL" the lookups give 404.
    int expected = (nid == 393) ? 404 : nid;
    EXPECT_EQ(OBJ_sn2nid(o->sn), expected) << o->sn;
    EXPECT_EQ(OBJ_ln2nid(o->ln), expected) << o->ln;
    // A text lookup tries short names first: no long name may be another
    // record's short name. (NID 0 is no name to it: "undefined" is read as
    // dotted text.)
    if (nid != 0) EXPECT_EQ(OBJ_txt2nid(o->ln), expected) << o->ln;
    if (o->length == 0) named_without_content.push_back(nid);
    if (o->length > 0) {
      ++with_content;
      ASN1_OBJECT key{};
      key.data = o->data;
      key.length = o->length;
      // Of the two records of 1.3 the lookup gives 379.
      EXPECT_EQ(OBJ_obj2nid(&key), nid == 676 ? 379 : nid) << nid;
      EXPECT_LE(o->length, 13);
    }
  }
  EXPECT_EQ(withdrawn, 9);
  EXPECT_EQ(named, 1186);
  EXPECT_EQ(with_content, 1065);
  EXPECT_EQ(named_without_content.size(), 121u);
  // The arcs above the first level cannot be encoded, and "NULL" names no OID.
  for (int nid : {0, 181, 393, 404, 645, 646})
    EXPECT_NE(std::find(named_without_content.begin(), named_without_content.end(), nid),
              named_without_content.end())
        << nid;
}

struct Row {
  int nid;
  const char* sn;
  const char* ln;
  const char* oid;  // empty: no content
};

// Rows whose every column is fixed, and rows where two arcs are easily
// confused.
constexpr Row fixed_rows[] = {
    {0, "UNDEF", "undefined", ""},
    {1, "rsadsi", "RSA Data Security, Inc.", "1.2.840.113549"},
    {6, "rsaEncryption", "rsaEncryption", "1.2.840.113549.1.1.1"},
    {64, "SHA1", "sha1", "1.3.14.3.2.26"},
    {181, "ISO", "iso", ""},
    {379, "ORG", "org", "1.3"},
    {393, "NULL", "NULL", ""},
    {404, "NULL", "NULL", ""},
    {645, "ITU-T", "itu-t", ""},
    {646, "JOINT-ISO-ITU-T", "joint-iso-itu-t", ""},
    {672, "SHA256", "sha256", "2.16.840.1.101.3.4.2.1"},
    {676, "identified-organization", "identified-organization", "1.3"},
    {1194, "hmacWithSHA512-256", "hmacWithSHA512-256", "1.2.840.113549.2.13"},
    // RFC 1274's uniqueIdentifier, not X.520's x500UniqueIdentifier (2.5.4.45).
    {102, "uid", "uniqueIdentifier", "0.9.2342.19200300.100.1.44"},
    {503, "x500UniqueIdentifier", "x500UniqueIdentifier", "2.5.4.45"},
    // SET leaves content type 15 unassigned.
    {533, "setct-PResData", "setct-PResData", "2.23.42.0.14"},
    {534, "setct-AuthReqTBS", "setct-AuthReqTBS", "2.23.42.0.16"},
    {600, "setct-BCIDistributionTBS", "setct-BCIDistributionTBS", "2.23.42.0.82"},
    {642, "set-brand-Novus", "set-brand-Novus", "2.23.42.8.6011"},
    // The longest content: 13 octets.
    {1169, "uacurve9", "DSTU curve 9", "1.2.804.2.1.1.1.1.3.1.1.2.9"},
    {33, "DES-EDE3", "des-ede3", ""},
    {962, "CAMELLIA-128-CCM", "camellia-128-ccm", "0.3.4401.5.3.1.9.7"},
};

TEST_F(TableTest, FixedRows) {
  for (const Row& row : fixed_rows) {
    ASN1_OBJECT* o = OBJ_nid2obj(row.nid);
    ASSERT_NE(o, nullptr) << row.nid;
    EXPECT_STREQ(o->sn, row.sn) << row.nid;
    EXPECT_STREQ(o->ln, row.ln) << row.nid;
    EXPECT_EQ(dotted(o), row.oid) << row.nid;
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

TEST_F(TableTest, OidsAgreeWithDumpasn1) {
  std::ifstream cfg("/etc/dumpasn1/dumpasn1.cfg");
  QZ_REQUIRE_PEER(cfg.is_open(), "dumpasn1's OID list");
  std::map<std::string, std::set<std::string>> by_name;
  std::set<std::string> known_oids;
  std::string line, oid;
  while (std::getline(cfg, line)) {
    if (line.rfind("OID = ", 0) == 0) {
      std::istringstream arcs(line.substr(6));
      std::string arc;
      oid.clear();
      while (arcs >> arc) oid += (oid.empty() ? "" : ".") + arc;
      known_oids.insert(oid);
    } else if (line.rfind("Description = ", 0) == 0 && !oid.empty()) {
      // The whole description is the name; a remark in parentheses is not.
      std::string name = line.substr(14);
      name = name.substr(0, name.find(" ("));
      by_name[lower(name)].insert(oid);
    }
  }
  ASSERT_FALSE(by_name.empty());
  // Agreement: dumpasn1 gives our OID one of our names. Disagreement: it
  // knows our OID and gives our name to another OID (two OIDs swapped or
  // one mistyped). A name that it gives to another OID while it does not
  // list ours is reported: such names are mostly plain words that it also
  // uses for other arcs.
  int agreed = 0;
  std::vector<std::string> elsewhere, unmatched;
  for (int nid = 0; nid < num_nid; ++nid) {
    ASN1_OBJECT* o = OBJ_nid2obj(nid);
    if (o == nullptr || o->length == 0) {
      ERR_clear_error();
      continue;
    }
    std::string ours = dotted(o);
    bool agrees = false;
    const std::set<std::string>* theirs = nullptr;
    // An "id-..." or SET ("setct-...") name is also tried by its last part
    // when that is a camel-case identifier, the name of the arc in its own
    // module ("id-smime-aa-signingCertificate", "setct-PANData"); short
    // plain parts ("uri") are too common to tell anything.
    std::vector<std::string> names;
    for (const char* name : {o->sn, o->ln}) {
      if (name == nullptr) continue;
      names.emplace_back(name);
      std::string text(name);
      std::string last = text.substr(text.rfind('-') + 1);
      if ((text.rfind("id-", 0) == 0 || text.rfind("set", 0) == 0) &&
          std::any_of(last.begin(), last.end(), [](unsigned char c) { return std::isupper(c); }))
        names.push_back(last);
    }
    for (const std::string& name : names) {
      auto it = by_name.find(lower(name));
      if (it == by_name.end()) continue;
      if (it->second.count(ours) != 0) agrees = true;
      theirs = &it->second;
    }
    std::string row = std::to_string(nid) + " " + o->sn + " " + ours;
    if (agrees) {
      ++agreed;
    } else if (theirs != nullptr && known_oids.count(ours) != 0) {
      ADD_FAILURE() << row << ": dumpasn1 lists this OID, and this name under " << *theirs->begin();
    } else if (theirs != nullptr) {
      elsewhere.push_back(row + " (the name is on " + *theirs->begin() + ")");
    } else {
      unmatched.push_back(row + (known_oids.count(ours) ? " (listed under another name)" : ""));
    }
  }
  std::cout << agreed << " OIDs agree with dumpasn1's list by name; " << elsewhere.size()
            << " whose name it gives to another arc only; " << unmatched.size()
            << " without a matching name:\n";
  for (const std::string& u : elsewhere) std::cout << "  " << u << "\n";
  for (const std::string& u : unmatched) std::cout << "  " << u << "\n";
  EXPECT_GT(agreed, 0);
}

}  // namespace
