// Recognises the client whose ClientHello carries a fixed extension block
// after server_name: the suite choice works around that client's broken
// ECDHE-ECDSA support.
#include "ssl/s3_local.h"
#include "ssl/statem/statem_srvr_local.h"

namespace {

// supported_groups (secp256r1, secp384r1, secp521r1), ec_point_formats
// (uncompressed), then signature_algorithms with five pairs; clients below
// TLS 1.2 send only the first 18 bytes.
constexpr unsigned char fingerprint_block[] = {
    0x00, 0x0a, 0x00, 0x08, 0x00, 0x06, 0x00, 0x17, 0x00, 0x18, 0x00, 0x19,
    0x00, 0x0b, 0x00, 0x02, 0x01, 0x00, 0x00, 0x0d, 0x00, 0x0c, 0x00, 0x0a,
    0x05, 0x01, 0x04, 0x01, 0x02, 0x01, 0x04, 0x03, 0x02, 0x03,
};
constexpr std::size_t fingerprint_short_length = 18;
constexpr unsigned int ext_type_server_name = 0;

}  // namespace

extern "C" void ssl_check_hello_fingerprint(SSL* s, CLIENTHELLO_MSG* hello) {
  PACKET rest = hello->extensions;
  unsigned int type = 0;
  PACKET server_name;
  if (!PACKET_get_net_2(&rest, &type) || type != ext_type_server_name ||
      !PACKET_get_length_prefixed_2(&rest, &server_name)) {
    return;
  }
  const bool long_form = (hello->legacy_version >> 8) == 3 && hello->legacy_version > 0x0302;
  const std::size_t len = long_form ? sizeof fingerprint_block : fingerprint_short_length;
  s->s3->is_fingerprinted_client = PACKET_equal(&rest, fingerprint_block, len) ? 1 : 0;
}
