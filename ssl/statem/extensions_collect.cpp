// Collecting the extensions of a received message into slots: each known
// type once, where its context allows it, answers only to what this side
// sent, and pre_shared_key last in a ClientHello.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_local.h"
#include "tolvane/err.h"

namespace {

// Turns the raw extension block of a received message into an array of RAW_EXTENSION slots:
// built-in types by table index, then custom registrations in list order. tls_collect_extensions
// walks the block, finds the slot of each type, applies the checks and then, if asked, runs the
// initialisers. On success the array passes to the caller; on failure it is freed here and the
// result is 0. tls_validate_all_contexts checks a filled array against a context and relies on the
// same slot layout.
constexpr const char* source_path = "ssl/statem/extensions_collect";

constexpr int alert_illegal_parameter = 47;
constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;
constexpr int alert_unsupported_extension = 110;

constexpr unsigned int type_psk = 41;
constexpr unsigned int type_cookie = 44;
constexpr unsigned int type_renegotiate = 0xff01;
constexpr unsigned int type_signed_certificate_timestamp = 18;
constexpr unsigned int type_cryptopro_bug = 65000;

// Messages that may carry extensions the peer did not ask for.
constexpr unsigned int soliciting_contexts =
    SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE_REQUEST | SSL_EXT_TLS1_3_NEW_SESSION_TICKET;

void fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_TLS_COLLECT_EXTENSIONS, reason, source_path, line);
}

// A custom extension of a received message belongs to the server side in a
// ClientHello, to the client side in a TLS 1.2 ServerHello, else to either.
int custom_role(unsigned int context) {
  if ((context & SSL_EXT_CLIENT_HELLO) != 0) return ENDPOINT_SERVER;
  if ((context & SSL_EXT_TLS1_2_SERVER_HELLO) != 0) return ENDPOINT_CLIENT;
  return ENDPOINT_BOTH;
}

bool validate_context(const SSL* s, unsigned int extctx, unsigned int thisctx) {
  // Two tests: the extension must list this message, and it must not be reserved for the other
  // transport.
  if ((extctx & thisctx) == 0) return false;
  if (SSL_IS_DTLS(s)) return (extctx & SSL_EXT_TLS_ONLY) == 0;
  return (extctx & SSL_EXT_DTLS_ONLY) == 0;
}

// The slot of a type: a built-in index, a custom one after them, or none.
// False when the type may not appear in this message.
bool find_slot(SSL* s, unsigned int type, unsigned int context, std::size_t* slot,
               const EXTENSION_DEFINITION** def) {
  const EXTENSION_DEFINITION* defs = tls_extension_table();
  *def = nullptr;
  *slot = SIZE_MAX;
  for (std::size_t i = 0; i < TLSEXT_IDX_NUM_BUILTINS; ++i) {
    if (defs[i].type != type) continue;
    *def = &defs[i];
    *slot = i;
    // A built-in match settles the answer, so a custom registration of the same type is not
    // consulted.
    return validate_context(s, defs[i].context, context);
  }
  std::size_t idx = 0;
  const custom_ext_method* meth =
      custom_ext_find(&s->cert->custext, custom_role(context), type, &idx);
  // An unknown type is no error: the slot stays SIZE_MAX and the caller skips the extension.
  if (meth == nullptr) return true;
  *slot = TLSEXT_IDX_NUM_BUILTINS + idx;
  return validate_context(s, meth->context, context);
}

bool may_be_unsolicited(unsigned int type, unsigned int context) {
  return type == type_cookie || type == type_renegotiate ||
         type == type_signed_certificate_timestamp ||
         (type == type_cryptopro_bug && (context & SSL_EXT_TLS1_2_SERVER_HELLO) != 0);
}

bool run_initialisers(SSL* s, unsigned int context) {
  const EXTENSION_DEFINITION* defs = tls_extension_table();
  for (std::size_t i = 0; i < TLSEXT_IDX_NUM_BUILTINS; ++i) {
    const EXTENSION_DEFINITION& def = defs[i];
    // Presence is not looked at, so an initialiser also runs for an extension the message lacked.
    if (def.init == nullptr || (def.context & context) == 0 ||
        !extension_is_relevant(s, def.context, context)) {
      continue;
    }
    if (!def.init(s, context)) return false;
  }
  return true;
}

}  // namespace

extern "C" {

int tls_collect_extensions(SSL* s, PACKET* packet, unsigned int context, RAW_EXTENSION** res,
                           std::size_t* len, int init) {
  custom_ext_methods* exts = &s->cert->custext;
  // A server starts each ClientHello with no custom extension seen.
  if ((context & SSL_EXT_CLIENT_HELLO) != 0) custom_ext_init(exts);

  // custom_ext_init clears flags but keeps the list, so the count holds for the whole walk. With
  // two custom registrations, their slots are TLSEXT_IDX_NUM_BUILTINS and the one after it. The
  // zeroed memory makes a slot start as not present.
  const std::size_t num_exts = TLSEXT_IDX_NUM_BUILTINS + exts->meths_count;
  auto* raw = static_cast<RAW_EXTENSION*>(
      CRYPTO_zalloc(num_exts * sizeof(RAW_EXTENSION), source_path, __LINE__));
  if (raw == nullptr) {
    fatal(s, alert_internal_error, ERR_R_MALLOC_FAILURE);
    return 0;
  }

  // The walk consumes a copy, so the caller's packet still stands at the start of the block.
  PACKET extensions = *packet;
  std::size_t filled = 0;
  while (PACKET_remaining(&extensions) > 0) {
    unsigned int type = 0;
    PACKET body;
    if (!PACKET_get_net_2(&extensions, &type) ||
        !PACKET_get_length_prefixed_2(&extensions, &body)) {
      fatal(s, alert_decode_error, SSL_R_BAD_EXTENSION);
      CRYPTO_free(raw, source_path, __LINE__);
      return 0;
    }
    std::size_t slot = SIZE_MAX;
    const EXTENSION_DEFINITION* def = nullptr;
    if (!find_slot(s, type, context, &slot, &def)) {
      fatal(s, alert_illegal_parameter, SSL_R_BAD_EXTENSION);
      CRYPTO_free(raw, source_path, __LINE__);
      return 0;
    }
    // Types without a slot are dropped here, because the checks below index raw and extflags by
    // slot.
    if (slot == SIZE_MAX) continue;
    RAW_EXTENSION* thisex = &raw[slot];
    // The binders cover the ClientHello up to them: nothing may follow.
    if (thisex->present || (type == type_psk && (context & SSL_EXT_CLIENT_HELLO) != 0 &&
                            PACKET_remaining(&extensions) != 0)) {
      fatal(s, alert_illegal_parameter, SSL_R_BAD_EXTENSION);
      CRYPTO_free(raw, source_path, __LINE__);
      return 0;
    }
    // extflags is read for built-in slots only; custom extensions are held to their own flags in
    // custom_ext_parse. A ServerHello extension, for example, passes if tls_construct_extensions
    // marked its slot as sent or the type is one of the exceptions.
    if (def != nullptr && (context & soliciting_contexts) == 0 &&
        !may_be_unsolicited(type, context) &&
        (s->ext.extflags[slot] & SSL_EXT_FLAG_SENT_BUILTIN) == 0) {
      fatal(s, alert_unsupported_extension, SSL_R_UNSOLICITED_EXTENSION);
      CRYPTO_free(raw, source_path, __LINE__);
      return 0;
    }
    // This is a view into the received message, not a copy, so the message buffer must outlive the
    // array.
    thisex->data = body;
    thisex->present = 1;
    thisex->type = static_cast<std::uint16_t>(type);
    thisex->received_order = filled++;
    if (s->ext.debug_cb != nullptr) {
      s->ext.debug_cb(s, !s->server, static_cast<int>(type), PACKET_data(&body),
                      static_cast<int>(PACKET_remaining(&body)), s->ext.debug_arg);
    }
  }

  // The initialisers run once the whole block was accepted and before the caller gets the array,
  // thus before it can parse a collected body.
  if (init && !run_initialisers(s, context)) {
    CRYPTO_free(raw, source_path, __LINE__);
    return 0;
  }
  *res = raw;
  if (len != nullptr) *len = num_exts;
  return 1;
}

int tls_validate_all_contexts(SSL* s, unsigned int thisctx, RAW_EXTENSION* exts) {
  const EXTENSION_DEFINITION* defs = tls_extension_table();
  const custom_ext_methods* meths = &s->cert->custext;
  const std::size_t num_exts = TLSEXT_IDX_NUM_BUILTINS + meths->meths_count;
  const int role = custom_role(thisctx);
  for (std::size_t i = 0; i < num_exts; ++i) {
    if (!exts[i].present) continue;
    unsigned int extctx = 0;
    if (i < TLSEXT_IDX_NUM_BUILTINS) {
      extctx = defs[i].context;
    } else {
      // Custom slots are resolved again by type and role, the role following from thisctx as it
      // did at collection. A registration that is not found fails the whole check.
      const custom_ext_method* meth = custom_ext_find(meths, role, exts[i].type, nullptr);
      if (meth == nullptr) return 0;
      extctx = meth->context;
    }
    if (!validate_context(s, extctx, thisctx)) return 0;
  }
  return 1;
}

}  // extern "C"
