// A TLS server over Botan's own TLS code, for the client-certificate
// tests: Botan's command-line tls_server asks for no client certificate.
// This one asks (the policy file says whether one is required: key
// require_client_certificate_authentication), verifies the chain against
// the CA file, prints the verdict and the subject of the certificate, and
// echoes what it reads. Signatures are made and checked by Botan's "base"
// provider. It listens on 127.0.0.1 at a free port, which it prints first
// ("port N"), for one connection.
//
// usage: botan_tls_server POLICY CERT KEY CLIENT_CA
//
// Botan's Debian library links a TPM library: run it with the tests' stand-in
// of that library first on the library path.
#include <arpa/inet.h>
#include <botan/auto_rng.h>
#include <botan/certstor.h>
#include <botan/credentials_manager.h>
#include <botan/data_src.h>
#include <botan/pk_keys.h>
#include <botan/pkcs8.h>
#include <botan/pkix_types.h>
#include <botan/pubkey.h>
#include <botan/tls_callbacks.h>
#include <botan/tls_policy.h>
#include <botan/tls_server.h>
#include <botan/tls_session_manager.h>
#include <botan/x509cert.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char kProvider[] = "base";

class Credentials final : public Botan::Credentials_Manager {
 public:
  Credentials(const std::string& cert, const std::string& key, const std::string& client_ca)
      : cert_(cert), client_cas_(Botan::X509_Certificate(client_ca)) {
    Botan::DataSource_Stream source(key);
    key_ = Botan::PKCS8::load_key(source);
  }

  // The CAs of client certificates, named in the CertificateRequest.
  std::vector<Botan::Certificate_Store*> trusted_certificate_authorities(
      const std::string& type, const std::string&) override {
    if (type != "tls-server") return {};
    return {&client_cas_};
  }

  std::vector<Botan::X509_Certificate> cert_chain(const std::vector<std::string>& key_types,
                                                  const std::string& type,
                                                  const std::string&) override {
    if (type != "tls-server") return {};
    for (const std::string& t : key_types) {
      if (t == key_->algo_name()) return {cert_};
    }
    return {};
  }

  Botan::Private_Key* private_key_for(const Botan::X509_Certificate&, const std::string&,
                                      const std::string&) override {
    return key_.get();
  }

 private:
  Botan::X509_Certificate cert_;
  std::unique_ptr<Botan::Private_Key> key_;
  Botan::Certificate_Store_In_Memory client_cas_;
};

class Echo final : public Botan::TLS::Callbacks {
 public:
  explicit Echo(int fd) : fd_(fd) {}
  void attach(Botan::TLS::Server* server) { server_ = server; }

  void tls_emit_data(const uint8_t data[], size_t size) override {
    while (size > 0) {
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

  void tls_record_received(uint64_t, const uint8_t data[], size_t size) override {
    server_->send(data, size);
  }

  void tls_alert(Botan::TLS::Alert alert) override {
    std::cout << "alert: " << alert.type_string() << std::endl;
  }

  bool tls_session_established(const Botan::TLS::Session& session) override {
    const std::vector<Botan::X509_Certificate>& peer = session.peer_certs();
    std::cout << "client certificate: "
              << (peer.empty() ? "none" : peer[0].subject_dn().to_string()) << std::endl;
    return false;
  }

  void tls_verify_cert_chain(const std::vector<Botan::X509_Certificate>& chain,
                             const std::vector<std::shared_ptr<const Botan::OCSP::Response>>& ocsp,
                             const std::vector<Botan::Certificate_Store*>& trusted,
                             Botan::Usage_Type usage, const std::string& hostname,
                             const Botan::TLS::Policy& policy) override {
    try {
      Botan::TLS::Callbacks::tls_verify_cert_chain(chain, ocsp, trusted, usage, hostname, policy);
    } catch (const std::exception& e) {
      std::cout << "refused: " << e.what() << std::endl;
      throw;
    }
    std::cout << "verified" << std::endl;
  }

  std::vector<uint8_t> tls_sign_message(const Botan::Private_Key& key,
                                        Botan::RandomNumberGenerator& rng, const std::string& emsa,
                                        Botan::Signature_Format format,
                                        const std::vector<uint8_t>& message) override {
    Botan::PK_Signer signer(key, rng, emsa, format, kProvider);
    return signer.sign_message(message, rng);
  }

  bool tls_verify_message(const Botan::Public_Key& key, const std::string& emsa,
                          Botan::Signature_Format format, const std::vector<uint8_t>& message,
                          const std::vector<uint8_t>& signature) override {
    Botan::PK_Verifier verifier(key, emsa, format, kProvider);
    return verifier.verify_message(message, signature);
  }

 private:
  int fd_;
  Botan::TLS::Server* server_ = nullptr;
};

// A listening socket on 127.0.0.1 at a free port; -1 on failure.
int listen_loopback(int* port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: botan_tls_server POLICY CERT KEY CLIENT_CA\n";
    return 2;
  }
  try {
    std::ifstream policy_file(argv[1]);
    const Botan::TLS::Text_Policy policy(policy_file);
    Botan::AutoSeeded_RNG rng;
    Credentials credentials(argv[2], argv[3], argv[4]);
    Botan::TLS::Session_Manager_Noop sessions;
    int port = 0;
    const int listener = listen_loopback(&port);
    if (listener < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    std::cout << "port " << port << std::endl;
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) throw std::runtime_error("accept failed");
    Echo echo(fd);
    Botan::TLS::Server server(echo, sessions, credentials, policy, rng);
    echo.attach(&server);
    uint8_t buffer[4096];
    while (!server.is_closed()) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      server.received_data(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    ::close(listener);
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
