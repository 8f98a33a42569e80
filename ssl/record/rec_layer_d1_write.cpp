// The DTLS record writer: one record per datagram, built at the start of
// the write buffer and written whole or not at all; and the alert sender.
#include "frame/callback.h"
#include "ssl/record/rec_write.h"
#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Turns one plaintext into one record inside write buffer 0, encrypting it in place, and hands it
// to ssl3_write_pending. Application data first completes a pending handshake, then passes through
// dtls1_write_bytes to do_dtls1_write, which alerts enter directly. The layout is header, optional
// explicit IV, payload, optional MAC and whatever the cipher adds. The connection's write sequence
// and epoch go into the header, and the sequence advances with each record built.
constexpr const char* source_path = "ssl/record/rec_layer_d1_write";

constexpr std::uint32_t flag_write_etm = 0x400;
constexpr std::size_t aead_explicit_iv_length = 8;
// What the cipher adds: CBC padding of at most a block, or an AEAD tag.
constexpr std::size_t cipher_growth = 16;
constexpr int dtls1_version = 0xFEFF;
constexpr int dtls1_bad_version = 0x0100;
constexpr int info_write_alert = 0x4008;
constexpr int bio_ctrl_flush = 11;

void write_fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DO_DTLS1_WRITE, reason, source_path, line);
}

int record_version(const SSL* s) {
  // Before a version is chosen (a HelloVerifyRequest of the any-version
  // method) records go out as DTLS 1.0.
  if (s->method->version == DTLS_ANY_VERSION && s->max_proto_version != dtls1_bad_version) {
    return dtls1_version;
  }
  return s->version;
}

// Room kept in front of the payload for the part of the IV that travels with the record; zero
// before encryption starts and in modes that send none.
std::size_t explicit_iv_length(const SSL* s) {
  if (s->enc_write_ctx == nullptr) return 0;
  const unsigned long mode = EVP_CIPHER_CTX_mode(s->enc_write_ctx);
  if (mode == EVP_CIPH_CBC_MODE) {
    const int ivlen = EVP_CIPHER_CTX_iv_length(s->enc_write_ctx);
    // A CBC cipher with a 16-byte IV gives 16, while a reported length of 0 or 1 counts as no IV.
    return ivlen <= 1 ? 0 : static_cast<std::size_t>(ivlen);
  }
  if (mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE) return aead_explicit_iv_length;
  return 0;
}

// The final 1 selects the writing direction; the receiving side passes 0.
bool add_mac(SSL* s, SSL3_RECORD* wr, unsigned char* at) {
  return frame::invoke_callback(s->method->ssl3_enc->mac, s, wr, at, 1) > 0;
}

// Big-endian, so 0xFEFF is stored as FE FF; bits above the low 16 are dropped.
void put_u16(unsigned char* p, std::size_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

}  // namespace

extern "C" {

int do_dtls1_write(SSL* s, int type, const unsigned char* buf, std::size_t len,
                   int create_empty_fragment, std::size_t* written) {
  SSL3_BUFFER* wb = &s->rlayer.wbuf[0];
  // Each record is built at the start of the same buffer, so unsent bytes of an earlier one would
  // be overwritten.
  if (wb->left != 0) {
    write_fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // A waiting alert goes out ahead of this record, and if it cannot be sent, nothing else is
  // built.
  if (s->s3->alert_dispatch) {
    const int ret = s->method->ssl_dispatch_alert(s);
    if (ret <= 0) return ret;
  }
  if (len == 0 && !create_empty_fragment) return 0;
  if (len > ssl_get_max_send_fragment(s)) {
    write_fatal(s, SSL_R_EXCEEDS_MAX_FRAGMENT_SIZE);
    return 0;
  }
  if ((wb->buf == nullptr || s->rlayer.numwpipes == 0) && !ssl3_setup_write_buffer(s, 1, 0)) {
    return -1;
  }

  // This speaks of the MAC alone: a record without a separate digest may still be encrypted below.
  const bool clear = s->session == nullptr || s->enc_write_ctx == nullptr ||
                     s->write_hash == nullptr || EVP_MD_CTX_md(s->write_hash) == nullptr;
  std::size_t mac_size = 0;
  if (!clear) {
    const int size = EVP_MD_CTX_size(s->write_hash);
    if (size < 0) {
      write_fatal(s, SSL_R_EXCEEDS_MAX_FRAGMENT_SIZE);
      return -1;
    }
    mac_size = static_cast<std::size_t>(size);
  }
  const std::size_t eivlen = explicit_iv_length(s);
  // The largest record this write can become must fit the buffer.
  std::size_t room = DTLS1_RT_HEADER_LENGTH + eivlen + len + mac_size;
  if (s->enc_write_ctx != nullptr) {
    const int block = EVP_CIPHER_CTX_block_size(s->enc_write_ctx);
    room +=
        block > static_cast<int>(cipher_growth) ? static_cast<std::size_t>(block) : cipher_growth;
  }
  if (s->compress != nullptr) room += SSL3_RT_MAX_COMPRESSED_OVERHEAD;
  // With a 13-byte header, 16-byte IV, 100 bytes of data, 20-byte MAC and 16 bytes of cipher
  // growth, room is 165. The check comes before the first byte is written because the later steps
  // append without looking at wb->len again.
  if (room > wb->len) {
    write_fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }

  unsigned char* header = wb->buf;
  unsigned char* body = header + DTLS1_RT_HEADER_LENGTH;
  header[0] = static_cast<unsigned char>(type);
  put_u16(header + 1, static_cast<std::size_t>(record_version(s)));

  SSL3_RECORD wr = {};
  wr.type = type;
  // Leaves the gap for the IV, so that the payload need not be moved before encryption.
  wr.data = body + eivlen;
  wr.length = len;
  wr.input = const_cast<unsigned char*>(buf);
  if (s->compress != nullptr) {
    if (!ssl3_do_compress(s, &wr)) {
      write_fatal(s, SSL_R_COMPRESSION_FAILURE);
      return -1;
    }
  } else {
    if (len > 0) __builtin_memcpy(wr.data, wr.input, len);
    // From here on the work is done on the copy, and the caller's bytes, whose const was cast away
    // above, stay unchanged.
    wr.input = wr.data;
  }

  const bool etm = (s->s3->flags & flag_write_etm) != 0;
  // MAC-then-encrypt: computed while wr still points at the payload, so the IV gap is not covered,
  // and appended so that it is encrypted too.
  if (!etm && mac_size != 0) {
    if (!add_mac(s, &wr, wr.data + wr.length)) {
      write_fatal(s, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    wr.length += mac_size;
  }
  // Steps back over the IV gap so that IV and payload are encrypted as one run: 120 bytes of
  // payload and MAC behind a 16-byte IV become 136.
  wr.data = wr.input = body;
  wr.length += eivlen;

  const int enc = frame::invoke_callback(s->method->ssl3_enc->enc, s, &wr, std::size_t{1}, 1);
  if (enc < 1) {
    // The callback may have reported a fatal error already; only a silent failure is reported
    // here.
    if (!tolv_statem_in_error(s)) write_fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // Encrypt-then-MAC: runs after the cipher, over its output, and the MAC itself stays
  // unencrypted.
  if (etm && mac_size != 0) {
    if (!add_mac(s, &wr, body + wr.length)) {
      write_fatal(s, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    wr.length += mac_size;
  }

  // The final length is known only now. Bytes 3 and 4 take the epoch, 5 to 10 the low six bytes of
  // the eight-byte sequence, 11 and 12 the length without the header.
  put_u16(header + 3, s->rlayer.d->w_epoch);
  for (int i = 0; i < 6; ++i) header[5 + i] = s->rlayer.write_sequence[2 + i];
  put_u16(header + 11, wr.length);
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 1, 0, SSL3_RT_HEADER, static_cast<const void*>(header),
                           DTLS1_RT_HEADER_LENGTH, s, s->msg_callback_arg);
  }
  wr.length += DTLS1_RT_HEADER_LENGTH;
  // Advances before anything is sent, so a failed send does not lead to a second record with the
  // same number.
  ssl3_record_sequence_update(s->rlayer.write_sequence);

  if (create_empty_fragment) {
    *written = wr.length;
    // The record stays in the buffer unsent, and written holds its full size, header included.
    return 1;
  }
  wb->offset = 0;
  wb->left = wr.length;
  // These fields keep the caller's buffer, type and plaintext length, whereas left counts the
  // bytes of the finished record.
  s->rlayer.wpend_tot = len;
  s->rlayer.wpend_ret = len;
  s->rlayer.wpend_buf = buf;
  s->rlayer.wpend_type = type;
  return ssl3_write_pending(s, type, buf, len, written);
}

int dtls1_write_bytes(SSL* s, int type, const void* buf, std::size_t len, std::size_t* written) {
  if (len > SSL3_RT_MAX_PLAIN_LENGTH) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_WRITE_BYTES, ERR_R_INTERNAL_ERROR, source_path);
    return -1;
  }
  s->rwstate = SSL_NOTHING;
  return do_dtls1_write(s, type, static_cast<const unsigned char*>(buf), len, 0, written);
}

int dtls1_write_app_data_bytes(SSL* s, int type, const void* buf, std::size_t len,
                               std::size_t* written) {
  // The second test keeps writes made by the handshake code itself from starting the handshake
  // again.
  if (SSL_in_init_flag(s) && !tolv_statem_get_in_handshake(s)) {
    const int i = s->handshake_func != nullptr ? frame::invoke_callback(s->handshake_func, s) : 0;
    if (i < 0) return i;
    if (i == 0) {
      err_raise(ERR_LIB_SSL, SSL_F_DTLS1_WRITE_APP_DATA_BYTES, SSL_R_SSL_HANDSHAKE_FAILURE,
                source_path);
      return -1;
    }
  }
  if (len > SSL3_RT_MAX_PLAIN_LENGTH) {
    // Raised as an ordinary error and not through ssl_fatal, unlike the same limit in
    // dtls1_write_bytes. Data is not split over datagrams, so the caller has to pass smaller
    // pieces.
    err_raise(ERR_LIB_SSL, SSL_F_DTLS1_WRITE_APP_DATA_BYTES, SSL_R_DTLS_MESSAGE_TOO_BIG,
              source_path);
    return -1;
  }
  return dtls1_write_bytes(s, type, buf, len, written);
}

int dtls1_dispatch_alert(SSL* s) {
  // Cleared first because do_dtls1_write dispatches a waiting alert itself; with the flag still
  // set the two would call each other without end.
  s->s3->alert_dispatch = 0;
  std::size_t written = 0;
  const int ret =
      do_dtls1_write(s, SSL3_RT_ALERT, s->s3->send_alert, sizeof(s->s3->send_alert), 0, &written);
  if (ret <= 0) {
    // The alert is still owed, so the next write tries it again.
    s->s3->alert_dispatch = 1;
    return ret;
  }
  // Pushes the alert out at once in case the BIO chain buffers.
  BIO_ctrl(s->wbio, bio_ctrl_flush, 0, nullptr);
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 1, s->version, SSL3_RT_ALERT, s->s3->send_alert,
                           sizeof(s->s3->send_alert), s, s->msg_callback_arg);
  }
  // The connection's own callback wins over the context's. Level and description are packed into
  // one value: level 2 with description 40 gives 0x0228.
  SSL_info_cb cb = s->info_callback != nullptr ? s->info_callback : s->ctx->info_callback;
  if (cb != nullptr) {
    frame::invoke_callback(cb, static_cast<const SSL*>(s), info_write_alert,
                           (s->s3->send_alert[0] << 8) | s->s3->send_alert[1]);
  }
  return ret;
}

}  // extern "C"
