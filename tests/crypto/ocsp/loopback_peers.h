// Peers of the HTTP tests on 127.0.0.1: NSS's httpserv as an OCSP
// responder over an NSS database that certutil and crlutil make in a
// temporary folder, and Python's HTTP server over a folder of files. Each
// runs under a time limit, on a free port, and is stopped by its pid.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "serve_pki.h"
#include "support/python_peer.h"

namespace ocsp_test {

inline int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

inline bool port_open(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool open = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return open;
}

// A server started in the background that writes its pid to a file.
class loopback_server {
 public:
  loopback_server() = default;
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;
  ~loopback_server() { stop(); }

  // command holds {port} and {pidfile}; the server is up once its port
  // takes connections (within 15 seconds).
  bool start(const std::string& folder, std::string command) {
    port_ = free_port();
    pidfile_ = folder + "/server.pid";
    std::filesystem::remove(pidfile_);
    for (auto [key, value] : {std::pair<std::string, std::string>{"{port}", std::to_string(port_)},
                              {"{pidfile}", pidfile_}}) {
      for (size_t at; (at = command.find(key)) != std::string::npos;)
        command.replace(at, key.size(), value);
    }
    if (port_ == 0 || std::system(("(" + command + ") >/dev/null 2>&1 </dev/null &").c_str()) != 0)
      return false;
    for (int i = 0; i < 150; ++i) {
      if (pid_ == 0) std::ifstream(pidfile_) >> pid_;
      if (pid_ != 0 && port_open(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void stop() {
    if (pid_ == 0) std::ifstream(pidfile_) >> pid_;
    if (pid_ > 0) kill(pid_, SIGTERM);
    pid_ = 0;
  }
  int port() const { return port_; }
  std::string host_port() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  int pid_ = 0;
  std::string pidfile_;
};

// An NSS database holding a CA with its key, a leaf it issued (serial
// 1234) and a revoked one (serial 77, revoked 2026-01-02) with the CRL, all
// made once per process.
class nss_pki {
 public:
  static const nss_pki& get() {
    static const nss_pki pki;
    return pki;
  }
  const std::string& dir() const { return dir_; }
  std::string path(const char* name) const { return dir_ + "/" + name; }

 private:
  nss_pki() {
    char pattern[] = "/tmp/qz_ocsp_nss_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    const std::string d = pattern;
    std::ofstream(d + "/crl.script") << "update=20260101000000Z\nnextupdate=20400101000000Z\n"
                                        "addcert 77 20260102000000Z\n";
    const std::string db = " -d " + d;
    std::ofstream(d + "/noise") << std::chrono::steady_clock::now().time_since_epoch().count() << d;
    const std::string make = " -z " + d + "/noise -k ec -q nistp256 -v 120";
    const bool ok =
        run_quietly("certutil -N --empty-password" + db) == 0 &&
        run_quietly("certutil -S -x -n ca -s 'CN=NSS OCSP CA' -t CT,C,C -m 1" + make + db) == 0 &&
        run_quietly("certutil -S -c ca -n leaf -s 'CN=leaf.nss' -t ,, -m 1234" + make + db) == 0 &&
        run_quietly("certutil -S -c ca -n revoked -s 'CN=revoked.nss' -t ,, -m 77" + make + db) ==
            0 &&
        run_quietly("certutil -L -n ca -a -o " + d + "/ca.pem" + db) == 0 &&
        run_quietly("certutil -L -n leaf -r -o " + d + "/leaf.der" + db) == 0 &&
        run_quietly("certutil -L -n revoked -a -o " + d + "/revoked.pem" + db) == 0 &&
        run_quietly("certutil -L -n leaf -a -o " + d + "/leaf.pem" + db) == 0 &&
        run_quietly("crlutil -G -n ca -c " + d + "/crl.script -o " + d + "/ca.crl" + db) == 0;
    if (ok) {
      dir_ = d;
    } else {
      std::filesystem::remove_all(d);
    }
  }
  ~nss_pki() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

inline std::string httpserv_command(const nss_pki& pki) {
  return "timeout 120 httpserv -p {port} -i {pidfile} -d " + pki.dir() + " -A ca -C " +
         pki.path("ca.crl") + " -O post";
}

// Python's HTTP server over the folder (HTTP/1.0 replies).
inline std::string file_server_command(const std::string& folder) {
  return std::string("timeout 120 python3 -c \"") + qz_test::python_prelude +
         "import functools, http.server, os\n"
         "open('{pidfile}', 'w').write(str(os.getpid()))\n"
         "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory='" +
         folder +
         "')\n"
         "http.server.HTTPServer(('127.0.0.1', {port}), h).serve_forever()\"";
}

// A server that reads one request (up to its blank line and the body its
// Content-Length names; a connection closed without one, such as the
// start's probe, is passed over), then writes the bytes of the reply file one at a
// time, 2 ms apart, and closes; so the client meets a would-block read at
// every byte.
inline std::string trickle_server_command(const std::string& reply_file) {
  return std::string("timeout 120 python3 -c \"") + qz_test::python_prelude +
         "import os, socket, time\n"
         "open('{pidfile}', 'w').write(str(os.getpid()))\n"
         "s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
         "s.bind(('127.0.0.1', {port})); s.listen(4)\n"
         "reply = open('" +
         reply_file +
         "', 'rb').read()\n"
         "while True:\n"
         "    c, _ = s.accept(); data = b''\n"
         "    while b'\\r\\n\\r\\n' not in data:\n"
         "        chunk = c.recv(4096)\n"
         "        if not chunk: break\n"
         "        data += chunk\n"
         "    if not data:\n"
         "        c.close(); continue\n"
         "    head, _, body = data.partition(b'\\r\\n\\r\\n')\n"
         "    length = [int(l.split(b':')[1]) for l in head.split(b'\\r\\n')\n"
         "              if l.lower().startswith(b'content-length:')]\n"
         "    while length and len(body) < length[0]:\n"
         "        body += c.recv(4096)\n"
         "    for i in range(len(reply)):\n"
         "        c.sendall(reply[i:i + 1]); time.sleep(0.002)\n"
         "    c.close()\"";
}

}  // namespace ocsp_test
