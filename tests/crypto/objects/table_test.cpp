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
    // Of the two records named "NULL" the lookups give 404.
    int expected = (nid == 393) ? 404 : nid;
    EXPECT_EQ(OBJ_sn2nid(o->sn), expected) << o->sn;
    if (o->ln != nullptr) EXPECT_EQ(OBJ_ln2nid(o->ln), expected) << o->ln;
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
  EXPECT_LE(with_content, 1065);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

TEST_F(TableTest, OidsAgreeWithDumpasn1) {
  std::ifstream cfg("/etc/dumpasn1/dumpasn1.cfg");
  if (!cfg) GTEST_SKIP() << "dumpasn1's OID list is not installed (tools/setup-deps)";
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
  int compared = 0;
  std::vector<std::string> unmatched;
  for (int nid = 0; nid < num_nid; ++nid) {
    ASN1_OBJECT* o = OBJ_nid2obj(nid);
    if (o == nullptr || o->length == 0) {
      ERR_clear_error();
      continue;
    }
    std::string ours = dotted(o);
    const std::set<std::string>* theirs = nullptr;
    for (const char* name : {o->sn, o->ln}) {
      if (name == nullptr) continue;
      auto it = by_name.find(lower(name));
      if (it != by_name.end()) theirs = &it->second;
    }
    // dumpasn1 also gives these names to SET vendor arcs (2.23.42.9.x) and
    // does not list the organisations' own arcs.
    if (nid == 1 || nid == 57) theirs = nullptr;
    if (theirs != nullptr && (theirs->count(ours) != 0 || known_oids.count(ours) == 0)) {
      ++compared;
      EXPECT_EQ(theirs->count(ours), 1u) << nid << " " << o->sn << " " << ours;
    } else {
      unmatched.push_back(std::to_string(nid) + " " + o->sn + " " + ours +
                          (known_oids.count(ours) ? " (listed under another name)" : ""));
    }
  }
  std::cout << compared << " OIDs compared by name with dumpasn1's list; " << unmatched.size()
            << " without a matching name:\n";
  for (const std::string& u : unmatched) std::cout << "  " << u << "\n";
  EXPECT_GT(compared, 0);
}

}  // namespace
