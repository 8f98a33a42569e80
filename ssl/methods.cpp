// The 25 protocol method records, the six encryption-method records, and
// the refusing operations that fill the slots a record does not support.
// A record's role is told by comparing its handshake slots with
// ssl_undefined_function, so that function is one shared address.
#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/record/rec_write.h"
#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

// Builds constant dispatch tables that tie a protocol version and role to the functions that carry
// it out. A method record holds the version number, flags, option mask, handshake entry points and
// the read, write and control functions, and it points at an encryption record with the key,
// Finished and message-framing functions. Macros fill both kinds, so records of one family differ
// only in the arguments shown at each definition. The accessors return the address of one record
// and change nothing, so they need no setup and no call order. A handshake role that a record
// lacks is filled with a stub that raises an error and returns 0.
constexpr const char* source_path = "ssl/methods";

// These bytes feed the Finished computation of TLS 1.0 to 1.2, and both peers must use the same
// ones, so changing a character breaks the handshake.
constexpr char client_label[] = "client finished";
constexpr char server_label[] = "server finished";
// Leaves out the terminating zero: the array is 16 bytes and the label 15. QZ_ENC_RECORD uses this
// one length for both labels, which holds only while they are equally long.
constexpr std::size_t label_len = sizeof(client_label) - 1;

// The records are written out as aggregates so that they are constant
// data from the start.
#define QZ_ENC_RECORD(enc, setup, master, change, finish, alert, exporter, flags, header, close, \
                      write)                                                                       \
  {enc,          tls1_mac,  setup,         master,    change, finish,   client_label, label_len, \
   server_label, label_len, alert,         exporter,  flags,  header,   close,        write}
// Shared by TLS 1.0, 1.1 and 1.2, whose records differ only in flags. The initializers are
// positional, so exchanging two entries of the same type would still compile and call the wrong
// function.
#define QZ_TLS_ENC(flags)                                                                     \
  QZ_ENC_RECORD(tls1_enc, tls1_setup_key_block, tls1_generate_master_secret,                 \
                tls1_change_cipher_state, tls1_final_finish_mac, tls1_alert_code,             \
                tls1_export_keying_material, flags, ssl3_open_handshake_message,              \
                tls_close_construct_packet, ssl3_write_handshake_message)
// Differs from QZ_TLS_ENC only in the last three functions, which set the handshake header, build
// the closing of a packet and write the handshake message. The cryptographic entries are the same.
#define QZ_DTLS_ENC(flags)                                                                    \
  QZ_ENC_RECORD(tls1_enc, tls1_setup_key_block, tls1_generate_master_secret,                 \
                tls1_change_cipher_state, tls1_final_finish_mac, tls1_alert_code,             \
                tls1_export_keying_material, flags, dtls1_set_handshake_header,               \
                dtls1_close_construct_packet, dtls1_handshake_write)

// Shared by the TLS 1.2 and DTLS 1.2 records, so a flag added here reaches both.
constexpr std::uint32_t tls12_flags = SSL_ENC_FLAG_EXPLICIT_IV | SSL_ENC_FLAG_SIGALGS |
                                      SSL_ENC_FLAG_SHA256_PRF | SSL_ENC_FLAG_TLS1_2_CIPHERS;

// No flags: TLS 1.0 takes a CBC record's IV from the previous record instead of sending one, which
// is what separates it from the 1.1 record below.
const SSL3_ENC_METHOD TLSv1_enc_data = QZ_TLS_ENC(0);
const SSL3_ENC_METHOD TLSv1_1_enc_data = QZ_TLS_ENC(SSL_ENC_FLAG_EXPLICIT_IV);
const SSL3_ENC_METHOD TLSv1_2_enc_data = QZ_TLS_ENC(tls12_flags);
// Spelled out in full because the key, Finished, alert and exporter functions are all specific to
// TLS 1.3; the message-framing functions are still those of TLS. The explicit-IV flag is absent,
// since TLS 1.3 derives its nonces from the record sequence number.
const SSL3_ENC_METHOD TLSv1_3_enc_data =
    QZ_ENC_RECORD(tls13_enc, tls13_setup_key_block, tls13_generate_master_secret,
                  tls13_change_cipher_state, tls13_final_finish_mac, tls13_alert_code,
                  tls13_export_keying_material, SSL_ENC_FLAG_SIGALGS | SSL_ENC_FLAG_SHA256_PRF,
                  ssl3_open_handshake_message, tls_close_construct_packet,
                  ssl3_write_handshake_message);
// DTLS 1.0 is based on TLS 1.1, so it carries the explicit-IV flag as that record does. Records
// may be lost or reordered, so an IV cannot depend on the previous one.
const SSL3_ENC_METHOD DTLSv1_enc_data = QZ_DTLS_ENC(SSL_ENC_FLAG_DTLS | SSL_ENC_FLAG_EXPLICIT_IV);
const SSL3_ENC_METHOD DTLSv1_2_enc_data = QZ_DTLS_ENC(SSL_ENC_FLAG_DTLS | tls12_flags);

// Fills two neighbouring slots, accept first and connect second. It passes through the record
// macros as the single argument roles and becomes two initializers only on expansion; handing it
// on to a further macro would split it into two arguments.
#define QZ_BOTH tolv_statem_accept, tolv_statem_connect
#define QZ_SERVER tolv_statem_accept, ssl_undefined_function
#define QZ_CLIENT ssl_undefined_function, tolv_statem_connect

// The argument enc must name an encryption record object, because its address is taken here. As
// with the encryption records, entries are matched to fields by position alone.
#define QZ_TLS_METHOD(version, flags, mask, roles, enc)                                        \
  {version,          flags,           mask,          tls1_new,       tls1_clear,             \
   tls1_free,        roles,           ssl3_read_app, ssl3_peek_app,  ssl3_write_app,         \
   ssl3_shutdown_tls, ssl3_renegotiate_request, ssl3_run_pending_renegotiation,               \
   ssl3_read_bytes,  ssl3_write_bytes, ssl3_dispatch_alert, ssl3_ctrl, ssl3_ctx_ctrl,         \
   ssl3_get_cipher_by_char,                                                                   \
   ssl3_put_cipher_by_char, ssl3_pending, ssl3_num_ciphers, ssl3_get_cipher,                  \
   tls1_default_timeout, &enc, ssl_undefined_void_function, ssl3_callback_ctrl,               \
   ssl3_ctx_callback_ctrl}
// Replaces the functions that depend on datagram behaviour: setup and teardown, shutdown, record
// reading and writing, alert dispatch, control and the default timeout. Application reads and
// writes, renegotiation and cipher lookup stay shared with TLS, so a change to those affects both
// families.
#define QZ_DTLS_METHOD(version, flags, mask, roles, enc)                                       \
  {version,         flags,           mask,          dtls1_new,      dtls1_clear,             \
   dtls1_free,      roles,           ssl3_read_app, ssl3_peek_app,  ssl3_write_app,          \
   dtls1_shutdown,  ssl3_renegotiate_request, ssl3_run_pending_renegotiation,                \
   dtls1_read_bytes,                                                                          \
   dtls1_write_app_data_bytes, dtls1_dispatch_alert, dtls1_ctrl, ssl3_ctx_ctrl,               \
   ssl3_get_cipher_by_char, ssl3_put_cipher_by_char, ssl3_pending, ssl3_num_ciphers,          \
   ssl3_get_cipher, dtls1_default_timeout, &enc, ssl_undefined_void_function,                 \
   ssl3_callback_ctrl, ssl3_ctx_callback_ctrl}

// Each mask is a single bit, and the bits do not follow version order: 1.0 is bit 26, 1.2 is bit
// 27, 1.1 is bit 28 and 1.3 is bit 29. They cannot be compared to rank versions.
constexpr std::uint32_t no_tls1 = 0x4000000;
constexpr std::uint32_t no_tls1_1 = 0x10000000;
constexpr std::uint32_t no_tls1_2 = 0x8000000;
constexpr std::uint32_t no_tls1_3 = 0x20000000;
// Set on the records for versions before 1.2, as Suite B requires TLS 1.2.
constexpr std::uint32_t no_suiteb = SSL_METHOD_NO_SUITEB;

// Stands for a range of versions, so no single option bit applies and the mask is 0. It still
// needs an encryption record and points at the TLS 1.2 one.
const SSL_METHOD tls_any = QZ_TLS_METHOD(TLS_ANY_VERSION, 0, 0, QZ_BOTH, TLSv1_2_enc_data);
const SSL_METHOD tls13 = QZ_TLS_METHOD(0x304, 0, no_tls1_3, QZ_BOTH, TLSv1_3_enc_data);
const SSL_METHOD tls12 = QZ_TLS_METHOD(0x303, 0, no_tls1_2, QZ_BOTH, TLSv1_2_enc_data);
const SSL_METHOD tls11 = QZ_TLS_METHOD(0x302, no_suiteb, no_tls1_1, QZ_BOTH, TLSv1_1_enc_data);
const SSL_METHOD tls10 = QZ_TLS_METHOD(0x301, no_suiteb, no_tls1, QZ_BOTH, TLSv1_enc_data);
const SSL_METHOD tls_any_server =
    QZ_TLS_METHOD(TLS_ANY_VERSION, 0, 0, QZ_SERVER, TLSv1_2_enc_data);
const SSL_METHOD tls13_server = QZ_TLS_METHOD(0x304, 0, no_tls1_3, QZ_SERVER, TLSv1_3_enc_data);
const SSL_METHOD tls12_server = QZ_TLS_METHOD(0x303, 0, no_tls1_2, QZ_SERVER, TLSv1_2_enc_data);
const SSL_METHOD tls11_server =
    QZ_TLS_METHOD(0x302, no_suiteb, no_tls1_1, QZ_SERVER, TLSv1_1_enc_data);
const SSL_METHOD tls10_server = QZ_TLS_METHOD(0x301, no_suiteb, no_tls1, QZ_SERVER, TLSv1_enc_data);
const SSL_METHOD tls_any_client =
    QZ_TLS_METHOD(TLS_ANY_VERSION, 0, 0, QZ_CLIENT, TLSv1_2_enc_data);
const SSL_METHOD tls13_client = QZ_TLS_METHOD(0x304, 0, no_tls1_3, QZ_CLIENT, TLSv1_3_enc_data);
const SSL_METHOD tls12_client = QZ_TLS_METHOD(0x303, 0, no_tls1_2, QZ_CLIENT, TLSv1_2_enc_data);
const SSL_METHOD tls11_client =
    QZ_TLS_METHOD(0x302, no_suiteb, no_tls1_1, QZ_CLIENT, TLSv1_1_enc_data);
const SSL_METHOD tls10_client = QZ_TLS_METHOD(0x301, no_suiteb, no_tls1, QZ_CLIENT, TLSv1_enc_data);

// DTLS version numbers run downwards: 0xfeff is 1.0 and 0xfefd is 1.2, so the newer version has
// the smaller number. The option bits are shared with TLS, so 0x4000000 appears both here and in
// the 0x301 records.
const SSL_METHOD dtls10 = QZ_DTLS_METHOD(0xfeff, no_suiteb, no_tls1, QZ_BOTH, DTLSv1_enc_data);
const SSL_METHOD dtls12 = QZ_DTLS_METHOD(0xfefd, 0, no_tls1_2, QZ_BOTH, DTLSv1_2_enc_data);
const SSL_METHOD dtls_any = QZ_DTLS_METHOD(DTLS_ANY_VERSION, 0, 0, QZ_BOTH, DTLSv1_2_enc_data);
const SSL_METHOD dtls10_server =
    QZ_DTLS_METHOD(0xfeff, no_suiteb, no_tls1, QZ_SERVER, DTLSv1_enc_data);
const SSL_METHOD dtls12_server = QZ_DTLS_METHOD(0xfefd, 0, no_tls1_2, QZ_SERVER, DTLSv1_2_enc_data);
const SSL_METHOD dtls_any_server =
    QZ_DTLS_METHOD(DTLS_ANY_VERSION, 0, 0, QZ_SERVER, DTLSv1_2_enc_data);
const SSL_METHOD dtls10_client =
    QZ_DTLS_METHOD(0xfeff, no_suiteb, no_tls1, QZ_CLIENT, DTLSv1_enc_data);
// Version 0x100 falls outside the descending DTLS numbering, so ordering checks need a special
// case for it. Apart from the version it matches dtls10_client.
const SSL_METHOD dtls_bad_ver_client =
    QZ_DTLS_METHOD(0x100, no_suiteb, no_tls1, QZ_CLIENT, DTLSv1_enc_data);
const SSL_METHOD dtls12_client = QZ_DTLS_METHOD(0xfefd, 0, no_tls1_2, QZ_CLIENT, DTLSv1_2_enc_data);
const SSL_METHOD dtls_any_client =
    QZ_DTLS_METHOD(DTLS_ANY_VERSION, 0, 0, QZ_CLIENT, DTLSv1_2_enc_data);

}  // namespace

// The record has static storage, so the pointer stays valid for the whole program, is the same on
// each call and must not be freed.
extern "C" const SSL_METHOD* TLS_method(void) { return &tls_any; }
const SSL_METHOD* tlsv1_3_method(void) { return &tls13; }
const SSL_METHOD* tlsv1_2_method(void) { return &tls12; }
const SSL_METHOD* tlsv1_1_method(void) { return &tls11; }
// Hands out the 0x301 record, as do the server and client forms of this name with their own roles.
extern "C" const SSL_METHOD* SSLv3_method(void) { return &tls10; }
extern "C" const SSL_METHOD* TLS_server_method(void) { return &tls_any_server; }
const SSL_METHOD* tlsv1_3_server_method(void) { return &tls13_server; }
const SSL_METHOD* tlsv1_2_server_method(void) { return &tls12_server; }
const SSL_METHOD* tlsv1_1_server_method(void) { return &tls11_server; }
extern "C" const SSL_METHOD* SSLv3_server_method(void) { return &tls10_server; }
extern "C" const SSL_METHOD* TLS_client_method(void) { return &tls_any_client; }
const SSL_METHOD* tlsv1_3_client_method(void) { return &tls13_client; }
const SSL_METHOD* tlsv1_2_client_method(void) { return &tls12_client; }
const SSL_METHOD* tlsv1_1_client_method(void) { return &tls11_client; }
extern "C" const SSL_METHOD* SSLv3_client_method(void) { return &tls10_client; }
const SSL_METHOD* dtlsv1_method(void) { return &dtls10; }
const SSL_METHOD* dtlsv1_2_method(void) { return &dtls12; }
extern "C" const SSL_METHOD* DTLS_method(void) { return &dtls_any; }
const SSL_METHOD* dtlsv1_server_method(void) { return &dtls10_server; }
const SSL_METHOD* dtlsv1_2_server_method(void) { return &dtls12_server; }
extern "C" const SSL_METHOD* DTLS_server_method(void) { return &dtls_any_server; }
const SSL_METHOD* dtlsv1_client_method(void) { return &dtls10_client; }
const SSL_METHOD* dtls_bad_ver_client_method(void) { return &dtls_bad_ver_client; }
const SSL_METHOD* dtlsv1_2_client_method(void) { return &dtls12_client; }
extern "C" const SSL_METHOD* DTLS_client_method(void) { return &dtls_any_client; }

// Sits in the connect slot of server-only records and the accept slot of client-only ones, so
// starting the wrong role queues an error and returns 0. The connection is not touched.
int ssl_undefined_function(SSL*) {
  err_raise(ERR_LIB_SSL, SSL_F_SSL_UNDEFINED_FUNCTION, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED,
            source_path);
  return 0;
}

// Has a separate signature because the slot after the encryption record pointer takes no
// connection.
int ssl_undefined_void_function(void) {
  err_raise(ERR_LIB_SSL, SSL_F_SSL_UNDEFINED_VOID_FUNCTION, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED,
            source_path);
  return 0;
}

// Refuses through its return value alone; unlike its neighbours it leaves the error queue
// unchanged.
int ssl_undefined_const_function(const SSL*) { return 0; }

// Ignores its argument and queues an error under its own function code, which tells it apart from
// the other stubs.
int ssl_bad_method(int) {
  err_raise(ERR_LIB_SSL, SSL_F_SSL_BAD_METHOD, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
  return 0;
}
