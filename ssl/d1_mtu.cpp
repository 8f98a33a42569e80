// The path MTU of a DTLS connection: what the application or the datagram
// BIO says it is, the smallest one used, and the payload a record carries
// under the current suite.
#include "ssl/d1_local.h"
#include "ssl/record/record_local.h"
#include "ssl/record/ssl3_record_enc_local.h"
#include "ssl/ssl_cipher_local.h"

namespace {

constexpr std::size_t smallest_link_mtu = 256;

std::size_t datagram_overhead(SSL* s) {
  long overhead = BIO_ctrl(dtls1_datagram_wbio(s), BIO_CTRL_DGRAM_GET_MTU_OVERHEAD, 0, nullptr);
  return overhead > 0 ? static_cast<std::size_t>(overhead) : 0;
}

}  // namespace

std::size_t dtls1_min_mtu(SSL* s) { return smallest_link_mtu - datagram_overhead(s); }

int dtls1_query_mtu(SSL* s) {
  DTLS1_STATE* d1 = s->d1;
  if (d1->link_mtu != 0) {
    std::size_t overhead = datagram_overhead(s);
    d1->mtu = d1->link_mtu > overhead ? static_cast<std::uint32_t>(d1->link_mtu - overhead) : 0;
    d1->link_mtu = 0;
  }
  const std::size_t minimum = dtls1_min_mtu(s);
  if (d1->mtu >= minimum) return 1;
  if ((s->options & SSL_OP_NO_QUERY_MTU) != 0) return 0;
  BIO* wbio = dtls1_datagram_wbio(s);
  long answer = BIO_ctrl(wbio, BIO_CTRL_DGRAM_QUERY_MTU, 0, nullptr);
  d1->mtu = answer > 0 ? static_cast<std::uint32_t>(answer) : 0;
  if (d1->mtu < minimum) {
    d1->mtu = static_cast<std::uint32_t>(minimum);
    BIO_ctrl(wbio, BIO_CTRL_DGRAM_SET_MTU, static_cast<long>(d1->mtu), nullptr);
  }
  return 1;
}

extern "C" std::size_t DTLS_get_data_mtu(const SSL* s) {
  const SSL_CIPHER* suite = SSL_get_current_cipher(s);
  if (s->d1 == nullptr || suite == nullptr) return 0;  // not DTLS, or no suite yet
  std::size_t mac = 0, internal = 0, block = 0, external = 0;
  if (!ssl_suite_overhead(suite, &mac, &internal, &block, &external)) return 0;
  if ((s->s3->flags & TLS1_FLAGS_ENCRYPT_THEN_MAC_READ) != 0) {
    external += mac;
  } else {
    internal += mac;
  }
  std::size_t mtu = s->d1->mtu;
  if (external + DTLS1_RT_HEADER_LENGTH >= mtu) return 0;
  mtu -= external + DTLS1_RT_HEADER_LENGTH;
  if (block != 0) mtu -= mtu % block;
  if (internal >= mtu) return 0;
  return mtu - internal;
}
