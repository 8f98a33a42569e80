// Building records in the write buffers: header, explicit IV room, data,
// the TLS 1.3 inner type and padding, the MAC, then protection in place;
// and the empty record that protects the IV of TLS 1.0 CBC data.
#include <cstdint>

#include "frame/callback.h"
#include "ssl/record/rec_write.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/wpacket.h"

namespace {

constexpr const char* source_path = "ssl/record/rec_write_record";

constexpr std::size_t header_length = 5;
// An empty record is a header and at most one MAC and padding block.
constexpr std::size_t max_empty_record = header_length + 80;
// Payload alignment behind the header.
constexpr std::uintptr_t payload_align = 8;
// Growth a compressor may need.
constexpr std::size_t compression_room = 1024;
// Growth in the cipher: CBC padding or the AEAD tag.
constexpr std::size_t cipher_room = 16;
constexpr std::size_t aead_explicit_iv_length = 8;
constexpr unsigned long cipher_flag_pipeline = 0x800000;
constexpr std::uint32_t flag_write_etm = 0x400;

constexpr int rt_alert = 21;
constexpr int rt_application_data = 23;
constexpr int msg_record_header = 256;
constexpr int msg_inner_content_type = 257;

constexpr int hs_write_client_hello = 12;
constexpr int enc_write_plain_alerts = 2;

bool treated_as_tls13(const SSL* s) {
  return SSL_IS_TLS13(s) ||
         (s->early_data_state >= SSL_EARLY_DATA_CONNECT_RETRY &&
          s->early_data_state <= SSL_EARLY_DATA_WRITING) ||
         s->hello_retry_request == 1;
}

// Whether the record's real type travels inside it, under type 23.
bool hides_type(const SSL* s, int type) {
  return treated_as_tls13(s) && s->enc_write_ctx != nullptr &&
         (s->statem.enc_write_state != enc_write_plain_alerts || type != rt_alert);
}

void fail(SSL* s, int reason = ERR_R_INTERNAL_ERROR) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DO_SSL3_WRITE, reason, source_path);
}

std::size_t align_offset(const unsigned char* buf, std::size_t header) {
  return static_cast<std::size_t>(
      (payload_align - (reinterpret_cast<std::uintptr_t>(buf) + header) % payload_align) %
      payload_align);
}

int record_version(const SSL* s) {
  // Servers that know only older versions accept a first ClientHello
  // under 0x0301.
  if (s->statem.hand_state == hs_write_client_hello && !s->renegotiate &&
      s->hello_retry_request == 0 && (s->version >> 8) == 3 && s->version > 0x0301) {
    return 0x0301;
  }
  return s->version == 0x0304 ? 0x0303 : s->version;
}

std::size_t explicit_iv_length(const SSL* s) {
  if (s->enc_write_ctx == nullptr || !(s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_EXPLICIT_IV) ||
      treated_as_tls13(s)) {
    return 0;
  }
  const unsigned long mode = EVP_CIPHER_CTX_mode(s->enc_write_ctx);
  if (mode == EVP_CIPH_CBC_MODE) {
    const int ivlen = EVP_CIPHER_CTX_iv_length(s->enc_write_ctx);
    return ivlen <= 1 ? 0 : static_cast<std::size_t>(ivlen);
  }
  if (mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE) return aead_explicit_iv_length;
  return 0;
}

// The writers over the write buffers; those not finished are cleaned up.
struct record_writers {
  WPACKET pkt[SSL_MAX_PIPELINES];
  std::size_t started = 0;
  ~record_writers() {
    for (std::size_t j = 0; j < started; ++j) WPACKET_cleanup(&pkt[j]);
  }
};

bool start_writer(WPACKET* pkt, SSL3_BUFFER* wb, std::size_t skip) {
  return WPACKET_init_static_len(pkt, wb->buf, wb->len, 0) &&
         (skip == 0 || WPACKET_allocate_bytes(pkt, skip, nullptr));
}

// TLS 1.3: the inner type, then the padding the callback or the block size
// asks for, never beyond the maximum fragment.
bool add_inner_type_and_padding(SSL* s, WPACKET* pkt, SSL3_RECORD* wr, int type) {
  if (!WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(type))) return false;
  ++wr->length;
  const std::size_t rlen = wr->length;
  const std::size_t max_send_fragment = ssl_get_max_send_fragment(s);
  if (rlen >= max_send_fragment) return true;
  std::size_t padding = 0;
  if (s->record_padding_cb != nullptr) {
    padding = frame::invoke_callback(s->record_padding_cb, s, type, rlen, s->record_padding_arg);
  } else if (s->block_padding > 0) {
    const std::size_t mask = s->block_padding - 1;
    const std::size_t remainder =
        (s->block_padding & mask) == 0 ? rlen & mask : rlen % s->block_padding;
    padding = remainder == 0 ? 0 : s->block_padding - remainder;
  }
  if (padding == 0) return true;
  if (padding > max_send_fragment - rlen) padding = max_send_fragment - rlen;
  if (!WPACKET_memset(pkt, 0, padding)) return false;
  wr->length += padding;
  return true;
}

bool append_mac(SSL* s, WPACKET* pkt, SSL3_RECORD* wr, std::size_t mac_size) {
  unsigned char* mac = nullptr;
  return WPACKET_allocate_bytes(pkt, mac_size, &mac) && s->method->ssl3_enc->mac(s, wr, mac, 1);
}

// Header, IV room and the caller's bytes (compressed when a compressor is
// set), up to the point where the cipher takes over.
bool build_plaintext(SSL* s, WPACKET* pkt, SSL3_RECORD* wr, int type, const unsigned char* in,
                     std::size_t inlen, std::size_t eivlen, std::size_t mac_size) {
  const bool hidden = hides_type(s, type);
  const int rectype = hidden ? rt_application_data : type;
  const int version = record_version(s);
  wr->type = rectype;  // the protection's MAC and additional data cover the header's type
  wr->rec_version = version;
  const std::size_t maxcomplen = inlen + (s->compress != nullptr ? compression_room : 0);
  unsigned char* compressdata = nullptr;
  if (!WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(rectype)) ||
      !WPACKET_put_bytes_u16(pkt, static_cast<std::uint32_t>(version)) ||
      !WPACKET_start_sub_packet_u16(pkt) ||
      (eivlen > 0 && !WPACKET_allocate_bytes(pkt, eivlen, nullptr)) ||
      (maxcomplen > 0 && !WPACKET_reserve_bytes(pkt, maxcomplen, &compressdata))) {
    fail(s);
    return false;
  }
  wr->data = compressdata;
  wr->length = inlen;
  wr->input = const_cast<unsigned char*>(in);
  if (s->compress != nullptr) {
    if (!ssl3_do_compress(s, wr) ||
        (wr->length > 0 && !WPACKET_allocate_bytes(pkt, wr->length, nullptr))) {
      fail(s, SSL_R_COMPRESSION_FAILURE);
      return false;
    }
  } else {
    if (!WPACKET_memcpy(pkt, wr->input, wr->length)) {
      fail(s);
      return false;
    }
    wr->input = wr->data;
  }
  if ((hidden && !add_inner_type_and_padding(s, pkt, wr, type)) ||
      (!(s->s3->flags & flag_write_etm) && mac_size != 0 && !append_mac(s, pkt, wr, mac_size))) {
    fail(s);
    return false;
  }
  // The record so far (IV, data, inner type, padding, MAC) is what the
  // cipher protects in place.
  std::size_t len = 0;
  if (!WPACKET_reserve_bytes(pkt, cipher_room, nullptr) || !WPACKET_get_length(pkt, &len)) {
    fail(s);
    return false;
  }
  wr->data = wr->input = WPACKET_get_curr(pkt) - len;
  wr->length = len;
  return true;
}

// Takes in what the cipher added, the MAC of encrypt-then-MAC, closes the
// record and reports its header.
bool finish_record(SSL* s, WPACKET* pkt, SSL3_RECORD* wr, int type, std::size_t mac_size) {
  std::size_t origlen = 0;
  if (!WPACKET_get_length(pkt, &origlen) || origlen > wr->length ||
      (wr->length > origlen && !WPACKET_allocate_bytes(pkt, wr->length - origlen, nullptr))) {
    fail(s);
    return false;
  }
  if ((s->s3->flags & flag_write_etm) && mac_size != 0) {
    if (!append_mac(s, pkt, wr, mac_size)) {
      fail(s);
      return false;
    }
    wr->length += mac_size;
  }
  std::size_t len = 0;
  if (!WPACKET_get_length(pkt, &len) || !WPACKET_close(pkt)) {
    fail(s);
    return false;
  }
  if (s->msg_callback != nullptr) {
    const unsigned char* header = WPACKET_get_curr(pkt) - len - header_length;
    frame::invoke_callback(s->msg_callback, 1, 0, msg_record_header,
                           static_cast<const void*>(header), header_length, s, s->msg_callback_arg);
    if (treated_as_tls13(s) && s->enc_write_ctx != nullptr) {
      const unsigned char ctype = static_cast<unsigned char>(type);
      frame::invoke_callback(s->msg_callback, 1, static_cast<int>(s->version),
                             msg_inner_content_type, static_cast<const void*>(&ctype),
                             std::size_t{1}, s, s->msg_callback_arg);
    }
  }
  if (!WPACKET_finish(pkt)) {
    fail(s);
    return false;
  }
  wr->length += header_length;
  return true;
}

bool protect(SSL* s, SSL3_RECORD* wr, std::size_t numpipes) {
  int (*enc)(SSL*, SSL3_RECORD*, std::size_t, int) =
      s->statem.enc_write_state == enc_write_plain_alerts ? tls13_enc : s->method->ssl3_enc->enc;
  if (enc(s, wr, numpipes, 1) < 1) {
    if (s->statem.state != FLOW_ERROR) fail(s);
    return false;
  }
  return true;
}

}  // namespace

int do_ssl3_write(SSL* s, int type, const unsigned char* buf, std::size_t* pipelens,
                  std::size_t numpipes, int create_empty_fragment, std::size_t* written) {
  std::size_t totlen = 0;
  for (std::size_t j = 0; j < numpipes; ++j) totlen += pipelens[j];
  // What was built before goes out first.
  if (RECORD_LAYER_write_pending(&s->rlayer)) {
    return ssl3_write_pending(s, type, buf, totlen, written);
  }
  if (s->s3->alert_dispatch) {
    const int ret = s->method->ssl_dispatch_alert(s);
    if (ret <= 0) return ret;
  }
  if (s->rlayer.numwpipes < numpipes) {
    if (!ssl3_setup_write_buffer(s, numpipes, 0)) return -1;
  }
  if (totlen == 0 && !create_empty_fragment) return 0;

  const bool clear = s->enc_write_ctx == nullptr;
  std::size_t mac_size = 0;
  if (s->session != nullptr && !clear && s->write_hash != nullptr &&
      EVP_MD_CTX_md(s->write_hash) != nullptr) {
    const int size = EVP_MD_CTX_size(s->write_hash);
    if (size < 0) {
      fail(s);
      return -1;
    }
    mac_size = static_cast<std::size_t>(size);
  }

  std::size_t prefix_len = 0;
  if (!clear && !create_empty_fragment && !s->s3->empty_fragment_done) {
    // Versions with implicit CBC IVs: an empty record first, so that the
    // IV of the data record is not known to the sender of the data.
    if (s->s3->need_empty_fragments && type == rt_application_data) {
      std::size_t emptylen = 0;
      if (do_ssl3_write(s, type, buf, &emptylen, 1, 1, &prefix_len) <= 0) return -1;
      if (prefix_len > max_empty_record) {
        fail(s);
        return -1;
      }
    }
    s->s3->empty_fragment_done = 1;
  }

  // The empty record and the record behind it share wbuf[0].
  if ((create_empty_fragment || prefix_len > 0) && numpipes > 1) {
    fail(s);
    return -1;
  }
  record_writers writers;
  SSL3_BUFFER* wbuf = s->rlayer.wbuf;
  if (create_empty_fragment) {
    wbuf[0].offset = align_offset(wbuf[0].buf, 2 * header_length);
    if (!start_writer(&writers.pkt[0], &wbuf[0], wbuf[0].offset)) {
      fail(s);
      return -1;
    }
    writers.started = 1;
  } else if (prefix_len > 0) {
    // The data record follows the empty one in the same buffer.
    if (!start_writer(&writers.pkt[0], &wbuf[0], wbuf[0].offset + prefix_len)) {
      fail(s);
      return -1;
    }
    writers.started = 1;
  } else {
    for (std::size_t j = 0; j < numpipes; ++j) {
      wbuf[j].offset = align_offset(wbuf[j].buf, header_length);
      if (!start_writer(&writers.pkt[j], &wbuf[j], wbuf[j].offset)) {
        fail(s);
        return -1;
      }
      writers.started = j + 1;
    }
  }

  const std::size_t eivlen = explicit_iv_length(s);
  SSL3_RECORD wr[SSL_MAX_PIPELINES] = {};
  const unsigned char* in = buf;
  for (std::size_t j = 0; j < numpipes; ++j) {
    if (!build_plaintext(s, &writers.pkt[j], &wr[j], type, in, pipelens[j], eivlen, mac_size)) {
      return -1;
    }
    in += pipelens[j];
  }
  if (!protect(s, wr, numpipes)) return -1;
  for (std::size_t j = 0; j < numpipes; ++j) {
    if (!finish_record(s, &writers.pkt[j], &wr[j], type, mac_size)) return -1;
  }
  writers.started = 0;

  if (create_empty_fragment) {
    // It stays in the buffer for the data record to follow.
    *written = wr[0].length;
    return 1;
  }
  for (std::size_t j = 0; j < numpipes; ++j) wbuf[j].left = prefix_len + wr[j].length;
  s->rlayer.wpend_tot = totlen;
  s->rlayer.wpend_buf = buf;
  s->rlayer.wpend_type = type;
  s->rlayer.wpend_ret = totlen;
  return ssl3_write_pending(s, type, buf, totlen, written);
}
