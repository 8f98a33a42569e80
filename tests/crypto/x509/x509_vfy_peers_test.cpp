// The accept/reject decision of X509_verify_cert beside GnuTLS's certtool
// (--verify with CA file, host name and purpose; --verify-chain), Botan's
// cert_verify and NSS's vfychain -pp (a throwaway database, the anchors
// marked -t, SSL server usage) over the same certtool files. Where our rules differ
// the case says so, and the peer's other verdict is checked as well, so
// that a change on either side shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tests/support/botan_cli.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_test;

using VfyPeersTest = qz_test::OpenerTest;

// Standard output and error both land in one file that each call overwrites, so the text is read
// back before the next command runs. The exit status is dropped: callers decide by searching for
// the peer's success message, and a command that fails to start counts as a refusal.
std::string output_of(const std::string& command) {
  const std::string out = pki_dir() + "peer-output.txt";
  std::system((command + " > " + out + " 2>&1 </dev/null").c_str());
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each name gets a leading space, so the list can be appended straight to a command; no names give
// an empty string.
std::string pem_files(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += " " + pki_dir() + name + ".pem";
  return list;
}

// One PEM file of the certificates named, in order.
std::string bundle(const std::string& file, const std::vector<std::string>& names) {
  // The file is truncated on each call, so a path returned earlier for the same stem then holds
  // the new certificates. Certificates needed by one command at the same time must go under
  // different stems, as peer-ca and peer-chain do.
  const std::string path = pki_dir() + file + ".pem";
  std::ofstream out(path, std::ios::binary);
  for (const std::string& name : names) {
    const bytes pem = read_file(pki_dir() + name + ".pem");
    out.write(reinterpret_cast<const char*>(pem.data()), static_cast<std::streamsize>(pem.size()));
  }
  return path;
}

// One row of the comparison. The verdict of our side must equal verified; each peer must then give
// the same verdict, or the opposite one where its differs text is set. That text is also printed
// when the check fails.
struct peer_case {
  const char* what;
  std::string leaf;
  std::vector<std::string> untrusted;
  std::vector<std::string> trusted;
  const char* host;     // or null
  int purpose;          // 0: none; else ours, with certtool's OID below
  const char* eku_oid;  // for --verify-purpose
  bool verified;        // our verdict
  // Where a peer's verdict is the other one, why.
  const char* certtool_differs;
  const char* botan_differs;
  // Defaults to null, so rows on which NSS agrees can leave it out.
  const char* nss_differs = nullptr;
};

// For rows with neither host nor purpose: the setup callback does nothing, so no identity check is
// added.
bool ours(const peer_case& c) {
  const outcome o = run(load(c.leaf).get(), certs(c.untrusted), certs(c.trusted), [](X509_STORE_CTX*) {});
  return o.result == 1;
}

// Ours again with the host and purpose; a plain function pointer carries
// no state, so they travel through these.
const char* case_host = nullptr;
int case_purpose = 0;
// Runs as the setup callback of run(), on the context about to verify. A null host or a purpose of
// 0 leaves that setting untouched.
void host_and_purpose(X509_STORE_CTX* c) {
  if (case_host != nullptr) X509_VERIFY_PARAM_set1_host(param_of(c), case_host, 0);
  if (case_purpose != 0) X509_STORE_CTX_set_purpose(c, case_purpose);
}

// Both variables are set on every call, before run() reads them through the callback, so nothing
// carries over from the row before. Calls must not overlap, since the state is shared.
bool ours_with_identity(const peer_case& c) {
  case_host = c.host;
  case_purpose = c.purpose;
  const outcome o = run(load(c.leaf).get(), certs(c.untrusted), certs(c.trusted), host_and_purpose);
  return o.result == 1;
}

// The chain file starts with the leaf, followed by the untrusted certificates in the row's order;
// the anchors go into a CA file of their own. Host and purpose options are added only where the
// row has them.
bool certtool_verifies(const peer_case& c) {
  std::vector<std::string> chain = {c.leaf};
  chain.insert(chain.end(), c.untrusted.begin(), c.untrusted.end());
  std::string command = "certtool --verify --load-ca-certificate " + bundle("peer-ca", c.trusted) + " --infile " +
                        bundle("peer-chain", chain);
  if (c.host != nullptr) command += std::string(" --verify-hostname ") + c.host;
  if (c.eku_oid != nullptr) command += std::string(" --verify-purpose ") + c.eku_oid;
  return output_of(command).find("Chain verification output: Verified.") != std::string::npos;
}

// Botan's command trusts every CA certificate it is given, so it only
// judges cases without a host or purpose.
bool botan_verifies(const peer_case& c) {
  // Intermediates and anchors end up in one list, because the command has no separate place for
  // untrusted certificates.
  std::vector<std::string> cas = c.untrusted;
  cas.insert(cas.end(), c.trusted.begin(), c.trusted.end());
  return output_of(qz_test::botan_command() + " cert_verify " + pki_dir() + c.leaf + ".pem" + pem_files(cas))
             .find("Certificate passes validation checks") != std::string::npos;
}

// vfychain judges the SSL server usage and no host name; our cases without
// a purpose are all server certificates.
bool nss_verifies(const peer_case& c) {
  const std::string db = pki_dir() + "nssdb";
  // The database is made once and kept beside the fixtures; cert9.db is the file certutil creates
  // for an sql: database, so its presence means the setup was done. No certificates are imported:
  // each call names its own on the command line.
  if (!std::ifstream(db + "/cert9.db").good()) {
    run_quiet("mkdir -p " + db);
    run_quiet("certutil -N -d sql:" + db + " --empty-password");
  }
  std::string command = "vfychain -pp -d sql:" + db + " -u 1 -a " + pki_dir() + c.leaf + ".pem";
  for (const std::string& name : c.untrusted) command += " -a " + pki_dir() + name + ".pem";
  // The -t is repeated for each anchor; the intermediates above go without it and so are not
  // trusted.
  for (const std::string& name : c.trusted) command += " -t -a " + pki_dir() + name + ".pem";
  return output_of(command).find("Chain is good!") != std::string::npos;
}

// A copy of the P-256 leaf with one octet of its signature changed.
void make_broken_signature() {
  bytes der = der_of("p256-leaf");
  // The signature is the last field of a certificate, so the last octet belongs to it. Flipping
  // one bit, say 0x3a to 0x3b, keeps every DER length intact: the certificate still parses and
  // only the signature check can fail.
  der.back() ^= 0x01;
  {
    // The inner block closes the stream, which flushes the file before certtool reads it.
    std::ofstream out(pki_dir() + "badsig.der", std::ios::binary);
    out.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
  }
  run_quiet("certtool -i --inder --infile " + pki_dir() + "badsig.der --outfile " + pki_dir() + "badsig.pem");
}

// Our verdict is first held against the row, then certtool's, Botan's and NSS's against ours.
// certtool judges every row; the other two are consulted only if installed, and only on rows whose
// conditions their command can express.
TEST_F(VfyPeersTest, DecisionsAgreeWithCerttoolAndBotan) {
  REQUIRE_PKI();
  const bool have_botan = qz_test::peer_at_hand(qz_test::program_at_hand("botan"), "botan");
  const bool have_nss = qz_test::peer_at_hand(qz_test::program_at_hand("vfychain"), "NSS vfychain");
  make_broken_signature();
  const char* server_auth = "1.3.6.1.5.5.7.3.1";
  const std::vector<std::string> p256 = {"p256-inter"};
  const std::vector<std::string> root = {"p256-root"};
  const peer_case cases[] = {
      {"RSA-2048 chain", "rsa-leaf", {"rsa-inter"}, {"rsa-root"}, nullptr, 0, nullptr, true, nullptr, nullptr,
       "NSS's SSL server usage wants keyEncipherment of an RSA key; the leaf allows digitalSignature, which "
       "the server purpose takes"},
      {"P-256 chain", "p256-leaf", p256, root, nullptr, 0, nullptr, true, nullptr, nullptr},
      {"Ed25519 chain", "ed25519-leaf", {"ed25519-inter"}, {"ed25519-root"}, nullptr, 0, nullptr, true, nullptr,
       nullptr, "NSS's SSL server usage finds the Ed25519 leaf's digitalSignature inadequate"},
      {"host and server purpose", "p256-leaf", p256, root, "leaf.example", X509_PURPOSE_SSL_SERVER, server_auth, true,
       nullptr, nullptr},
      {"cross-signed intermediate, store holds the other path", "p256-leaf", {"p256-inter-x", "p256-root2"},
       {"p256-root", "p256-inter"}, nullptr, 0, nullptr, true, nullptr, nullptr},
      {"cross-signed intermediate under its own root", "p256-leaf", {"p256-inter-x"}, {"p256-root2"}, nullptr, 0,
       nullptr, true, nullptr, nullptr},
      {"expired leaf", "expired", p256, root, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"leaf not yet valid", "notyet", p256, root, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"broken signature", "badsig", p256, root, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"issuer with CA:FALSE", "leaf-noca", {"inter-noca"}, root, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"issuer without keyCertSign", "leaf-nosign", {"inter-nosign"}, root, nullptr, 0, nullptr, false, nullptr,
       nullptr},
      {"path length exceeded", "leaf-pl", {"inter-pl-below", "inter-pl0"}, root, nullptr, 0, nullptr, false, nullptr,
       nullptr},
      {"unknown critical extension", "critical", p256, root, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"no issuer", "p256-leaf", {}, {"p256-root2"}, nullptr, 0, nullptr, false, nullptr, nullptr},
      {"host mismatch", "p256-leaf", p256, root, "other.example", 0, nullptr, false, nullptr, nullptr},
      {"client certificate for a server", "client", p256, root, nullptr, X509_PURPOSE_SSL_SERVER, server_auth, false,
       nullptr, nullptr},
      {"self-signed end entity in the store", "selfsigned", {}, {"selfsigned"}, nullptr, 0, nullptr, true,
       "a trusted certificate is an anchor whatever its basic constraints; GnuTLS wants a CA issuer",
       "Botan trusts only CA certificates as anchors", "NSS wants a CA issuer as well"},
  };
  for (const peer_case& c : cases) {
    const bool identity = c.host != nullptr || c.purpose != 0;
    const bool verdict = identity ? ours_with_identity(c) : ours(c);
    EXPECT_EQ(verdict, c.verified) << c.what;
    // A differs text turns the expectation round. For the self-signed end entity ours is true, so
    // certtool must refuse; should it begin to accept, the row fails and its text has to be
    // reconsidered.
    EXPECT_EQ(certtool_verifies(c), c.certtool_differs == nullptr ? verdict : !verdict)
        << c.what << (c.certtool_differs != nullptr ? std::string(": ") + c.certtool_differs : "");
    if (have_botan && !identity) {
      EXPECT_EQ(botan_verifies(c), c.botan_differs == nullptr ? verdict : !verdict)
          << c.what << (c.botan_differs != nullptr ? std::string(": ") + c.botan_differs : "");
    }
    // Only a host name rules NSS out, not a purpose: the client certificate row is judged here
    // although Botan skips it, as -u 1 already asks for server usage.
    if (have_nss && c.host == nullptr) {
      EXPECT_EQ(nss_verifies(c), c.nss_differs == nullptr ? verdict : !verdict)
          << c.what << (c.nss_differs != nullptr ? std::string(": ") + c.nss_differs : "");
    }
  }
}

// --verify-chain takes the file's last, self-signed certificate as anchor.
TEST_F(VfyPeersTest, WholeChainsAgreeWithCerttoolVerifyChain) {
  REQUIRE_PKI();
  // Made here as well, since either test may be run on its own and the badsig row needs the file.
  make_broken_signature();
  // Certificates run from the leaf to the self-signed root, the order in which the bundle is
  // written.
  struct chain_case {
    std::vector<std::string> chain;
    bool verified;
  };
  const chain_case cases[] = {
      {{"rsa-leaf", "rsa-inter", "rsa-root"}, true},
      {{"p256-leaf", "p256-inter", "p256-root"}, true},
      {{"ed25519-leaf", "ed25519-inter", "ed25519-root"}, true},
      {{"expired", "p256-inter", "p256-root"}, false},
      {{"badsig", "p256-inter", "p256-root"}, false},
      {{"leaf-pl", "inter-pl-below", "inter-pl0", "p256-root"}, false},
  };
  for (const chain_case& c : cases) {
    // Drops the leaf and the root, so a chain needs at least two entries. For leaf-pl the middle
    // is inter-pl-below and inter-pl0, with p256-root as the only anchor.
    const std::vector<std::string> middle(c.chain.begin() + 1, c.chain.end() - 1);
    const bool verdict = run(load(c.chain.front()).get(), certs(middle), certs({c.chain.back()})).result == 1;
    EXPECT_EQ(verdict, c.verified) << c.chain.front();
    const bool peer = output_of("certtool --verify-chain --infile " + bundle("peer-chain", c.chain))
                          .find("Chain verification output: Verified.") != std::string::npos;
    EXPECT_EQ(peer, verdict) << c.chain.front();
  }
}

}  // namespace
