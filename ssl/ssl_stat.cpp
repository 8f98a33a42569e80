// Texts of a connection's handshake state for tracing.
#include "ssl/ssl_local.h"

namespace {

// Turns a connection's handshake state into a long and a short text for tracing. Both public
// functions go through text_of, which uses the state number as an index into one table, so the
// rows must stay in the order of the state numbers, and a new state needs its row at the same
// position. Some texts occur twice, as "TRFIN" does in rows 11 and 32, so a text cannot be mapped
// back to a single state.
struct state_text {
  const char* long_text;
  const char* short_text;
};

// By handshake state number.
constexpr state_text state_texts[] = {
    {"before SSL initialization", "PINIT "},
    {"SSL negotiation finished successfully", "SSLOK "},
    {"DTLS1 read hello verify request", "DRCHV"},
    {"SSLv3/TLS read server hello", "TRSH"},
    {"SSLv3/TLS read server certificate", "TRSC"},
    {"SSLv3/TLS read certificate status", "TRCS"},
    {"SSLv3/TLS read server key exchange", "TRSKE"},
    {"SSLv3/TLS read server certificate request", "TRCR"},
    {"SSLv3/TLS read server done", "TRSD"},
    {"SSLv3/TLS read server session ticket", "TRST"},
    {"SSLv3/TLS read change cipher spec", "TRCCS"},
    {"SSLv3/TLS read finished", "TRFIN"},
    {"SSLv3/TLS write client hello", "TWCH"},
    {"SSLv3/TLS write client certificate", "TWCC"},
    {"SSLv3/TLS write client key exchange", "TWCKE"},
    {"SSLv3/TLS write certificate verify", "TWCV"},
    {"SSLv3/TLS write change cipher spec", "TWCCS"},
    {"SSLv3/TLS write next proto", "TWNP"},
    {"SSLv3/TLS write finished", "TWFIN"},
    {"SSLv3/TLS write hello request", "TWHR"},
    {"SSLv3/TLS read client hello", "TRCH"},
    {"DTLS1 write hello verify request", "DWCHV"},
    {"SSLv3/TLS write server hello", "TWSH"},
    {"SSLv3/TLS write certificate", "TWSC"},
    {"SSLv3/TLS write key exchange", "TWSKE"},
    {"SSLv3/TLS write certificate request", "TWCR"},
    {"SSLv3/TLS write server done", "TWSD"},
    {"SSLv3/TLS read client certificate", "TRCC"},
    {"SSLv3/TLS read client key exchange", "TRCKE"},
    {"SSLv3/TLS read certificate verify", "TRCV"},
    {"SSLv3/TLS read next proto", "TRNP"},
    {"SSLv3/TLS read change cipher spec", "TRCCS"},
    {"SSLv3/TLS read finished", "TRFIN"},
    {"SSLv3/TLS write session ticket", "TWST"},
    {"SSLv3/TLS write certificate status", "TWCS"},
    {"SSLv3/TLS write change cipher spec", "TWCCS"},
    {"SSLv3/TLS write finished", "TWFIN"},
    {"TLSv1.3 write encrypted extensions", "TWEE"},
    {"TLSv1.3 read encrypted extensions", "TREE"},
    {"TLSv1.3 read server certificate verify", "TRSCV"},
    {"TLSv1.3 write server certificate verify", "TRSCV"},
    {"SSLv3/TLS read hello request", "TRHR"},
    {"TLSv1.3 write server key update", "TWSKU"},
    {"TLSv1.3 write client key update", "TWCKU"},
    {"TLSv1.3 read client key update", "TRCKU"},
    {"TLSv1.3 read server key update", "TRSKU"},
    {"TLSv1.3 early data", "TED"},
    {"TLSv1.3 pending early data end", "TPEDE"},
    {"TLSv1.3 write end of early data", "TWEOED"},
    {"TLSv1.3 read end of early data", "TWEOED"},
};

// Kept outside the table because an error is a value of statem.state and has no handshake state
// number.
constexpr state_text error_text = {"error", "SSLERR"};
constexpr state_text unknown_text = {"unknown state", "UNKWN "};

const state_text& text_of(const SSL* s) {
  // Tested first, since the failed flow is recorded apart from hand_state, and the number there
  // would otherwise be reported as normal progress.
  if (s->statem.state == FLOW_ERROR) return error_text;
  const int state = s->statem.hand_state;
  // The limit follows the table's size. With its 50 rows, state 49 gives the last row, and 50 or a
  // negative number gives the unknown text instead of a read outside the table.
  if (state < 0 || state >= static_cast<int>(sizeof(state_texts) / sizeof(state_texts[0]))) {
    return unknown_text;
  }
  return state_texts[state];
}

}  // namespace

// The result points to a constant string that the caller must not free. The connection must not be
// null, as text_of reads it unchecked.
const char* SSL_state_string_long(const SSL* s) { return text_of(s).long_text; }
const char* SSL_state_string(const SSL* s) { return text_of(s).short_text; }
