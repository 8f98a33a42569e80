// Fuzz target of serverinfo: the first byte picks a version-1 buffer, a
// version-2 buffer or a PEM file (the rest of the input); what a context
// stored is looked up again for every type it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/standin.h"
#include "ssl/ssl_load_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

const std::string& folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qz_serverinfo_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    standin_set_assign("QZSIFUZZ", pattern);
    return std::string(pattern);
  }();
  return dir;
}

void install(SSL_CTX* ctx, const uint8_t* data, size_t size) {
  switch (data[0] % 3) {
    case 0:
      SSL_CTX_use_serverinfo(ctx, data + 1, size - 1);
      break;
    case 1:
      SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV2, data + 1, size - 1);
      break;
    default: {
      const std::string file = folder() + "/info.pem";
      FILE* f = std::fopen(file.c_str(), "wb");
      if (f == nullptr) std::abort();
      if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
      std::fclose(f);
      SSL_CTX_use_serverinfo_file(ctx, "QZSIFUZZ:info.pem");
    }
  }
}

// Whatever the slot keeps is whole version-2 records.
void check_stored(const CERT_PKEY* slot) {
  if (slot->serverinfo == nullptr) return;
  const unsigned char* p = slot->serverinfo;
  std::size_t left = slot->serverinfo_length;
  if (serverinfo_process_buffer(SSL_SERVERINFOV2, p, left, nullptr) != 1) std::abort();
  while (left >= 8) {
    const unsigned int type = (p[4] << 8) | p[5];
    const std::size_t length = (p[6] << 8) | p[7];
    const unsigned char* found = nullptr;
    std::size_t found_length = 0;
    if (serverinfo_find_extension(slot->serverinfo, slot->serverinfo_length, type, &found,
                                  &found_length) != 1) {
      std::abort();
    }
    p += 8 + length;
    left -= 8 + length;
  }
  if (left != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) std::abort();
  install(ctx, data, size);
  check_stored(ctx->cert->key);
  // The buffer read straight, without the context's registrations.
  const unsigned char* found = nullptr;
  std::size_t found_length = 0;
  serverinfo_process_buffer(data[0] & 3, data + 1, size - 1, nullptr);
  serverinfo_find_extension(data + 1, size - 1, data[0], &found, &found_length);
  SSL_CTX_free(ctx);
  ERR_clear_error();
  return 0;
}
