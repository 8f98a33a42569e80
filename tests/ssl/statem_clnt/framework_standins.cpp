// Stand-ins of the extension framework for the client's messages: collect
// the extensions the tests use into their slots, and record the contexts
// the messages ask for.
#include <cstring>

#include "ssl/statem/extensions_raw.h"
#include "tests/ssl/statem_clnt/clnt_fixture.h"
#include "tolvane/crypto.h"

namespace clnt_test {

framework_log& framework() {
  static framework_log log;
  return log;
}

}  // namespace clnt_test

namespace {

constexpr const char* source_path = "tests/ssl/statem_clnt/framework_standins";
// The slot array is indexed with the values slot_of returns, so this count has to stay above the
// largest of them.
constexpr std::size_t slot_count = 26;

// Maps an extension's wire type to its slot; type 51 gives slot 19, for instance. A result of -1
// makes tls_collect_extensions skip the extension.
int slot_of(unsigned int type) {
  switch (type) {
    case 43:
      return TLSEXT_IDX_supported_versions;
    case 41:
      return TLSEXT_IDX_psk;
    case 51:
      return 19;  // key_share
    case 44:
      return 20;  // cookie
    default:
      return -1;
  }
}

}  // namespace

extern "C" {

int tls_collect_extensions(SSL* s, PACKET* packet, unsigned int context, RAW_EXTENSION** res,
                           std::size_t*, int) {
  clnt_test::framework().collected.push_back(context);
  // Zeroed memory leaves present at 0 in slots no extension fills. *res is set before parsing
  // starts, so after a decode error the caller still gets the array.
  auto* slots = static_cast<RAW_EXTENSION*>(
      CRYPTO_zalloc(slot_count * sizeof(RAW_EXTENSION), __FILE__, __LINE__));
  if (slots == nullptr) return 0;
  *res = slots;
  PACKET all = *packet;
  while (PACKET_remaining(&all) > 0) {
    unsigned int type = 0;
    PACKET body;
    if (!PACKET_get_net_2(&all, &type) || !PACKET_get_length_prefixed_2(&all, &body)) {
      statem_fatal_error(s, SSL_AD_DECODE_ERROR, 0, SSL_R_BAD_EXTENSION, source_path, __LINE__);
      return 0;
    }
    const int idx = slot_of(type);
    // The body has been consumed by now, so skipping a type leaves the reader at the next
    // extension.
    if (idx < 0) continue;
    slots[idx].present = 1;
    slots[idx].type = static_cast<std::uint16_t>(type);
    slots[idx].data = body;
  }
  return 1;
}

int tls_validate_all_contexts(SSL*, unsigned int, RAW_EXTENSION*) {
  return clnt_test::framework().validate_ok ? 1 : 0;
}

// supported_versions names the version; pre_shared_key resumes when the
// test says so.
int tls_parse_extension(SSL* s, std::size_t idx, int, RAW_EXTENSION* exts, X509*, std::size_t) {
  unsigned int version = 0;
  if (idx == TLSEXT_IDX_supported_versions) {
    PACKET body = exts[idx].data;
    if (!PACKET_get_net_2(&body, &version)) {
      statem_fatal_error(s, SSL_AD_DECODE_ERROR, 0, SSL_R_BAD_EXTENSION, source_path, __LINE__);
      return 0;
    }
    s->version = static_cast<int>(version);
  }
  if (idx == TLSEXT_IDX_psk && exts[idx].present && clnt_test::framework().psk_accepted) {
    s->hit = 1;
  }
  return 1;
}

int tls_parse_all_extensions(SSL* s, int context, RAW_EXTENSION*, X509*, std::size_t, int) {
  auto& fw = clnt_test::framework();
  fw.parsed_all.push_back(context);
  if (context == SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST) {
    if (fw.hrr_new_group) {
      // Dropping the key share plays a server that asks for another group. The null keeps the
      // freed key from being used again.
      EVP_PKEY_free(s->s3->tmp.pkey);
      s->s3->tmp.pkey = nullptr;
    }
    if (fw.hrr_cookie) s->ext.tls13_cookie_len = 4;
  }
  return 1;
}

// An empty extension block.
int tls_construct_extensions(SSL*, WPACKET* pkt, unsigned int context, X509*, std::size_t) {
  clnt_test::framework().constructed.push_back(context);
  // Nothing is written between start and close, so the block is its two length bytes, 00 00.
  return WPACKET_start_sub_packet_u16(pkt) && WPACKET_close(pkt);
}

}  // extern "C"
