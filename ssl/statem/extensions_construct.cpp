// Writing the extension block of an outgoing message: custom extensions
// first, then the built-in ones in table order; an empty block of a hello is
// left out with its length.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_version.h"
#include "tolvane/err.h"

namespace {

// Builds the length-prefixed extension block of one outgoing message. tls_construct_extensions
// opens the block, lets custom_ext_add write its part, then calls the client or server constructor
// of the table entries that apply, and closes the block. Built-ins sent in a soliciting message
// are marked in s->ext.extflags, which tls_collect_extensions reads to tell answers from
// unsolicited extensions.
constexpr const char* source_path = "ssl/statem/extensions_construct";

constexpr int alert_internal_error = 80;

// Messages whose extensions the peer answers.
constexpr unsigned int soliciting_contexts =
    SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE_REQUEST | SSL_EXT_TLS1_3_NEW_SESSION_TICKET;

void fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_EXTENSIONS, reason, source_path, line);
}

}  // namespace

extern "C" int tls_construct_extensions(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                        std::size_t chainidx) {
  if (!WPACKET_start_sub_packet_u16(pkt) ||
      ((context & (SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO)) != 0 &&
       !WPACKET_set_flags(pkt, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH))) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }

  // Stays 0 outside a ClientHello, where the version range is not looked up.
  int max_version = 0;
  if ((context & SSL_EXT_CLIENT_HELLO) != 0) {
    int min_version = 0;
    const int reason = ssl_get_min_max_version(s, &min_version, &max_version, nullptr);
    if (reason != 0) {
      fatal(s, reason);
      return 0;
    }
    // A second ClientHello after a HelloRetryRequest starts with clear flags too; a SENT flag left
    // from the first would make custom_ext_add fail.
    custom_ext_init(&s->cert->custext);
  }
  if (!custom_ext_add(s, static_cast<int>(context), pkt, x, chainidx, max_version)) return 0;

  const EXTENSION_DEFINITION* defs = tls_extension_table();
  for (std::size_t i = 0; i < TLSEXT_IDX_NUM_BUILTINS; ++i) {
    const EXTENSION_DEFINITION& def = defs[i];
    if (!should_add_extension(s, def.context, context, max_version)) continue;
    const ext_construct_f construct = s->server ? def.construct_stoc : def.construct_ctos;
    if (construct == nullptr) continue;
    const EXT_RETURN ret = construct(s, pkt, context, x, chainidx);
    // Nothing is raised here: a constructor reports its own failure, as those in
    // extensions_clnt_versions.cpp do.
    if (ret == EXT_RETURN_FAIL) return 0;
    if (ret == EXT_RETURN_SENT && (context & soliciting_contexts) != 0) {
      s->ext.extflags[i] |= SSL_EXT_FLAG_SENT_BUILTIN;
    }
  }

  if (!WPACKET_close(pkt)) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}
