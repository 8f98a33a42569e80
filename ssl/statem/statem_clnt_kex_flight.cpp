// The other messages of the client's flight: NextProtocol and the empty
// EndOfEarlyData.
#include <cstring>

#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_clnt_msg.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_clnt_kex_flight";

// The protocol and its padding fill a multiple of this, so that the
// length of the chosen protocol does not show.
constexpr std::size_t npn_block = 32;

}  // namespace

extern "C" int tls_construct_next_proto(SSL* s, WPACKET* pkt) {
  const std::size_t padding_len = npn_block - ((s->ext.npn_len + 2) % npn_block);
  unsigned char* padding = nullptr;
  if (!WPACKET_sub_memcpy_u8(pkt, s->ext.npn, s->ext.npn_len) ||
      !WPACKET_sub_allocate_bytes_u8(pkt, padding_len, &padding)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_NEXT_PROTO, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  std::memset(padding, 0, padding_len);
  return 1;
}

extern "C" int tls_construct_end_of_early_data(SSL* s, WPACKET*) {
  if (s->early_data_state != SSL_EARLY_DATA_WRITE_RETRY &&
      s->early_data_state != SSL_EARLY_DATA_FINISHED_WRITING) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_END_OF_EARLY_DATA,
              ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
    return 0;
  }
  s->early_data_state = SSL_EARLY_DATA_FINISHED_WRITING;
  return 1;
}
