// Serverinfo: extension payloads a server sends as they were prepared.
// The holder keeps them per key slot in the version-2 layout (context,
// type, length, data); each type is registered as a server custom
// extension whose callbacks look the payload up for the chosen slot.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_load_local.h"
#include "tolvane/err.h"

namespace {

// Stores prepared extension bytes with the context's current key slot and answers handshakes from
// them. SSL_CTX_use_serverinfo_ex drives the load: serverinfo_process_buffer first checks the
// buffer without a context, the records are stored in one layout, and a second pass with the
// context registers their types. During a handshake the add callbacks fetch the buffer of the
// chosen certificate and let serverinfo_find_extension pick the payload. The check has to come
// first, because v2_length and store_as_v2 follow the length fields without bounds tests.
constexpr const char* source_path = "ssl/ssl_serverinfo";

constexpr std::size_t context_size = 4;
constexpr std::size_t header_size = 4;  // type and length

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

unsigned int read_u16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

unsigned int read_u32(const unsigned char* p) {
  // The top byte is widened to unsigned before the shift, since a promoted int would overflow for
  // values from 0x80 up. Bytes 01 02 03 04 give 0x01020304.
  return (static_cast<unsigned int>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void write_u32(unsigned char* p, unsigned int v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

int serverinfo_srv_parse_cb(SSL*, unsigned int, const unsigned char*, size_t inlen, int* al,
                            void*) {
  // The client's copy of the extension must be empty.
  if (inlen != 0) {
    *al = SSL_AD_DECODE_ERROR;
    return 0;
  }
  return 1;
}

int serverinfoex_srv_parse_cb(SSL* s, unsigned int ext_type, unsigned int, const unsigned char* in,
                              size_t inlen, X509*, size_t, int* al, void* arg) {
  return serverinfo_srv_parse_cb(s, ext_type, in, inlen, al, arg);
}

// Gives 1 with out pointing into the stored buffer, 0 to leave the extension out, or -1 with an
// alert to fail the handshake. Nothing is allocated for out, which is why register_extension
// passes no free callback.
int serverinfoex_srv_add_cb(SSL* s, unsigned int ext_type, unsigned int context,
                            const unsigned char** out, size_t* outlen, X509*, size_t chainidx,
                            int* al, void*) {
  // In a TLS 1.3 Certificate message only the leaf's entry carries it.
  if ((context & SSL_EXT_TLS1_3_CERTIFICATE) != 0 && chainidx != 0) return 0;
  const unsigned char* serverinfo = nullptr;
  std::size_t serverinfo_length = 0;
  // A certificate without serverinfo is no error; the extension is just left out.
  if (ssl_get_server_cert_serverinfo(s, &serverinfo, &serverinfo_length) == 0) return 0;
  const int found = serverinfo_find_extension(serverinfo, serverinfo_length, ext_type, out, outlen);
  // Here -1 means that the stored records could not be walked, which is distinct from 0 for a type
  // that is absent.
  if (found == -1) {
    *al = SSL_AD_INTERNAL_ERROR;
    return -1;
  }
  return found;
}

int serverinfo_srv_add_cb(SSL* s, unsigned int ext_type, const unsigned char** out, size_t* outlen,
                          int* al, void* arg) {
  // Context 0 has no Certificate bit set, so the leaf test in the shared callback does not apply
  // on this path.
  return serverinfoex_srv_add_cb(s, ext_type, 0, out, outlen, nullptr, 0, al, arg);
}

bool register_extension(SSL_CTX* ctx, unsigned int version, unsigned int context,
                        unsigned int ext_type) {
  // Version-1 records carry no context, and a version-2 record may name the version-1 context
  // explicitly. Both take the older registration, whose callbacks have no context or certificate
  // arguments.
  if (version == SSL_SERVERINFOV1 || context == ssl_serverinfov1_context) {
    return SSL_CTX_add_server_custom_ext(ctx, ext_type, serverinfo_srv_add_cb, nullptr, nullptr,
                                         serverinfo_srv_parse_cb, nullptr) != 0;
  }
  return SSL_CTX_add_custom_ext(ctx, ext_type, context, serverinfoex_srv_add_cb, nullptr, nullptr,
                                serverinfoex_srv_parse_cb, nullptr) != 0;
}

// The length of the buffer in the version-2 layout.
std::size_t v2_length(unsigned int version, const unsigned char* serverinfo,
                      std::size_t serverinfo_length) {
  if (version == SSL_SERVERINFOV2) return serverinfo_length;
  std::size_t records = 0;
  // Walks the version-1 records to count them, as each grows by a 4-byte context. Records of 7 and
  // 4 bytes make 11 bytes in and 11 + 2 * 4 = 19 bytes out.
  for (std::size_t at = 0; at < serverinfo_length; ++records) {
    at += header_size + read_u16(serverinfo + at + 2);
  }
  return serverinfo_length + records * context_size;
}

// Copies a valid buffer into out in the version-2 layout.
void store_as_v2(unsigned int version, const unsigned char* serverinfo,
                 std::size_t serverinfo_length, unsigned char* out) {
  if (version == SSL_SERVERINFOV2) {
    std::memcpy(out, serverinfo, serverinfo_length);
    return;
  }
  // The two positions advance at different rates: a record with 3 data bytes takes 4 + 3 = 7 bytes
  // from the input and fills 11 in the output. The caller must have sized out with v2_length.
  for (std::size_t at = 0; at < serverinfo_length;) {
    const std::size_t record = header_size + read_u16(serverinfo + at + 2);
    write_u32(out, ssl_serverinfov1_context);
    std::memcpy(out + context_size, serverinfo + at, record);
    out += context_size + record;
    at += record;
  }
}

}  // namespace

extern "C" {

// Walks the records and gives 1 only if they fill the buffer exactly. With a null ctx it merely
// validates; with a context it also registers each type as it goes, so a failure part-way leaves
// the earlier types registered.
int serverinfo_process_buffer(unsigned int version, const unsigned char* serverinfo,
                              std::size_t serverinfo_length, SSL_CTX* ctx) {
  if (serverinfo == nullptr || serverinfo_length == 0) return 0;
  if (version != SSL_SERVERINFOV1 && version != SSL_SERVERINFOV2) return 0;
  std::size_t left = serverinfo_length;
  const unsigned char* p = serverinfo;
  while (left > 0) {
    unsigned int context = 0;
    if (version == SSL_SERVERINFOV2) {
      if (left < context_size) return 0;
      context = read_u32(p);
      p += context_size;
      left -= context_size;
    }
    if (left < header_size) return 0;
    const unsigned int ext_type = read_u16(p);
    const std::size_t data_length = read_u16(p + 2);
    p += header_size;
    left -= header_size;
    // The length is compared with what remains before p moves on. With 6 bytes left, the header
    // takes 4, and a data length of 3 fails against the remaining 2.
    if (data_length > left) return 0;
    if (ctx != nullptr && !register_extension(ctx, version, context, ext_type)) return 0;
    p += data_length;
    left -= data_length;
  }
  return 1;
}

// Searches a version-2 buffer and gives 1 when found, 0 when absent and -1 when the buffer is
// empty or malformed. The result points into the buffer and lives no longer than it does. The
// first match wins, and records after it are not examined.
int serverinfo_find_extension(const unsigned char* serverinfo, std::size_t serverinfo_length,
                              unsigned int extension_type, const unsigned char** extension_data,
                              std::size_t* extension_length) {
  *extension_data = nullptr;
  *extension_length = 0;
  if (serverinfo == nullptr || serverinfo_length == 0) return -1;
  std::size_t left = serverinfo_length;
  const unsigned char* p = serverinfo;
  while (left > 0) {
    // The context and the header are checked together, so both reads below stay inside the buffer.
    if (left < context_size + header_size) return -1;
    const unsigned int ext_type = read_u16(p + context_size);
    const std::size_t data_length = read_u16(p + context_size + 2);
    p += context_size + header_size;
    left -= context_size + header_size;
    if (data_length > left) return -1;
    if (ext_type == extension_type) {
      *extension_data = p;
      *extension_length = data_length;
      return 1;
    }
    p += data_length;
    left -= data_length;
  }
  return 0;
}

int SSL_CTX_use_serverinfo_ex(SSL_CTX* ctx, unsigned int version, const unsigned char* serverinfo,
                              size_t serverinfo_length) {
  if (ctx == nullptr || serverinfo == nullptr || serverinfo_length == 0) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // The null context makes this a dry run: a malformed buffer is refused before the slot or the
  // list of extensions changes.
  if (!serverinfo_process_buffer(version, serverinfo, serverinfo_length, nullptr)) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA);
    return 0;
  }
  CERT_PKEY* cpk = ctx->cert->key;
  if (cpk == nullptr) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Version-1 input can double in size, since an empty record grows from 4 to 8 bytes. The stored
  // size is therefore what must fit the slot's 32-bit length.
  const std::size_t stored_length = v2_length(version, serverinfo, serverinfo_length);
  if (stored_length > UINT32_MAX) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA);
    return 0;
  }
  auto* stored = static_cast<unsigned char*>(
      CRYPTO_realloc(cpk->serverinfo, stored_length, source_path, __LINE__));
  // A failed realloc leaves the old block alone, so the slot still holds its earlier bytes and
  // length.
  if (stored == nullptr) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  cpk->serverinfo = stored;
  store_as_v2(version, serverinfo, serverinfo_length, stored);
  cpk->serverinfo_length = static_cast<std::uint32_t>(stored_length);
  // This pass reads the caller's buffer, which is still in the layout that version names, while
  // the stored copy may already have been converted.
  if (!serverinfo_process_buffer(version, serverinfo, serverinfo_length, ctx)) {
    raise(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA);
    return 0;
  }
  return 1;
}

int SSL_CTX_use_serverinfo(SSL_CTX* ctx, const unsigned char* serverinfo,
                           size_t serverinfo_length) {
  return SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV1, serverinfo, serverinfo_length);
}

}  // extern "C"
