// A session as text: the printed summary and the key-log line.
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/x509_vfy.h"

namespace {

// Writes a session to a BIO, either as a readable summary or as one key-log line. Each helper
// reports whether its writes succeeded, and the first failure ends the output, so what was written
// before it stays in the BIO. Most summary fields start with the newline that ends the field
// before them, which lets optional fields drop out without leaving a gap. Both forms contain the
// master key in plain hex.
bool print_hex(BIO* bp, const unsigned char* bytes, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    if (BIO_printf(bp, "%02X", bytes[i]) <= 0) return false;
  }
  return true;
}

// The text is passed as an argument and not as the format, so a percent sign in an identity or
// user name is printed as it stands.
bool print_text_or_none(BIO* bp, const char* label, const char* text) {
  return BIO_puts(bp, label) > 0 && BIO_printf(bp, "%s", text != nullptr ? text : "None") > 0;
}

bool print_cipher(BIO* bp, const SSL_SESSION* x) {
  if (x->cipher != nullptr) {
    const char* name = x->cipher->name != nullptr ? x->cipher->name : "unknown";
    return BIO_printf(bp, "    Cipher    : %s\n", name) > 0;
  }
  // A two-byte-era identifier keeps its three bytes.
  if ((x->cipher_id & 0xff000000u) == 0x02000000u) {
    return BIO_printf(bp, "    Cipher    : %06lX\n",
                      static_cast<unsigned long>(x->cipher_id & 0xffffffu)) > 0;
  }
  return BIO_printf(bp, "    Cipher    : %04lX\n",
                    static_cast<unsigned long>(x->cipher_id & 0xffffu)) > 0;
}

bool print_compression(BIO* bp, const SSL_SESSION* x) {
  if (x->compress_meth == 0) return true;
  SSL_COMP* comp = nullptr;
  // Only the compression method is wanted, so the other outputs are null. If none is found, the
  // bare number from the session is printed.
  if (!ssl_session_suite_algorithms(x, nullptr, nullptr, nullptr, nullptr, &comp, 0)) return false;
  if (comp == nullptr) {
    return BIO_printf(bp, "\n    Compression: %d", static_cast<int>(x->compress_meth)) > 0;
  }
  return BIO_printf(bp, "\n    Compression: %d (%s)", comp->id, comp->name) > 0;
}

bool print_session(BIO* bp, const SSL_SESSION* x) {
  const bool tls13 = x->ssl_version == 0x304;
  if (BIO_puts(bp, "SSL-Session:\n") <= 0) return false;
  if (BIO_printf(bp, "    Protocol  : %s\n", ssl_protocol_to_string(x->ssl_version)) <= 0) {
    return false;
  }
  if (!print_cipher(bp, x)) return false;
  if (BIO_puts(bp, "    Session-ID: ") <= 0) return false;
  if (!print_hex(bp, x->session_id, x->session_id_length)) return false;
  if (BIO_puts(bp, "\n    Session-ID-ctx: ") <= 0) return false;
  if (!print_hex(bp, x->sid_ctx, x->sid_ctx_length)) return false;
  // The same field holds the secret in both cases; only its label depends on the version.
  if (BIO_puts(bp, tls13 ? "\n    Resumption PSK: " : "\n    Master-Key: ") <= 0) return false;
  if (!print_hex(bp, x->master_key, x->master_key_length)) return false;
  if (!print_text_or_none(bp, "\n    PSK identity: ", x->psk_identity)) return false;
  if (!print_text_or_none(bp, "\n    PSK identity hint: ", x->psk_identity_hint)) return false;
  if (!print_text_or_none(bp, "\n    SRP username: ", x->srp_username)) return false;
  // A hint of 0 counts as absent and prints nothing, as do a zero start time and a zero timeout
  // further down.
  if (x->ext.tick_lifetime_hint != 0 &&
      BIO_printf(bp, "\n    TLS session ticket lifetime hint: %ld (seconds)",
                 static_cast<long>(x->ext.tick_lifetime_hint)) <= 0) {
    return false;
  }
  if (x->ext.tick != nullptr) {
    if (BIO_puts(bp, "\n    TLS session ticket:\n") <= 0) return false;
    if (BIO_dump_indent(bp, reinterpret_cast<const char*>(x->ext.tick),
                        static_cast<int>(x->ext.ticklen), 4) <= 0) {
      return false;
    }
  }
  if (!print_compression(bp, x)) return false;
  if (x->time != 0 && BIO_printf(bp, "\n    Start Time: %ld", static_cast<long>(x->time)) <= 0) {
    return false;
  }
  if (x->timeout != 0 &&
      BIO_printf(bp, "\n    Timeout   : %ld (sec)", static_cast<long>(x->timeout)) <= 0) {
    return false;
  }
  // Ends the line that the last field left open; from here on each line carries its own newline.
  if (BIO_puts(bp, "\n") <= 0) return false;
  if (BIO_puts(bp, "    Verify return code: ") <= 0) return false;
  if (BIO_printf(bp, "%ld (%s)\n", static_cast<long>(x->verify_result),
                 X509_verify_cert_error_string(x->verify_result)) <= 0) {
    return false;
  }
  if (BIO_printf(bp, "    Extended master secret: %s\n",
                 (x->flags & SSL_SESS_FLAG_EXTMS) != 0 ? "yes" : "no") <= 0) {
    return false;
  }
  // Before TLS 1.3 this succeeds without printing the field.
  return !tls13 || BIO_printf(bp, "    Max Early Data: %u\n", x->ext.max_early_data) > 0;
}

}  // namespace

extern "C" int SSL_SESSION_print(BIO* bp, const SSL_SESSION* x) {
  return x != nullptr && print_session(bp, x) ? 1 : 0;
}

extern "C" int SSL_SESSION_print_keylog(BIO* bp, const SSL_SESSION* x) {
  // Checked before the first write, so a session without an id or a key leaves no partial line in
  // the log.
  if (x == nullptr || x->session_id_length == 0 || x->master_key_length == 0) return 0;
  // The line format of NSS key-log files, which peers' tools read.
  if (BIO_puts(bp, "RSA ") <= 0) return 0;
  if (BIO_puts(bp, "Session-ID:") <= 0) return 0;
  if (!print_hex(bp, x->session_id, x->session_id_length)) return 0;
  if (BIO_puts(bp, " Master-Key:") <= 0) return 0;
  if (!print_hex(bp, x->master_key, x->master_key_length)) return 0;
  // The newline completes the entry, so its failure counts as failure of the whole line.
  return BIO_puts(bp, "\n") > 0 ? 1 : 0;
}
