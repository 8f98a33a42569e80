// The bookkeeping at the end of a handshake (or of a lone post-handshake
// message): buffers, the session cache, statistics and the done event.
#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/statem_driver.h"
#include "ssl/t1_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_lib_finish";

constexpr int pha_ext_sent = 1;
constexpr int pha_requested = 4;

bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

// A real handshake ended: it goes into the cache and the statistics.
void wind_up(SSL* s) {
  s->renegotiate = 0;
  s->new_session = 0;
  s->statem.cleanuphand = 0;
  s->ext.ticket_expected = 0;
  ssl3_cleanup_key_block(s);
  if (s->server) {
    if (!SSL_IS_TLS13(s)) ssl_update_cache(s, SSL_SESS_CACHE_SERVER);
    ssl_session_stat_inc(s->ctx->stats.sess_accept_good);
    s->handshake_func = tolv_statem_accept;
  } else {
    if (SSL_IS_TLS13(s)) {
      // A TLS 1.3 session is used once.
      if ((s->session_ctx->session_cache_mode & SSL_SESS_CACHE_CLIENT) != 0) {
        remove_session_lock(s->session_ctx, s->session, 1);
      }
    } else {
      ssl_update_cache(s, SSL_SESS_CACHE_CLIENT);
    }
    if (s->hit) ssl_session_stat_inc(s->session_ctx->stats.sess_hit);
    s->handshake_func = tolv_statem_connect;
    ssl_session_stat_inc(s->session_ctx->stats.sess_connect_good);
  }
  if (SSL_IS_DTLS(s)) {
    // The next handshake numbers its messages from 0 again.
    s->d1->handshake_read_seq = 0;
    s->d1->handshake_write_seq = 0;
    s->d1->next_handshake_write_seq = 0;
    dtls1_clear_received_buffer(s);
  }
}

}  // namespace

extern "C" WORK_STATE tls_finish_handshake(SSL* s, WORK_STATE, int clearbufs, int stop) {
  const int cleanuphand = s->statem.cleanuphand;
  if (clearbufs) {
    // DTLS keeps the buffer for retransmissions.
    if (!SSL_IS_DTLS(s)) {
      BUF_MEM_free(s->init_buf);
      s->init_buf = nullptr;
    }
    if (!ssl_free_wbio_buffer(s)) {
      statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_FINISH_HANDSHAKE, ERR_R_INTERNAL_ERROR,
                         source_path, __LINE__);
      return WORK_ERROR;
    }
    s->init_num = 0;
  }
  if (SSL_IS_TLS13(s) && !s->server && s->post_handshake_auth == pha_requested) {
    s->post_handshake_auth = pha_ext_sent;
  }
  if (cleanuphand) wind_up(s);

  // The information callback may rely on in_init being clear.
  tolv_statem_set_in_init(s, 0);
  if (cleanuphand || !SSL_IS_TLS13(s) || first_handshake(s)) {
    statem_raise_info(s, statem_info_callback(s), SSL_CB_HANDSHAKE_DONE, 1);
  }
  if (!stop) {
    tolv_statem_set_in_init(s, 1);
    return WORK_FINISHED_CONTINUE;
  }
  return WORK_FINISHED_STOP;
}
