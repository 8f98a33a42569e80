// Key derivation of TLS 1.0 to 1.2 and DTLS (PRF, key block, key
// installation, master secret, Finished, exporter) and the handshake
// transcript that every version hashes.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

// Bits of the `which` argument of the change-cipher-state operations.
inline constexpr int SSL3_CC_READ = 0x001;
inline constexpr int SSL3_CC_WRITE = 0x002;
inline constexpr int SSL3_CC_CLIENT = 0x010;
inline constexpr int SSL3_CC_SERVER = 0x020;
inline constexpr int SSL3_CC_EARLY = 0x040;
inline constexpr int SSL3_CC_HANDSHAKE = 0x080;
inline constexpr int SSL3_CC_APPLICATION = 0x100;
inline constexpr int SSL3_CHANGE_CIPHER_CLIENT_WRITE = SSL3_CC_CLIENT | SSL3_CC_WRITE;
inline constexpr int SSL3_CHANGE_CIPHER_SERVER_READ = SSL3_CC_SERVER | SSL3_CC_READ;
inline constexpr int SSL3_CHANGE_CIPHER_CLIENT_READ = SSL3_CC_CLIENT | SSL3_CC_READ;
inline constexpr int SSL3_CHANGE_CIPHER_SERVER_WRITE = SSL3_CC_SERVER | SSL3_CC_WRITE;

inline constexpr std::size_t TLS1_FINISH_MAC_LENGTH = 12;
inline constexpr std::size_t SSL3_MASTER_SECRET_SIZE = 48;

extern "C" {
// The connection's PRF over up to five seed parts (absent parts null/0);
// with `fatal` a failure takes the handshake's fatal path.
int tls1_PRF(SSL* s, const void* seed1, std::size_t seed1_len, const void* seed2,
             std::size_t seed2_len, const void* seed3, std::size_t seed3_len, const void* seed4,
             std::size_t seed4_len, const void* seed5, std::size_t seed5_len,
             const unsigned char* sec, std::size_t slen, unsigned char* out, std::size_t olen,
             int fatal);

int tls1_setup_key_block(SSL* s);
int tls1_change_cipher_state(SSL* s, int which);
int tls1_generate_master_secret(SSL* s, unsigned char* out, unsigned char* p, std::size_t len,
                                std::size_t* secret_size);
std::size_t tls1_final_finish_mac(SSL* s, const char* str, std::size_t slen, unsigned char* p);
int tls1_export_keying_material(SSL* s, unsigned char* out, std::size_t olen, const char* label,
                                std::size_t llen, const unsigned char* context,
                                std::size_t contextlen, int use_context);
void ssl3_cleanup_key_block(SSL* s);

// The transcript: buffered raw messages until the digest is known, then a
// running digest (the buffer kept on request).
int ssl3_init_finished_mac(SSL* s);
int ssl3_finish_mac(SSL* s, const unsigned char* buf, std::size_t len);
int ssl3_digest_cached_records(SSL* s, int keep);
void ssl3_free_digest_list(SSL* s);
}
