// Hex fixtures and error-queue checks shared by the ASN.1 tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace asn1_test {

using bytes = std::vector<unsigned char>;

inline bytes hex(const std::string& text) {
  bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

// What a memory BIO holds, as text; the BIO is emptied.
inline std::string take_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(n));
  BIO_reset(bio);
  return text;
}

// The reasons on the queue, oldest first; empties the queue.
inline std::vector<int> drain_reasons() {
  std::vector<int> reasons;
  while (unsigned long e = ERR_get_error()) reasons.push_back(ERR_GET_REASON(e));
  return reasons;
}

inline bool queue_has(int reason) {
  for (int r : drain_reasons())
    if (r == reason) return true;
  return false;
}

// The DER encoding of a value through an i2d function, allocated by it.
template <class T>
bytes encode(int (*i2d)(T*, unsigned char**), T* value) {
  unsigned char* out = nullptr;
  int len = i2d(value, &out);
  bytes result;
  if (len > 0) result.assign(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return result;
}

// ---- Host tools (qemu-user hands a host program to the host to run) ----

inline bool host_tools_at_hand(const char* tools) {
  return std::system((std::string("command -v ") + tools + " > /dev/null").c_str()) == 0;
}

// What a command writes to its standard output.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

inline bytes read_file(const std::string& path) {
  bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return out;
}

}  // namespace asn1_test
