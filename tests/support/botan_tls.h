// TLS and DTLS tests against Botan peers (its command-line tls_server and
// tls_client, and the tests' own Botan harnesses): a policy file in the
// test's folder, certtool's loopback leaves wrapped as PKCS#8 (the only key
// form Botan reads), and commands that put the TPM library stand-in first
// on the peer's library path.
#pragma once

#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/support/botan_cli.h"
#include "tests/support/verified_peer.h"

namespace qz_test {

class BotanTlsPeerTest : public GnutlsPeerTest {
 protected:
  // Checks for the peers and writes `policy` and the PKCS#8 keys.
  void set_up_botan(const char* policy) {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    QZ_REQUIRE_PEER(program_at_hand("botan"), "botan");
    QZ_REQUIRE_PEER(std::ifstream(tpm_standin_dir() + "/libtspi.so.1").good(),
                    "the TPM library stand-in (libtspi)");
    x509_test::write_text(policy_path(), policy);
    for (const char* leaf : {"loopback-rsa", "loopback-ecdsa"}) {
      const std::string der = x509_test::fixture_dir() + leaf + "-key.der";
      ASSERT_TRUE(x509_test::run_quiet("/usr/bin/python3 -c '" + std::string(kWrapPkcs8) + "' " +
                                       der + " " + pkcs8(leaf)))
          << leaf;
    }
  }

  std::string pkcs8(const std::string& leaf) const { return folder_ + "/" + leaf + "-p8.pem"; }
  std::string policy_path() const { return folder_ + "/policy.txt"; }

  // A Botan-linked program with its arguments, under the stand-in.
  static std::vector<std::string> under_tpm_standin(const std::vector<std::string>& command) {
    std::vector<std::string> full = {"env", "LD_LIBRARY_PATH=" + tpm_standin_dir()};
    full.insert(full.end(), command.begin(), command.end());
    return full;
  }

  // The botan command with the policy file.
  std::vector<std::string> botan(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"botan"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("--policy=" + policy_path());
    return under_tpm_standin(command);
  }

  // tls_server with the leaf's certificate and key on port (over UDP when
  // udp): it echoes each line.
  std::vector<std::string> tls_server(const std::string& leaf, int port, bool udp) const {
    std::vector<std::string> arguments = {"tls_server", fixture_pem(leaf), pkcs8(leaf),
                                          "--port=" + std::to_string(port)};
    if (udp) arguments.push_back("--type=udp");
    return botan(arguments);
  }

  // tls_client to 127.0.0.1:port trusting only kind's CA: it sends its
  // input and prints what it receives.
  std::vector<std::string> tls_client(const std::string& kind, int port, bool udp) const {
    std::vector<std::string> arguments = {"tls_client", "127.0.0.1",
                                          "--port=" + std::to_string(port),
                                          "--skip-system-cert-store",
                                          "--trusted-cas=" + fixture_pem(kind + "-ca")};
    if (udp) arguments.push_back("--type=udp");
    return botan(arguments);
  }

 private:
  static constexpr const char* kWrapPkcs8 =
      "import sys\n"
      "from asn1crypto import keys, pem\n"
      "der = open(sys.argv[1], \"rb\").read()\n"
      "try:\n"
      "    k = keys.PrivateKeyInfo.wrap(keys.ECPrivateKey.load(der, strict=True), \"ec\")\n"
      "except ValueError:\n"
      "    k = keys.PrivateKeyInfo.wrap(keys.RSAPrivateKey.load(der, strict=True), \"rsa\")\n"
      "open(sys.argv[2], \"wb\").write(pem.armor(\"PRIVATE KEY\", k.dump()))\n";
};

}  // namespace qz_test
