// Cutting a write into records: fragment sizes, pipelines, the pending
// write of an earlier call, and partial writes.
#include "ssl/record/rec_write.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/record/rec_write_bytes";

constexpr int rt_application_data = 23;
constexpr unsigned long cipher_flag_pipeline = 0x800000;

void fail(SSL* s, int reason = ERR_R_INTERNAL_ERROR) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL3_WRITE_BYTES, reason, source_path);
}

void release_buffers_when_asked(SSL* s) {
  if ((s->mode & SSL_MODE_RELEASE_BUFFERS) && !SSL_IS_DTLS(s)) {
    ssl3_release_write_buffer(s);
  }
}

// Records of one write go out in parallel only through a cipher that
// protects several at once, and only with explicit IVs.
std::size_t usable_pipelines(const SSL* s) {
  if (s->max_pipelines == 0 || s->enc_write_ctx == nullptr ||
      !(EVP_CIPHER_flags(EVP_CIPHER_CTX_cipher(s->enc_write_ctx)) & cipher_flag_pipeline) ||
      !(s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_EXPLICIT_IV)) {
    return 1;
  }
  return s->max_pipelines;
}

// Runs the handshake first when one is due and the caller is not the
// handshake itself: 1 to go on, else the result to return.
int finish_handshake_first(SSL* s) {
  if (!s->statem.in_init || s->statem.in_handshake ||
      s->early_data_state == SSL_EARLY_DATA_UNAUTH_WRITING) {
    return 1;
  }
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_WRITE_BYTES, SSL_R_UNINITIALIZED, source_path);
    return -1;
  }
  const int ret = s->handshake_func(s);
  if (ret < 0) return ret;
  return ret == 0 ? -1 : 1;
}

}  // namespace

int ssl3_write_bytes(SSL* s, int type, const void* buf_, std::size_t len, std::size_t* written) {
  const auto* buf = static_cast<const unsigned char*>(buf_);
  RECORD_LAYER* rl = &s->rlayer;
  SSL3_BUFFER* wb = &rl->wbuf[0];
  s->rwstate = SSL_NOTHING;
  std::size_t tot = rl->wnum;
  // A retry must not shrink the write whose records are built.
  if (len < tot || (wb->left != 0 && len < tot + rl->wpend_tot)) {
    fail(s, SSL_R_BAD_LENGTH);
    return -1;
  }
  if (s->early_data_state == SSL_EARLY_DATA_WRITING) {
    if (!early_data_count_ok(s, len, 0, 1)) return -1;
  }
  rl->wnum = 0;
  if (wb->left == 0 && s->key_update != SSL_KEY_UPDATE_NONE) {
    tolv_statem_set_in_init(s, 1);
  }
  const int handshake = finish_handshake_first(s);
  if (handshake != 1) return handshake;

  if (wb->left != 0) {
    std::size_t sent = 0;
    const int ret = ssl3_write_pending(s, type, &buf[tot], rl->wpend_tot, &sent);
    if (ret <= 0) {
      rl->wnum = tot;
      return ret;
    }
    tot += sent;
  }
  if (tot == len) {
    release_buffers_when_asked(s);
    *written = tot;
    return 1;
  }

  std::size_t n = len - tot;
  const std::size_t max_send_fragment = ssl_get_max_send_fragment(s);
  const std::size_t split_send_fragment = ssl_get_split_send_fragment(s);
  if (s->max_pipelines > SSL_MAX_PIPELINES || max_send_fragment == 0 || split_send_fragment == 0 ||
      split_send_fragment > max_send_fragment) {
    fail(s);
    return -1;
  }
  const std::size_t maxpipes = usable_pipelines(s);
  for (;;) {
    std::size_t numpipes = n == 0 ? 1 : (n - 1) / split_send_fragment + 1;
    if (numpipes > maxpipes) numpipes = maxpipes;
    std::size_t pipelens[SSL_MAX_PIPELINES];
    if (n / numpipes >= max_send_fragment) {
      for (std::size_t j = 0; j < numpipes; ++j) pipelens[j] = max_send_fragment;
    } else {
      const std::size_t each = n / numpipes;
      const std::size_t remain = n % numpipes;
      for (std::size_t j = 0; j < numpipes; ++j) pipelens[j] = each + (j < remain ? 1 : 0);
    }
    std::size_t sent = 0;
    const int ret = do_ssl3_write(s, type, &buf[tot], pipelens, numpipes, 0, &sent);
    if (ret <= 0) {
      rl->wnum = tot;
      return ret;
    }
    if (sent == n || (type == rt_application_data && (s->mode & SSL_MODE_ENABLE_PARTIAL_WRITE))) {
      // The next write gets its own empty record.
      s->s3->empty_fragment_done = 0;
      if (sent == n) release_buffers_when_asked(s);
      *written = tot + sent;
      return 1;
    }
    n -= sent;
    tot += sent;
  }
}
