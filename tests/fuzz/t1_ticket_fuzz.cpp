// Fuzz target of session tickets. The first byte picks the form: bit 0 set,
// the rest is a ticket as a client sends it; clear, the rest is the
// plaintext of a ticket sealed under the context's fixed keys (AES-256-CBC,
// HMAC-SHA-256). Bit 1 makes the connection TLS 1.3. A session comes out
// exactly with a success, which re-encodes and decodes again; every other
// outcome is "no decrypt" (or "empty") and leaves no error behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ssl/session_local.h"
#include "ssl/t1_lib_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"

namespace {

constexpr unsigned char key_name[16] = {'q', 'z', ' ', 't', 'i', 'c', 'k', 'e',
                                        't', ' ', 'f', 'u', 'z', 'z', '0', '1'};
constexpr unsigned char iv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                  0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

// A connection of a server context with fixed ticket keys and no callbacks.
struct server {
  SSL_CTX ctx{};
  SSL_CTX_EXT_SECURE keys{};
  SSL s{};
  server() {
    std::memcpy(ctx.tick_key_name, key_name, sizeof key_name);
    for (std::size_t i = 0; i < TLSEXT_TICK_KEY_LENGTH; ++i) {
      keys.tick_hmac_key[i] = static_cast<unsigned char>(i);
      keys.tick_aes_key[i] = static_cast<unsigned char>(0x80 + i);
    }
    ctx.ticket_keys = &keys;
    s.session_ctx = &ctx;
    s.ctx = &ctx;
  }
};

std::vector<unsigned char> seal(const std::uint8_t* plain, std::size_t len, const server& srv) {
  std::vector<unsigned char> ticket(key_name, key_name + 16);
  ticket.insert(ticket.end(), iv, iv + 16);
  ticket.resize(32 + len + 16 + 32);
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int n = 0;
  int fin = 0;
  if (c == nullptr ||
      !EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, srv.keys.tick_aes_key, iv) ||
      !EVP_EncryptUpdate(c, ticket.data() + 32, &n, plain, static_cast<int>(len)) ||
      !EVP_EncryptFinal_ex(c, ticket.data() + 32 + n, &fin)) {
    std::abort();
  }
  EVP_CIPHER_CTX_free(c);
  const std::size_t body = 32 + static_cast<std::size_t>(n + fin);
  unsigned int mac_len = 0;
  if (HMAC(EVP_sha256(), srv.keys.tick_hmac_key, 32, ticket.data(), body, ticket.data() + body,
           &mac_len) == nullptr ||
      mac_len != 32) {
    std::abort();
  }
  ticket.resize(body + 32);
  return ticket;
}

void reencode(const SSL_SESSION* sess) {
  const int len = i2d_SSL_SESSION(sess, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<std::size_t>(len));
  unsigned char* out = der.data();
  if (i2d_SSL_SESSION(sess, &out) != len) std::abort();
  const unsigned char* in = der.data();
  SSL_SESSION* again = d2i_SSL_SESSION(nullptr, &in, len);
  if (again == nullptr || in != der.data() + der.size()) std::abort();
  SSL_SESSION_free(again);
}

void check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t form = data[0];
  server srv;
  srv.s.method = (form & 2) != 0 ? tlsv1_3_server_method() : tlsv1_2_server_method();
  const bool raw = (form & 1) != 0;
  const std::vector<unsigned char> ticket =
      raw ? std::vector<unsigned char>(data + 1, data + size) : seal(data + 1, size - 1, srv);

  ERR_clear_error();
  SSL_SESSION* sess = nullptr;
  const unsigned char id[4] = {1, 2, 3, 4};
  const SSL_TICKET_STATUS r =
      tls_decrypt_ticket(&srv.s, ticket.data(), ticket.size(), id, sizeof id, &sess);
  const SSL_TICKET_STATUS success = (form & 2) != 0 ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_SUCCESS;
  if (sess != nullptr) {
    if (r != success || raw) std::abort();
    if (sess->session_id_length != sizeof id || std::memcmp(sess->session_id, id, sizeof id) != 0) {
      std::abort();
    }
    reencode(sess);
    SSL_SESSION_free(sess);
  } else {
    const SSL_TICKET_STATUS expected = ticket.empty() ? SSL_TICKET_EMPTY : SSL_TICKET_NO_DECRYPT;
    if (r != expected || ERR_peek_error() != 0) std::abort();
    if (srv.s.ext.ticket_expected != 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool started = TOLVANE_init_ssl(0, nullptr) != 0;
  if (!started) std::abort();
  check(data, size);
  ERR_clear_error();
  return 0;
}
