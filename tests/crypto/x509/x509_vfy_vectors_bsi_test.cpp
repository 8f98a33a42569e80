// Botan's copy of the BSI certificate path tests: one folder per case, the
// "TA" file trusted, the "TC" file verified, every other certificate a
// candidate intermediate, CRLs checked for every certificate where the
// folder's name says "CRL", policies processed as a path validation does.
// Minimum strength 79 bits: security level 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"

namespace {

using namespace vfy_vectors;

// Each row holds a folder's name, a result code and the reason that code is given here. The names
// are spelled as the folders are, because the test passes the folder name to check together with
// its result.
constexpr difference differences[] = {
    {"cert_path_common_03", 7, "the differing algorithm identifiers decode; the signature check refuses them"},
    {"cert_path_common_04", 20, "an unknown signature algorithm fits no issuer's key, so no issuer is found"},
    {"cert_path_common_11", 0, "neither decoding nor verification checks the version number"},
    {"cert_path_common_14", 20,
     "the first likely issuer among the untrusted certificates is taken and alternatives come only from the "
     "store: the wrong Sub CA (same name and key identifier) ahead of the right one ends at an untrusted root"},
    {"cert_path_CRL_06", 36, "a CRL with an unknown critical extension is reported as such, not taken as revoking"},
    {"cert_path_CRL_11", 36, "a CRL entry with an unknown critical extension is reported as the CRL's"},
    {"cert_path_ext_01", 0, "nothing ties extensions to the version: a v1 certificate's are read as any other's"},
    {"cert_path_ext_02", 0, "nothing ties extensions to the version: a v2 certificate's are read as any other's"},
    {"cert_path_ext_05", 20, "a repeated extension flags the leaf invalid, and an invalid certificate is issued by none"},
    {"cert_path_ext_10", 20, "a critical key usage that does not decode flags the leaf invalid: issued by none"},
    {"cert_path_ext_13", 42, "policy mappings are processed: a mapping to anyPolicy is an invalid policy extension"},
    {"cert_path_ext_14", 42, "policy mappings are processed: a mapping to anyPolicy is an invalid policy extension"},
    {"cert_path_ext_15", 0, "name constraints bind the certificates below their carrier; a leaf with them is no fault"},
    {"cert_path_ext_18", 43, "policy constraints are processed: requireExplicitPolicy 0 and a leaf without policies"},
    {"cert_path_ext_19", 25, "the root's path length 1 admits one intermediate and the path has two: found first"},
};

using VfyVectorsBsiTest = qz_test::OpenerTest;

// For each folder the files are sorted by role, one request is built, and that request is verified
// once for every order of the candidates. Whatever happens, a folder hands exactly one result to
// the tally.
TEST_F(VfyVectorsBsiTest, EveryFolderGivesItsExpectedResult) {
  const std::string suite = "pki/botan/x509/bsi/";
  tally t("bsi", differences);
  for (const auto& [name, expected] : expected_lines(suite + "expected.txt", '$')) {
    const std::string dir = suite + name + "/";
    cert_list target, trusted, candidates;
    crl_list crls;
    bool decoded = true;
    for (const std::string& file : files_in(dir, ".crt")) {
      // The ".TA." test comes first, so a name with both marks would count as trusted. A name with
      // neither mark becomes a candidate.
      cert_list& into = file.find(".TA.") != std::string::npos   ? trusted
                        : file.find(".TC.") != std::string::npos ? target
                                                                 : candidates;
      // The read stands left of && so that it runs even after an earlier file failed, while one
      // failure still keeps decoded false to the end.
      decoded = read_certs(dir + file, into) && decoded;
    }
    const bool revocation = name.find("CRL") != std::string::npos;
    // A folder named for CRLs may lack the crls directory. It then goes on with an empty list, and
    // revocation is still asked for below.
    if (revocation && std::filesystem::exists(path_of(dir + "crls"))) {
      for (const std::string& file : files_in(dir + "crls", ".crl")) {
        decoded = read_crls(dir + "crls/" + file, crls) && decoded;
      }
    }
    // An undecodable file, or a count of targets other than one, is recorded as not_decoded
    // instead of being skipped.
    if (!decoded || target.size() != 1) {
      t.check(name, expected, botan_meanings(), {not_decoded, 0});
      continue;
    }
    request r;
    // The request holds plain pointers, so the lists above must outlive every verify call of this
    // round.
    r.target = target[0].get();
    r.trusted = borrowed(trusted);
    for (const auto& c : crls) r.crls.push_back(c.get());
    r.when = utc(2017, 8, 19, 12);
    r.auth_level = 1;
    r.flags = X509_V_FLAG_POLICY_CHECK;
    // CRL_CHECK alone covers only the leaf; CRL_CHECK_ALL extends the check to the rest of the
    // chain.
    if (revocation) r.flags |= X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
    // The suite's author shuffles the candidates: a case passes only when
    // it passes in every order, else it gives the first failure.
    std::vector<size_t> order(candidates.size());
    // Starting from ascending indices lets next_permutation reach every order before it returns
    // false: three candidates give six runs. With none, the body still runs once.
    std::iota(order.begin(), order.end(), 0);
    result ours{0, 0};
    do {
      // The request is reused, so without this the second order would be appended to the first.
      r.untrusted.clear();
      for (size_t i : order) r.untrusted.push_back(candidates[i].get());
      const result this_order = verify(r);
      // Only a success is overwritten, so codes 0, 20, 0 end as 20. This is how
      // cert_path_common_14 gives 20 although another order may pass.
      if (ours.code == 0) ours = this_order;
    } while (std::next_permutation(order.begin(), order.end()));
    t.check(name, expected, botan_meanings(), ours);
  }
}

}  // namespace
