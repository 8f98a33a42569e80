// Parsing collected extensions: each slot once, in table order, by the
// handler of this side or else the custom extensions; then the finalisers
// of every extension the message could carry.
#include "ssl/cert_local.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/statem/extensions_local.h"

extern "C" {

int tls_parse_extension(SSL* s, std::size_t idx, int context, RAW_EXTENSION* exts, X509* x,
                        std::size_t chainidx) {
  RAW_EXTENSION* currext = &exts[idx];
  if (!currext->present || currext->parsed) return 1;
  currext->parsed = 1;

  const auto ctx_bits = static_cast<unsigned int>(context);
  if (idx < TLSEXT_IDX_NUM_BUILTINS) {
    const EXTENSION_DEFINITION& def = tls_extension_table()[idx];
    if (!extension_is_relevant(s, def.context, ctx_bits)) return 1;
    const ext_parse_f parser = s->server ? def.parse_ctos : def.parse_stoc;
    if (parser != nullptr) return parser(s, &currext->data, ctx_bits, x, chainidx);
  }
  return custom_ext_parse(s, ctx_bits, currext->type, PACKET_data(&currext->data),
                          PACKET_remaining(&currext->data), x, chainidx);
}

int tls_parse_all_extensions(SSL* s, int context, RAW_EXTENSION* exts, X509* x,
                             std::size_t chainidx, int fin) {
  const std::size_t num_exts = TLSEXT_IDX_NUM_BUILTINS + s->cert->custext.meths_count;
  for (std::size_t i = 0; i < num_exts; ++i) {
    if (!tls_parse_extension(s, i, context, exts, x, chainidx)) return 0;
  }
  if (!fin) return 1;

  // Every finaliser runs, received or not: an absence can be an error.
  const EXTENSION_DEFINITION* defs = tls_extension_table();
  const auto ctx_bits = static_cast<unsigned int>(context);
  for (std::size_t i = 0; i < TLSEXT_IDX_NUM_BUILTINS; ++i) {
    const EXTENSION_DEFINITION& def = defs[i];
    if (def.final == nullptr || (def.context & ctx_bits) == 0) continue;
    if (!def.final(s, ctx_bits, exts[i].present)) return 0;
  }
  return 1;
}

}  // extern "C"
