// The accessors of a session's fields.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/session_local.h"

namespace {

// Reads and writes single fields of a session without taking its lock, so callers must keep other
// threads from changing it meanwhile. Getters with get0 in their name, and the id getter, lend
// pointers into the session, valid until the field is replaced or the session is freed. Setters
// with set1 copy the caller's bytes: into fixed arrays after a length check for the id and its
// context, and into owned allocations for the name, protocol and ticket data.
constexpr const char* source_path = "ssl/ssl_sess_access";

// Replaces owned bytes: null or empty clears them; a failed copy leaves
// none (length 0) and gives 0.
int set_owned_bytes(unsigned char** field, std::uint32_t* field_len, const unsigned char* bytes,
                    std::size_t len) {
  CRYPTO_free(*field, source_path, __LINE__);
  *field = nullptr;
  *field_len = 0;
  // The old value is already gone at this point, so clearing a field needs no further work.
  if (bytes == nullptr || len == 0) return 1;
  *field = static_cast<unsigned char*>(CRYPTO_memdup(bytes, len, source_path, __LINE__));
  if (*field == nullptr) return 0;
  *field_len = static_cast<std::uint32_t>(len);
  return 1;
}

}  // namespace

extern "C" {

int SSL_SESSION_get_protocol_version(const SSL_SESSION* s) { return s->ssl_version; }

int SSL_SESSION_set_protocol_version(SSL_SESSION* s, int version) {
  // ssl_session_cmp compares the version as well as the id, so two sessions with the same id but
  // different versions are not equal.
  s->ssl_version = version;
  return 1;
}

const SSL_CIPHER* SSL_SESSION_get0_cipher(const SSL_SESSION* s) { return s->cipher; }

int SSL_SESSION_set_cipher_record(SSL_SESSION* s, const SSL_CIPHER* cipher) {
  // The pointer is stored without a copy, and SSL_SESSION_free does not release it; the suite
  // record must outlive the session.
  s->cipher = cipher;
  return 1;
}

const unsigned char* SSL_SESSION_get_id(const SSL_SESSION* s, unsigned int* len) {
  // The length is optional, but the id is not terminated, so a caller that passes null must learn
  // its size some other way.
  if (len != nullptr) *len = s->session_id_length;
  return s->session_id;
}

int SSL_SESSION_set1_id(SSL_SESSION* s, const unsigned char* sid, unsigned int sid_len) {
  // Checked before any field changes, so a refused id leaves the old one whole. A length equal to
  // the maximum is accepted.
  if (sid_len > SSL_MAX_SSL_SESSION_ID_LENGTH) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_SET1_ID, SSL_R_SSL_SESSION_ID_TOO_LONG, source_path);
    return 0;
  }
  s->session_id_length = sid_len;
  // A caller may pass the session's own array to change just the length; memcpy must not be given
  // identical source and destination.
  if (sid != s->session_id) std::memcpy(s->session_id, sid, sid_len);
  return 1;
}

const unsigned char* SSL_SESSION_get0_id_context(const SSL_SESSION* s, unsigned int* len) {
  if (len != nullptr) *len = s->sid_ctx_length;
  return s->sid_ctx;
}

int SSL_SESSION_set1_id_context(SSL_SESSION* s, const unsigned char* sid_ctx,
                                unsigned int sid_ctx_len) {
  // As with the id, an oversized context is refused before the stored one is touched.
  if (sid_ctx_len > SSL_MAX_SID_CTX_LENGTH) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SESSION_SET1_ID_CONTEXT,
              SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG, source_path);
    return 0;
  }
  s->sid_ctx_length = sid_ctx_len;
  if (sid_ctx != s->sid_ctx) std::memcpy(s->sid_ctx, sid_ctx, sid_ctx_len);
  return 1;
}

unsigned int SSL_SESSION_get_compress_id(const SSL_SESSION* s) { return s->compress_meth; }

// Null is tolerated here and in the other time and timeout accessors, and reads as 0.
long SSL_SESSION_get_time(const SSL_SESSION* s) { return s == nullptr ? 0 : s->time; }

long SSL_SESSION_set_time(SSL_SESSION* s, long t) {
  if (s == nullptr) return 0;
  s->time = static_cast<std::int32_t>(t);
  return t;
}

long SSL_SESSION_get_timeout(const SSL_SESSION* s) { return s == nullptr ? 0 : s->timeout; }

long SSL_SESSION_set_timeout(SSL_SESSION* s, long t) {
  if (s == nullptr) return 0;
  s->timeout = static_cast<std::int32_t>(t);
  return 1;
}

// No reference is added, so a caller that keeps the certificate beyond the session must take its
// own.
X509* SSL_SESSION_get0_peer(SSL_SESSION* s) { return s->peer; }

const char* SSL_SESSION_get0_hostname(const SSL_SESSION* s) { return s->ext.hostname; }

// A null name clears the field and succeeds. If the copy fails, the result is 0 and the session is
// left with no name, as the old one is already freed.
int SSL_SESSION_set1_hostname(SSL_SESSION* s, const char* hostname) {
  CRYPTO_free(s->ext.hostname, source_path, __LINE__);
  if (hostname == nullptr) {
    s->ext.hostname = nullptr;
    return 1;
  }
  s->ext.hostname = CRYPTO_strdup(hostname, source_path, __LINE__);
  return s->ext.hostname != nullptr ? 1 : 0;
}

// Goes by the length alone, so code that drops a ticket must also zero ticklen, as copy_parts
// does.
int SSL_SESSION_has_ticket(const SSL_SESSION* s) { return s->ext.ticklen > 0 ? 1 : 0; }

unsigned long SSL_SESSION_get_ticket_lifetime_hint(const SSL_SESSION* s) {
  return s->ext.tick_lifetime_hint;
}

// The len argument is required, while tick may be null when just the length is wanted.
void SSL_SESSION_get0_ticket(const SSL_SESSION* s, const unsigned char** tick, size_t* len) {
  *len = s->ext.ticklen;
  if (tick != nullptr) *tick = s->ext.tick;
}

uint32_t SSL_SESSION_get_max_early_data(const SSL_SESSION* s) { return s->ext.max_early_data; }

int SSL_SESSION_set_max_early_data(SSL_SESSION* s, uint32_t max_early_data) {
  s->ext.max_early_data = max_early_data;
  return 1;
}

void SSL_SESSION_get0_alpn_selected(const SSL_SESSION* s, const unsigned char** alpn,
                                    size_t* len) {
  *alpn = s->ext.alpn_selected;
  *len = s->ext.alpn_selected_len;
}

// Null or empty input removes the stored protocol; 0 comes back only when the copy cannot be
// allocated.
int SSL_SESSION_set1_alpn_selected(SSL_SESSION* s, const unsigned char* alpn, size_t len) {
  return set_owned_bytes(&s->ext.alpn_selected, &s->ext.alpn_selected_len, alpn, len);
}

// Gives 1 even when no data is set; the caller sees that from a null pointer and length 0.
int SSL_SESSION_get0_ticket_appdata(SSL_SESSION* s, void** data, size_t* len) {
  *data = s->ticket_appdata;
  *len = s->ticket_appdata_len;
  return 1;
}

int SSL_SESSION_set1_ticket_appdata(SSL_SESSION* s, const void* data, size_t len) {
  return set_owned_bytes(&s->ticket_appdata, &s->ticket_appdata_len,
                         static_cast<const unsigned char*>(data), len);
}

int SSL_SESSION_is_resumable(const SSL_SESSION* s) {
  // The conditional applies to the whole test. A session with no id but a 192-byte ticket gives 1,
  // and the same session gives 0 once the cache has set not_resumable.
  return s->not_resumable == 0 && (s->session_id_length > 0 || s->ext.ticklen > 0) ? 1 : 0;
}

// The slot at idx belongs to the application; ssl_session_dup copies these slots through
// CRYPTO_dup_ex_data, and the last release frees them.
int SSL_SESSION_set_ex_data(SSL_SESSION* s, int idx, void* arg) {
  return CRYPTO_set_ex_data(&s->ex_data, idx, arg);
}

void* SSL_SESSION_get_ex_data(const SSL_SESSION* s, int idx) {
  return CRYPTO_get_ex_data(&s->ex_data, idx);
}

}  // extern "C"
