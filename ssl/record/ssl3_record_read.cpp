// Decoding records from the read buffer: the header (TLS or SSL 2.0
// ClientHello format), its version and length rules, the body, and the
// gathering of further application-data records for a pipelining cipher.
#include <cstring>

#include "frame/callback.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_read_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Reads records from the connection's buffer and hands them to ssl3_open_read_records. For each
// one it reads a header, lets one of two parsers fill in type, version and length, checks the
// length against the limits, and then reads the body. Progress is kept in the record layer's
// rstate and packet_length, so a call that could not finish a body can be repeated and goes on
// from there. More than one record is gathered only when they are application data, the cipher can
// pipeline, and the next one is fully buffered.
constexpr const char* source_path = "ssl/record/ssl3_record_read";

constexpr int ssl3_version_major = 3;
constexpr int tls1_version = 0x0301;
constexpr int tls1_2_version = 0x0303;
constexpr int ssl2_client_hello = 1;
constexpr int hrr_pending = 1;
constexpr int enc_read_allow_plain_alerts = 1;
constexpr std::size_t ssl2_min_length = 9;
constexpr unsigned long cipher_flag_pipeline = 0x800000;

void record_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_SSL3_GET_RECORD, reason, source_path, line);
}

// Compares without a bound on p. The longest words passed are five bytes, the size of the TLS
// header; a longer one would read beyond it.
bool starts_with(const unsigned char* p, const char* word) {
  return std::memcmp(p, word, std::strlen(word)) == 0;
}

// A complete further application-data record is already buffered.
bool app_data_waiting(const SSL* s) {
  const SSL3_BUFFER* rb = &s->rlayer.rbuf;
  if (rb->buf == nullptr || rb->left < SSL3_RT_HEADER_LENGTH) return false;
  const unsigned char* p = rb->buf + rb->offset;
  if (p[0] != SSL3_RT_APPLICATION_DATA) return false;
  std::size_t len = static_cast<std::size_t>(p[3] << 8 | p[4]);
  // The body must be there as well as the header. ssl3_get_record counts gathered records in a
  // local variable, so stopping to wait in a later pass would lose those already taken.
  return rb->left >= SSL3_RT_HEADER_LENGTH + len;
}

bool pipelining_possible(const SSL* s) {
  // Without explicit IVs a CBC record takes its IV from the last ciphertext block of the record
  // before, which ties the records together.
  if (!(s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_EXPLICIT_IV)) return false;
  if (s->enc_read_ctx == nullptr) return false;
  return (EVP_CIPHER_flags(EVP_CIPHER_CTX_cipher(s->enc_read_ctx)) & cipher_flag_pipeline) != 0;
}

// What a first record that is not TLS at all tells about the peer.
int not_tls_reason(const unsigned char* p) {
  if (starts_with(p, "GET ") || starts_with(p, "POST ") || starts_with(p, "HEAD ") ||
      starts_with(p, "PUT ")) {
    return SSL_R_HTTP_REQUEST;
  }
  if (starts_with(p, "CONNE")) return SSL_R_HTTPS_PROXY_REQUEST;
  return SSL_R_WRONG_VERSION_NUMBER;
}

// The 5-byte TLS header of rr; false after the fatal path ran.
bool parse_tls_header(SSL* s, SSL3_RECORD* rr) {
  RECORD_LAYER* rl = &s->rlayer;
  const unsigned char* p = rl->packet;
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 0, 0, SSL3_RT_HEADER, static_cast<const void*>(p),
                           SSL3_RT_HEADER_LENGTH, s, s->msg_callback_arg);
  }
  if (rl->packet_length < SSL3_RT_HEADER_LENGTH) {
    record_fatal(s, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  rr->type = p[0];
  int version = p[1] << 8 | p[2];
  rr->rec_version = version;
  rr->length = static_cast<std::size_t>(p[3] << 8 | p[4]);
  const bool tls13 = SSL_IS_TLS13(s);

  // TLS 1.3 is left out because its record header carries a fixed legacy version, not the
  // negotiated one; that value is checked further down.
  if (!s->first_packet && !tls13 && s->hello_retry_request != hrr_pending &&
      version != s->version) {
    if ((s->version & 0xFF00) == (version & 0xFF00) && s->enc_write_ctx == nullptr &&
        s->write_hash == nullptr) {
      if (rr->type == SSL3_RT_ALERT) {
        // An alert in another version: answering it would only confuse.
        record_fatal(s, -1, SSL_R_WRONG_VERSION_NUMBER);
        return false;
      }
      // Our protocol_version alert goes out in the peer's version.
      s->version = version;
    }
    record_fatal(s, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER);
    return false;
  }
  if ((version >> 8) != ssl3_version_major) {
    // A peer that is not speaking TLS could not read an alert, so -1 is passed in its place, and
    // the first bytes serve only to choose the reported reason.
    if (rl->is_first_record) {
      record_fatal(s, -1, not_tls_reason(p));
    } else {
      record_fatal(s, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER);
    }
    return false;
  }
  if (tls13 && s->enc_read_ctx != nullptr) {
    // Encrypted TLS 1.3 records show application data as their outer type and carry the real type
    // inside. The exceptions are the compatibility ChangeCipherSpec of the first handshake and
    // alerts while plain ones are still allowed.
    const bool allowed =
        rr->type == SSL3_RT_APPLICATION_DATA ||
        (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && ssl3_record_is_first_handshake(s)) ||
        (rr->type == SSL3_RT_ALERT && s->statem.enc_read_state == enc_read_allow_plain_alerts);
    if (!allowed) {
      record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE);
      return false;
    }
    if (version != tls1_2_version) {
      record_fatal(s, SSL_AD_DECODE_ERROR, SSL_R_WRONG_VERSION_NUMBER);
      return false;
    }
  }
  // The body has to fit in the read buffer behind its header.
  if (rr->length > rl->rbuf.len - SSL3_RT_HEADER_LENGTH) {
    record_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_PACKET_LENGTH_TOO_LONG);
    return false;
  }
  return true;
}

// The 2-byte header of an SSL 2.0-format ClientHello; false after the
// fatal path ran.
bool parse_sslv2_header(SSL* s, SSL3_RECORD* rr) {
  const unsigned char* p = s->rlayer.packet;
  rr->rec_version = SSL2_VERSION_MARK;
  rr->type = SSL3_RT_HANDSHAKE;
  // The top bit marks the format and the other 15 give the length: bytes 0x80 0x2e mean 46.
  rr->length = static_cast<std::size_t>((p[0] & 0x7f) << 8 | p[1]);
  if (rr->length > s->rlayer.rbuf.len - SSL2_RT_HEADER_LENGTH) {
    record_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_PACKET_LENGTH_TOO_LONG);
    return false;
  }
  if (rr->length < ssl2_min_length) {
    record_fatal(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
    return false;
  }
  return true;
}

std::size_t ciphertext_limit(const SSL* s) {
  // TLS 1.3 has its own limit. In earlier versions the allowance for compression overhead is
  // granted only when decompression is set up.
  if (SSL_IS_TLS13(s)) return SSL3_RT_MAX_TLS13_ENCRYPTED_LENGTH;
  return s->expand != nullptr ? SSL3_RT_MAX_ENCRYPTED_LENGTH
                              : SSL3_RT_MAX_ENCRYPTED_LENGTH - SSL3_RT_MAX_COMPRESSED_OVERHEAD;
}

}  // namespace

bool ssl3_record_is_first_handshake(const SSL* s) {
  // Stays true until both lengths are set; one alone is not enough. Both the header check and
  // ssl3_open_read_records use it to decide whether a TLS 1.3 ChangeCipherSpec is tolerated.
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

extern "C" int ssl3_get_record(SSL* s) {
  RECORD_LAYER* rl = &s->rlayer;
  std::size_t max_recs = s->max_pipelines == 0 ? 1 : s->max_pipelines;
  std::size_t num_recs = 0;
  std::size_t n = 0;

  do {
    SSL3_RECORD* rr = &rl->rrec[num_recs];
    // A retry after a would-block resumes with the header in hand.
    if (rl->rstate != SSL_ST_READ_BODY || rl->packet_length < SSL3_RT_HEADER_LENGTH) {
      int ret = ssl3_read_n(s, SSL3_RT_HEADER_LENGTH, rl->rbuf.len, 0, num_recs == 0, &n);
      // rstate has not moved yet, so the next call starts again with the header.
      if (ret <= 0) return ret;
      rl->rstate = SSL_ST_READ_BODY;
      // Three bytes are the least needed to tell the formats apart, since p[2] is read below.
      if (rl->packet_length < SSL2_RT_HEADER_LENGTH + 1) {
        record_fatal(s, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR);
        return -1;
      }
      const unsigned char* p = rl->packet;
      // TLS content types lie far below 0x80, so a set top bit cannot begin a TLS record.
      const bool sslv2 =
          s->server && rl->is_first_record && (p[0] & 0x80) && p[2] == ssl2_client_hello;
      if (!(sslv2 ? parse_sslv2_header(s, rr) : parse_tls_header(s, rr))) return -1;
      if (rr->length > ciphertext_limit(s)) {
        record_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG);
        return -1;
      }
    }

    // Taken from the record, because a resumed call skips the header parsing and its local flag.
    const bool sslv2 = rr->rec_version == SSL2_VERSION_MARK;
    // The 5-byte header read brought 3 body bytes of an SSL 2.0 record.
    std::size_t more =
        sslv2 ? rr->length - (SSL3_RT_HEADER_LENGTH - SSL2_RT_HEADER_LENGTH) : rr->length;
    // The SSL 2.0 minimum of 9 keeps the subtraction from wrapping: 6 bytes are then left to read.
    // An empty TLS record needs no second read.
    if (more > 0) {
      int ret = ssl3_read_n(s, more, more, 1, 0, &n);
      if (ret <= 0) return ret;
    }

    rl->rstate = SSL_ST_READ_HEADER;
    rr->input = rl->packet + (sslv2 ? SSL2_RT_HEADER_LENGTH : SSL3_RT_HEADER_LENGTH);
    rr->data = rr->input;
    // Keeps the length from before the padding and MAC are removed, which the constant-time MAC
    // code relies on.
    rr->orig_len = rr->length;
    rr->read = 0;
    ++num_recs;
    rl->packet_length = 0;
    // From here on, neither the SSL 2.0 format nor the guess at an HTTP request applies.
    rl->is_first_record = 0;
  } while (num_recs < max_recs && rl->rrec[num_recs - 1].type == SSL3_RT_APPLICATION_DATA &&
           pipelining_possible(s) && app_data_waiting(s));

  return ssl3_open_read_records(s, num_recs);
}
