// Fuzz target of the reliable filter's block reader. The first byte picks
// the digest (SHA-1, SHA-256, MD5) and the read size; the rest is read as a
// stream, and also written through a writer and read back, which must give
// it unchanged with a good status. The reader never delivers more than the
// stream's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

const EVP_MD* digest_for(unsigned mode) {
  switch (mode % 3) {
    case 0:
      return EVP_sha1();
    case 1:
      return EVP_sha256();
    default:
      return EVP_md5();
  }
}

std::string read_through(const std::string& stream, const EVP_MD* md, int read_size, long* status) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_write(mem, stream.data(), static_cast<int>(stream.size()));
  BIO_set_mem_eof_return(mem, 0);
  BIO* ok = BIO_push(BIO_new(BIO_f_reliable()), mem);
  BIO_set_md(ok, md);
  std::string out;
  std::string buf(static_cast<size_t>(read_size), '\0');
  int n;
  while ((n = BIO_read(ok, buf.data(), read_size)) > 0) {
    if (n > read_size) std::abort();
    out.append(buf, 0, static_cast<size_t>(n));
  }
  *status = BIO_ctrl(ok, BIO_CTRL_INFO, 0, nullptr);
  BIO_free_all(ok);
  return out;
}

std::string written(const std::string& data, const EVP_MD* md) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* ok = BIO_push(BIO_new(BIO_f_reliable()), mem);
  BIO_set_md(ok, md);
  if (!data.empty() && BIO_write(ok, data.data(), static_cast<int>(data.size())) != static_cast<int>(data.size()))
    std::abort();
  if (BIO_flush(ok) != 1) std::abort();
  char* p = nullptr;
  const long n = BIO_get_mem_data(mem, &p);
  std::string out(p, static_cast<size_t>(n));
  BIO_free_all(ok);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const EVP_MD* md = digest_for(mode);
  const int read_size = static_cast<int>((mode >> 2) * 97 + 1);
  const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  long status = -1;
  if (read_through(stream, md, read_size, &status).size() > stream.size()) std::abort();
  if (read_through(written(stream, md), md, read_size, &status) != stream || status != 1) std::abort();
  ERR_clear_error();
  return 0;
}
