// Serverinfo from a PEM file: each "SERVERINFO FOR ..." block holds one
// version-1 extension, each "SERVERINFOV2 FOR ..." block one version-2
// extension; all of them go into the current slot as one buffer.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

constexpr const char* source_path = "ssl/ssl_serverinfo_file";

constexpr char v1_name_prefix[] = "SERVERINFO FOR ";
constexpr char v2_name_prefix[] = "SERVERINFOV2 FOR ";

void raise(int reason) {
  err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_USE_SERVERINFO_FILE, reason, source_path);
}

// One PEM block, released with the reader.
struct pem_block {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;

  void release() {
    CRYPTO_free(name, source_path, __LINE__);
    CRYPTO_free(header, source_path, __LINE__);
    CRYPTO_free(data, source_path, __LINE__);
    name = header = nullptr;
    data = nullptr;
    length = 0;
  }
  ~pem_block() { release(); }
};

// The serverinfo version the block's name announces, or 0 with the error.
unsigned int version_of(const char* name) {
  const std::string_view n(name);
  const std::string_view v1_prefix(v1_name_prefix);
  const std::string_view v2_prefix(v2_name_prefix);
  if (n.size() < v1_prefix.size()) {
    raise(SSL_R_PEM_NAME_TOO_SHORT);
    return 0;
  }
  if (n.starts_with(v1_prefix)) return SSL_SERVERINFOV1;
  if (n.size() < v2_prefix.size()) {
    raise(SSL_R_PEM_NAME_TOO_SHORT);
    return 0;
  }
  if (!n.starts_with(v2_prefix)) {
    raise(SSL_R_PEM_NAME_BAD_PREFIX);
    return 0;
  }
  return SSL_SERVERINFOV2;
}

// The block is exactly one extension: its data length is what follows
// the header.
bool whole_extension(unsigned int version, const pem_block& b) {
  const std::size_t header = version == SSL_SERVERINFOV1 ? 4 : 8;
  if (b.length < 0 || static_cast<std::size_t>(b.length) < header) return false;
  const std::size_t data_length = (b.data[header - 2] << 8) | b.data[header - 1];
  return data_length == static_cast<std::size_t>(b.length) - header;
}

// A growing buffer of version-2 records.
struct serverinfo_buffer {
  unsigned char* bytes = nullptr;
  std::size_t length = 0;

  ~serverinfo_buffer() { CRYPTO_free(bytes, source_path, __LINE__); }

  bool append(unsigned int version, const pem_block& b) {
    const std::size_t context = version == SSL_SERVERINFOV1 ? 4 : 0;
    const std::size_t added = context + static_cast<std::size_t>(b.length);
    auto* grown =
        static_cast<unsigned char*>(CRYPTO_realloc(bytes, length + added, source_path, __LINE__));
    if (grown == nullptr) return false;
    bytes = grown;
    unsigned char* p = bytes + length;
    if (context != 0) {
      p[0] = static_cast<unsigned char>(ssl_serverinfov1_context >> 24);
      p[1] = static_cast<unsigned char>(ssl_serverinfov1_context >> 16);
      p[2] = static_cast<unsigned char>(ssl_serverinfov1_context >> 8);
      p[3] = static_cast<unsigned char>(ssl_serverinfov1_context);
    }
    std::memcpy(p + context, b.data, static_cast<std::size_t>(b.length));
    length += added;
    return true;
  }
};

bool at_end_of_file() {
  const unsigned long err = ERR_peek_last_error();
  return ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE;
}

int read_serverinfo(SSL_CTX* ctx, BIO* in) {
  serverinfo_buffer buffer;
  pem_block block;
  for (int blocks = 0;; ++blocks) {
    if (PEM_read_bio(in, &block.name, &block.header, &block.data, &block.length) == 0) {
      if (blocks == 0) {
        raise(SSL_R_NO_PEM_EXTENSIONS);
        return 0;
      }
      // Only a missing start line is the end of the file; a damaged
      // block must not leave a partial buffer installed as success.
      if (!at_end_of_file()) return 0;
      ERR_clear_error();
      break;
    }
    const unsigned int version = version_of(block.name);
    if (version == 0) return 0;
    if (!whole_extension(version, block)) {
      raise(SSL_R_BAD_DATA);
      return 0;
    }
    if (!buffer.append(version, block)) {
      raise(ERR_R_MALLOC_FAILURE);
      return 0;
    }
    block.release();
  }
  return SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV2, buffer.bytes, buffer.length);
}

}  // namespace

extern "C" int SSL_CTX_use_serverinfo_file(SSL_CTX* ctx, const char* file) {
  if (ctx == nullptr || file == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BIO* in = ssl_load_open_file(file, SSL_F_SSL_CTX_USE_SERVERINFO_FILE);
  if (in == nullptr) return 0;
  const int ret = read_serverinfo(ctx, in);
  BIO_free(in);
  return ret;
}
