// Inspection of the ClientHello from inside the server's ClientHello
// callback; outside it there is nothing to see.
#include "crypto/err/err_raise.h"
#include "ssl/statem/statem_clienthello.h"

namespace {

// Gives read access to the parsed ClientHello that the connection holds while its callback runs.
// Each accessor first tests that pointer and answers 0 when it is null. The get0 functions lend
// pointers into the message, which must not be freed or kept after it is gone, while the get1
// function allocates an array that passes to the caller.
constexpr const char* source_path = "ssl/ssl_client_hello";

}  // namespace

extern "C" {

int SSL_client_hello_isv2(SSL* s) {
  return s->clienthello != nullptr ? s->clienthello->isv2 : 0;
}

unsigned int SSL_client_hello_get0_legacy_version(SSL* s) {
  return s->clienthello != nullptr ? s->clienthello->legacy_version : 0;
}

std::size_t SSL_client_hello_get0_random(SSL* s, const unsigned char** out) {
  if (s->clienthello == nullptr) return 0;
  if (out != nullptr) *out = s->clienthello->random;
  return SSL3_RANDOM_SIZE;
}

// A result of 0 means either no ClientHello or an empty session id; only in the second case is
// *out written.
std::size_t SSL_client_hello_get0_session_id(SSL* s, const unsigned char** out) {
  if (s->clienthello == nullptr) return 0;
  if (out != nullptr) *out = s->clienthello->session_id;
  return s->clienthello->session_id_len;
}

// The length counts raw bytes, not suites: three ordinary two-byte suites give 6.
std::size_t SSL_client_hello_get0_ciphers(SSL* s, const unsigned char** out) {
  if (s->clienthello == nullptr) return 0;
  if (out != nullptr) *out = PACKET_data(&s->clienthello->ciphersuites);
  return PACKET_remaining(&s->clienthello->ciphersuites);
}

std::size_t SSL_client_hello_get0_compression_methods(SSL* s, const unsigned char** out) {
  if (s->clienthello == nullptr) return 0;
  if (out != nullptr) *out = s->clienthello->compressions;
  return s->clienthello->compressions_len;
}

// Works in two passes: the first counts the present extensions to size the array, the second files
// each type under its arrival position. The outputs are written only on success.
int SSL_client_hello_get1_extensions_present(SSL* s, int** out, std::size_t* outlen) {
  if (s->clienthello == nullptr || out == nullptr || outlen == nullptr) return 0;
  const CLIENTHELLO_MSG* hello = s->clienthello;
  std::size_t num = 0;
  for (std::size_t i = 0; i < hello->pre_proc_exts_len; ++i) {
    if (hello->pre_proc_exts[i].present) ++num;
  }
  // No extensions is a success with a null array, so callers must look at the return value and not
  // at the pointer.
  if (num == 0) {
    *out = nullptr;
    *outlen = 0;
    return 1;
  }
  auto* present = static_cast<int*>(CRYPTO_malloc(sizeof(int) * num, source_path, __LINE__));
  if (present == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CLIENT_HELLO_GET1_EXTENSIONS_PRESENT, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  for (std::size_t i = 0; i < hello->pre_proc_exts_len; ++i) {
    const RAW_EXTENSION& ext = hello->pre_proc_exts[i];
    if (!ext.present) continue;
    // The array has num slots, so a position of num or more would write past its end.
    if (ext.received_order >= num) {
      CRYPTO_free(present, source_path, __LINE__);
      return 0;
    }
    // The table need not be in arrival order: if type 43 arrived first and type 10 second, the
    // result is 43, 10 wherever they stand in the table.
    present[ext.received_order] = ext.type;
  }
  *out = present;
  *outlen = num;
  return 1;
}

int SSL_client_hello_get0_ext(SSL* s, unsigned int type, const unsigned char** out,
                              std::size_t* outlen) {
  if (s->clienthello == nullptr) return 0;
  const CLIENTHELLO_MSG* hello = s->clienthello;
  for (std::size_t i = 0; i < hello->pre_proc_exts_len; ++i) {
    const RAW_EXTENSION& ext = hello->pre_proc_exts[i];
    if (!ext.present || ext.type != type) continue;
    // Either out-pointer may be null, so a caller can test for presence alone. A present but empty
    // extension still returns 1, with length 0.
    if (out != nullptr) *out = PACKET_data(&ext.data);
    if (outlen != nullptr) *outlen = PACKET_remaining(&ext.data);
    return 1;
  }
  return 0;
}

}  // extern "C"
