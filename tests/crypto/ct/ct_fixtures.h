// The CT tests' fixtures: certificates, logs and SCTs made by make_scts.py
// (pycryptodome and asn1crypto) once per test program in a temporary
// folder, against the clock of the run; and helpers the tests share.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "support/missing_peer.h"
#include "support/python_peer.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/ct.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace ct_test {

using qz_test::bytes;

// Each of these four deleters names the free function of its type. unique_ptr does not call a
// deleter for a null pointer, so a failed decode can be held directly.
struct free_cert {
  void operator()(X509* x) const { X509_free(x); }
};
// SCT_LIST_free releases the SCTs along with the stack, so an SCT pushed on the list must not be
// freed on its own.
struct free_scts {
  void operator()(STACK_OF(SCT)* s) const { SCT_LIST_free(s); }
};
struct free_store {
  void operator()(CTLOG_STORE* s) const { CTLOG_STORE_free(s); }
};
struct free_policy {
  void operator()(CT_POLICY_EVAL_CTX* c) const { CT_POLICY_EVAL_CTX_free(c); }
};
using cert_ptr = std::unique_ptr<X509, free_cert>;
using scts_ptr = std::unique_ptr<STACK_OF(SCT), free_scts>;
using store_ptr = std::unique_ptr<CTLOG_STORE, free_store>;
using policy_ptr = std::unique_ptr<CT_POLICY_EVAL_CTX, free_policy>;

// Gives the command's exit code, or -1 when it did not exit normally. Both 0 and -1 have a
// meaning, so compare with 0 for success.
inline int run_quiet(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, with no error raised.
inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is closed at the end of the statement, so the text is on disk before the
// function returns. Old content is replaced.
inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The folder with the generator's output; empty when python3 with
// pycryptodome and asn1crypto is not there.
struct generated {
  // Ends in a slash when set, so file names are appended directly.
  std::string dir;
  std::time_t made_at = 0;
  // Deletes the folder for the object that holds its path. Use fixtures() by reference: destroying
  // a copy would remove the folder for everyone.
  ~generated() {
    if (!dir.empty()) run_quiet("rm -rf " + dir);
  }
};

// The static's initializer runs once, at the first call; later calls share the same folder and the
// same made_at.
inline const generated& fixtures() {
  static const generated g = [] {
    generated out;
    char pattern[] = "/tmp/qz_ct_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return out;
    const std::string dir = pattern;
    out.made_at = std::time(nullptr);
    const std::string script = std::string(QZ_TESTS_DIR) + "/crypto/ct/make_scts.py";
    // The program goes to a file instead of the command line, so its quotes need no shell
    // escaping.
    const std::string program =
        std::string(qz_test::python_prelude) + "sys.argv = ['make_scts.py', '" + dir + "', '" +
        std::to_string(out.made_at) + "']\nexec(open('" + script + "').read())";
    write_text(dir + "/run.py", program);
    if (run_quiet("/usr/bin/python3 " + dir + "/run.py") != 0) {
      run_quiet("rm -rf " + dir);
      return out;
    }
    // Set last, after the script has succeeded, because a non-empty dir is what tells the tests
    // that the fixtures exist.
    out.dir = dir + "/";
    return out;
  }();
  return g;
}

#define QZ_REQUIRE_CT_FIXTURES() \
  QZ_REQUIRE_PEER(!ct_test::fixtures().dir.empty(), "python3 with pycryptodome and asn1crypto")

// Null when the file is missing or does not parse. The caller owns the result. d2i_X509 moves the
// pointer it is given, hence the separate p.
inline X509* load_cert(const std::string& name) {
  const std::string der = read_text(fixtures().dir + name + ".der");
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// The generator's SCTs in the TLS encoding, by name.
inline std::map<std::string, bytes> scts() {
  std::map<std::string, bytes> out;
  std::istringstream in(read_text(fixtures().dir + "scts.txt"));
  std::string name, hex;
  while (in >> name >> hex) out[name] = qz_test::unhex(hex);
  return out;
}

inline SCT* decode_sct(const bytes& encoding) {
  const unsigned char* p = encoding.data();
  return o2i_SCT(nullptr, &p, encoding.size());
}

// The text is copied before BIO_free, since data points into the BIO's own memory.
inline std::string printed(const std::function<void(BIO*)>& print) {
  BIO* mem = BIO_new(BIO_s_mem());
  print(mem);
  char* data = nullptr;
  const long len = BIO_get_mem_data(mem, &data);
  std::string out(data, static_cast<size_t>(len));
  BIO_free(mem);
  return out;
}

// Peeks at the newest error and leaves the queue as it is, so a stale entry can answer for a later
// call unless the queue is cleared first.
inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

}  // namespace ct_test
