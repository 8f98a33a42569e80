// The TLS 1.3 early-data allowance: what a client may send and a server
// accepts before the handshake completes.
#include <cstdint>

#include "ssl/record/record_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/err.h"

namespace {

// Checks a stretch of early data against a byte allowance and, if it fits, adds it to the count
// kept on the connection. A client takes the allowance from its session, or from the PSK session
// when the first has none. A server takes its own receive limit, lowered to the session's when
// early data was accepted.
constexpr const char* source_path = "ssl/record/ssl3_record_early";

constexpr int early_data_accepted = 2;

void early_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_EARLY_DATA_COUNT_OK, reason, source_path, line);
}

}  // namespace

extern "C" int early_data_count_ok(SSL* s, std::size_t length, std::size_t overhead, int send) {
  std::uint32_t max_early_data = 0;
  if (!s->server) {
    const SSL_SESSION* sess = s->session;
    if (sess == nullptr || sess->ext.max_early_data == 0) sess = s->psksession;
    if (sess == nullptr || sess->ext.max_early_data == 0) {
      early_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    max_early_data = sess->ext.max_early_data;
  } else {
    max_early_data = s->recv_max_early_data;
    if (s->ext.early_data == early_data_accepted && s->session != nullptr &&
        s->session->ext.max_early_data < max_early_data) {
      max_early_data = s->session->ext.max_early_data;
    }
  }
  // A sender that overruns has made a local error; a receiver blames the peer.
  const int alert = send ? SSL_AD_INTERNAL_ERROR : SSL_AD_UNEXPECTED_MESSAGE;
  if (max_early_data == 0) {
    early_fatal(s, alert, SSL_R_TOO_MUCH_EARLY_DATA);
    return 0;
  }
  // Compared without a sum that a huge length could wrap.
  const std::uint64_t allowed = std::uint64_t{max_early_data} + overhead;
  // The first test keeps the subtraction from wrapping. With 100 allowed and 90 counted, a length
  // of 10 passes and 11 fails.
  if (s->early_data_count > allowed || length > allowed - s->early_data_count) {
    early_fatal(s, alert, SSL_R_TOO_MUCH_EARLY_DATA);
    return 0;
  }
  s->early_data_count += static_cast<std::uint32_t>(length);
  return 1;
}
