// The suite slots of the TLS and DTLS method records, and the lookups of
// wire values through a connection's method.
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/wpacket.h"

extern "C" {

int ssl3_num_ciphers(void) { return ssl3_suite_count(); }

const SSL_CIPHER* ssl3_get_cipher(unsigned int u) { return ssl3_suite_by_index(u); }

const SSL_CIPHER* ssl3_get_cipher_by_char(const unsigned char* p) { return ssl3_suite_by_wire(p); }

// Writes nothing for a suite outside the TLS numbering (length 0).
int ssl3_put_cipher_by_char(const SSL_CIPHER* c, WPACKET* pkt, std::size_t* len) {
  if ((c->id & 0xff000000) != 0x03000000) {
    *len = 0;
    return 1;
  }
  if (!WPACKET_put_bytes_u16(pkt, c->id & 0xffff)) return 0;
  *len = 2;
  return 1;
}

const SSL_CIPHER* ssl_suite_from_wire(const SSL* s, const unsigned char* ptr, int all) {
  const SSL_CIPHER* c = s->method->get_cipher_by_char(ptr);
  if (c == nullptr || (!all && !c->valid)) return nullptr;
  return c;
}

const SSL_CIPHER* SSL_find_cipher_by_bytes(SSL* s, const unsigned char* ptr) {
  return s->method->get_cipher_by_char(ptr);
}

}  // extern "C"
