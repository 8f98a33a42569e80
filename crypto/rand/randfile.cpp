// The random seed file: its default name, loading it as seed material and
// writing fresh bytes to it. Files are C streams opened by tolvane_fopen,
// which in this build opens none, so both file operations end with "Cannot
// open file"; the steps after the open run wherever it opens files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/getenv.h"
#include "crypto/o_fopen.h"
#include "crypto/rand/rand_local.h"
#include "frame/globals.h"

namespace {

constexpr const char* source_path = "crypto/rand/randfile";
constexpr std::size_t read_buffer_len = 1280;
constexpr std::size_t write_len = 1024;
constexpr long default_read_len = 256;

void file_raise(int func, int reason, const char* file,
                int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_RAND, func, reason, source_path, line);
  ERR_add_error_data(2, "Filename=", file);
}

// A name that exists as something other than a file, such as a directory.
bool names_non_file(const char* file) {
  DOSIFace* dos = *frame::IDOS;
  int32 saved = dos->IoErr(dos);
  BPTR handle = dos->FOpen(dos, file, MODE_OLDFILE, 0);
  bool wrong_type = handle == 0 && dos->IoErr(dos) == ERROR_OBJECT_WRONG_TYPE;
  if (handle != 0) dos->FClose(dos, handle);
  dos->SetIoErr(dos, saved);
  return wrong_type;
}

// Reads up to n bytes; a read that the task's break interrupted before
// any byte came is tried again.
std::size_t read_chunk(std::FILE* in, unsigned char* buf, std::size_t n) {
  for (;;) {
    std::size_t got = std::fread(buf, 1, n, in);
    if (!std::ferror(in) || errno != EINTR) return got;
    std::clearerr(in);
    if (got != 0) return got;
  }
}

}  // namespace

extern "C" const char* RAND_file_name(char* buf, size_t size) {
  const char* value = tolv_safe_getenv("RANDFILE");
  if (value != nullptr && *value != '\0') {
    std::size_t len = std::strlen(value);
    if (size <= len + 1) return nullptr;
    std::memcpy(buf, value, len + 1);
    return buf;
  }
  value = tolv_safe_getenv("HOME");
  if (value == nullptr || *value == '\0') return nullptr;
  std::size_t len = std::strlen(value);
  if (len + 6 >= size) return nullptr;
  std::memcpy(buf, value, len + 1);
  DOSIFace* dos = *frame::IDOS;
  dos->AddPart(dos, buf, ".rnd", static_cast<uint32>(size));
  return buf;
}

extern "C" int RAND_load_file(const char* file, long bytes) {
  if (bytes == 0) return 0;
  std::FILE* in = tolvane_fopen(file, "rb");
  if (in == nullptr) {
    file_raise(RAND_F_RAND_LOAD_FILE, RAND_R_CANNOT_OPEN_FILE, file);
    return -1;
  }
  struct stat sb;
  if (fstat(fileno(in), &sb) < 0) {
    file_raise(RAND_F_RAND_LOAD_FILE, RAND_R_INTERNAL_ERROR, file);
    std::fclose(in);
    return -1;
  }
  if (bytes < 0) bytes = S_ISREG(sb.st_mode) ? static_cast<long>(sb.st_size) : default_read_len;
  std::setvbuf(in, nullptr, _IONBF, 0);
  unsigned char buf[read_buffer_len];
  int total = 0;
  for (;;) {
    std::size_t n = bytes <= 0                                           ? read_buffer_len
                    : bytes <= static_cast<long>(read_buffer_len) ? static_cast<std::size_t>(bytes)
                                                                         : write_len;
    std::size_t got = read_chunk(in, buf, n);
    if (got == 0) break;
    RAND_add(buf, static_cast<int>(got), static_cast<double>(got));
    total += static_cast<int>(got);
    if (bytes > 0) {
      bytes -= static_cast<long>(got);
      if (bytes <= 0) break;
    }
  }
  TOLVANE_cleanse(buf, sizeof buf);
  std::fclose(in);
  if (!RAND_status()) {
    file_raise(RAND_F_RAND_LOAD_FILE, RAND_R_RESEED_ERROR, file);
    return -1;
  }
  return total;
}

extern "C" int RAND_write_file(const char* file) {
  if (names_non_file(file)) {
    file_raise(RAND_F_RAND_WRITE_FILE, RAND_R_NOT_A_REGULAR_FILE, file);
    return -1;
  }
  unsigned char buf[write_len];
  int ret = -1;
  if (RAND_priv_bytes(buf, sizeof buf) == 1) {
    std::FILE* out = tolvane_fopen(file, "wb");
    if (out == nullptr) {
      file_raise(RAND_F_RAND_WRITE_FILE, RAND_R_CANNOT_OPEN_FILE, file);
    } else {
      ret = static_cast<int>(std::fwrite(buf, 1, sizeof buf, out));
      std::fclose(out);
    }
  }
  TOLVANE_cleanse(buf, sizeof buf);
  return ret;
}
