// Reads one PEM block: skips to its begin line, collects the header lines
// and the body up to the end line, and decodes the body.
#include <cstring>
#include <string_view>

#include "crypto/ctype.h"
#include "crypto/pem/pem_local.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

PEM_RAISER("crypto/pem/pem_read")

constexpr int line_buffer_size = 256;
constexpr int line_limit = 255;  // so one read returns at most 254 bytes
constexpr std::string_view begin_prefix = "-----BEGIN ";
constexpr std::string_view end_prefix = "-----END ";
constexpr std::string_view tail = "-----\n";

bool starts_with(const char* line, std::string_view prefix) { return std::string_view(line).starts_with(prefix); }

// The buffers of one read: secure ones under PEM_FLAG_SECURE.
struct allocator {
  bool secure;
  char* line() const {
    return static_cast<char*>(secure ? CRYPTO_secure_zalloc(line_buffer_size, source_path, __LINE__)
                                     : CRYPTO_zalloc(line_buffer_size, source_path, __LINE__));
  }
  void* block(size_t n) const {
    return secure ? CRYPTO_secure_malloc(n, source_path, __LINE__) : CRYPTO_malloc(n, source_path, __LINE__);
  }
  void release_line(char* line) const {
    // A line may be a piece of a key in the clear.
    if (secure) {
      CRYPTO_secure_clear_free(line, line_buffer_size, source_path, __LINE__);
    } else {
      CRYPTO_clear_free(line, line_buffer_size, source_path, __LINE__);
    }
  }
  void release(void* p, size_t n) const {
    if (secure) {
      CRYPTO_secure_clear_free(p, n, source_path, __LINE__);
    } else {
      CRYPTO_clear_free(p, n, source_path, __LINE__);
    }
  }
};

// Cleans the n bytes of one read and ends them in "\n" and a zero: the
// cleaned length.
int clean_line(char* line, int n, unsigned int flags) {
  int k = 0;
  if (flags & PEM_FLAG_COMPATIBLE) {
    int i = n;
    while (i >= 0 && static_cast<unsigned char>(line[i]) <= 0x20) --i;
    k = i + 1;
  } else if (flags & PEM_FLAG_ONLY_B64) {
    while (k < n && line[k] != '\n' && line[k] != '\r' &&
           tolv_ctype_check(static_cast<unsigned char>(line[k]), CTYPE_MASK_base64)) {
      ++k;
    }
  } else {
    while (k < n && line[k] != '\n' && line[k] != '\r') {
      if (tolv_ctype_check(static_cast<unsigned char>(line[k]), CTYPE_MASK_cntrl)) line[k] = ' ';
      ++k;
    }
  }
  line[k] = '\n';
  line[k + 1] = '\0';
  return k + 1;
}

// Finds the begin line and hands out the block's name.
bool get_name(BIO* bp, char** name, unsigned int flags, const allocator& mem) {
  char* line = mem.line();
  if (line == nullptr) {
    raise(PEM_F_GET_NAME, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = false;
  for (;;) {
    int n = BIO_gets(bp, line, line_limit);
    if (n <= 0) {
      raise(PEM_F_GET_NAME, PEM_R_NO_START_LINE);
      break;
    }
    n = clean_line(line, n, flags & ~PEM_FLAG_ONLY_B64);
    if (!starts_with(line, begin_prefix) || n < static_cast<int>(tail.size()) ||
        std::string_view(line + n - tail.size(), tail.size()) != tail) {
      continue;
    }
    // A begin line is at least "-----BEGIN " and "-----\n", so the name's
    // copy (its text and the terminator) is n - 16 bytes.
    const auto size = static_cast<size_t>(n) - begin_prefix.size() - tail.size() + 1;
    *name = static_cast<char*>(mem.block(size));
    if (*name == nullptr) {
      raise(PEM_F_GET_NAME, ERR_R_MALLOC_FAILURE);
      break;
    }
    std::memcpy(*name, line + begin_prefix.size(), size - 1);
    (*name)[size - 1] = '\0';
    ok = true;
    break;
  }
  mem.release_line(line);
  return ok;
}

// Collects the header lines and the body up to the end line of the block.
bool get_header_and_data(BIO* bp, BIO** header, BIO** data, const char* name, unsigned int flags,
                         const allocator& mem) {
  char* line = mem.line();
  if (line == nullptr) {
    raise(PEM_F_GET_HEADER_AND_DATA, ERR_R_MALLOC_FAILURE);
    return false;
  }
  enum { maybe_header, in_header, after_header } status = maybe_header;
  BIO* target = *header;
  bool partial = false;
  bool last_line = false;
  const size_t name_length = std::strlen(name);
  bool ok = false;
  for (;;) {
    unsigned int line_flags = flags;
    int n = BIO_gets(bp, line, line_limit);
    if (n <= 0) {
      raise(PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE);
      break;
    }
    const bool previous_partial = partial;
    partial = n == line_limit - 1 && line[line_limit - 2] != '\n';
    if (status == maybe_header && std::memchr(line, ':', static_cast<size_t>(n)) != nullptr) status = in_header;
    if (starts_with(line, end_prefix) || status == in_header) line_flags &= ~PEM_FLAG_ONLY_B64;
    n = clean_line(line, n, line_flags);

    if (n == 1) {
      // The newline that ends a line longer than one read.
      if (previous_partial) continue;
      if (status == after_header) {
        raise(PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE);
        break;
      }
      status = after_header;
      target = *data;
      continue;
    }
    if (starts_with(line, end_prefix)) {
      const std::string_view rest(line + end_prefix.size(), static_cast<size_t>(n) - end_prefix.size());
      if (rest.size() != name_length + tail.size() || rest.substr(0, name_length) != name ||
          rest.substr(name_length) != tail) {
        raise(PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE);
        break;
      }
      // Without a header, everything collected is the body.
      if (status == maybe_header) {
        BIO* swap = *header;
        *header = *data;
        *data = swap;
      }
      ok = true;
      break;
    }
    if (last_line) {
      raise(PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE);
      break;
    }
    if (BIO_write(target, line, n) != n) break;
    if (status == after_header) {
      // After a header every body line holds 64 characters but the last.
      if (n > 65) break;
      if (n < 65) last_line = true;
    }
  }
  mem.release_line(line);
  return ok;
}

}  // namespace

extern "C" int PEM_read_bio_ex(BIO* bp, char** name_out, char** header_out, unsigned char** data_out, long* len_out,
                               unsigned int flags) {
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  if (ctx == nullptr) {
    raise(PEM_F_PEM_READ_BIO_EX, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  *name_out = nullptr;
  *header_out = nullptr;
  *data_out = nullptr;
  *len_out = 0;
  const allocator mem{(flags & PEM_FLAG_SECURE) != 0};
  char* name = nullptr;
  BIO* header = nullptr;
  BIO* data = nullptr;
  int ret = 0;
  [&] {
    if ((flags & PEM_FLAG_COMPATIBLE) && (flags & PEM_FLAG_ONLY_B64)) {
      raise(PEM_F_PEM_READ_BIO_EX, ERR_R_BUF_LIB);
      return;
    }
    const BIO_METHOD* kind = mem.secure ? BIO_s_secmem() : BIO_s_mem();
    header = BIO_new(kind);
    data = BIO_new(kind);
    if (header == nullptr || data == nullptr) {
      raise(PEM_F_PEM_READ_BIO_EX, ERR_R_MALLOC_FAILURE);
      return;
    }
    if (!get_name(bp, &name, flags, mem) || !get_header_and_data(bp, &header, &data, name, flags, mem)) return;

    // The body is decoded in place: the output never overtakes the input.
    BUF_MEM* body = nullptr;
    BIO_get_mem_ptr(data, &body);
    auto* text = reinterpret_cast<unsigned char*>(body->data);
    int decoded = 0;
    int final_part = 0;
    EVP_DecodeInit(ctx);
    if (EVP_DecodeUpdate(ctx, text, &decoded, text, static_cast<int>(body->length)) < 0 ||
        EVP_DecodeFinal(ctx, text + decoded, &final_part) < 0) {
      raise(PEM_F_PEM_READ_BIO_EX, PEM_R_BAD_BASE64_DECODE);
      return;
    }
    body->length = static_cast<size_t>(decoded + final_part);
    if (body->length == 0) return;

    BUF_MEM* header_text = nullptr;
    BIO_get_mem_ptr(header, &header_text);
    auto* header_copy = static_cast<char*>(mem.block(header_text->length + 1));
    auto* data_copy = static_cast<unsigned char*>(mem.block(body->length));
    if (header_copy == nullptr || data_copy == nullptr) {
      if (header_copy != nullptr) mem.release(header_copy, header_text->length + 1);
      if (data_copy != nullptr) mem.release(data_copy, body->length);
      return;
    }
    if (header_text->length > 0) std::memcpy(header_copy, header_text->data, header_text->length);
    header_copy[header_text->length] = '\0';
    std::memcpy(data_copy, body->data, body->length);
    *name_out = name;
    *header_out = header_copy;
    *data_out = data_copy;
    *len_out = static_cast<long>(body->length);
    name = nullptr;
    ret = 1;
  }();
  EVP_ENCODE_CTX_free(ctx);
  if (name != nullptr) mem.release(name, std::strlen(name) + 1);
  // The streams' buffers are wiped as they are released.
  BIO_free(header);
  BIO_free(data);
  return ret;
}

extern "C" int PEM_read_bio(BIO* bp, char** name, char** header, unsigned char** data, long* len) {
  return PEM_read_bio_ex(bp, name, header, data, len, PEM_FLAG_COMPATIBLE);
}
