// The DTLS retransmission timer: start, stop, time left, expiry with
// back-off, and giving up after too many expiries of one flight.
#include <sys/time.h>

#include "frame/callback.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"

namespace {

constexpr const char* source_path = "ssl/d1_timer";

constexpr std::uint32_t us_per_s = 1000000;
constexpr std::uint32_t initial_interval_us = us_per_s;
constexpr std::uint32_t longest_interval_us = 60 * us_per_s;
// Less than this left counts as expired, so that the socket's own receive
// timeout, which may end a little early, does not cause a needless round.
constexpr std::uint32_t expiry_slack_us = 15000;
// Expiries of one flight before the MTU falls back, and before giving up.
constexpr std::uint32_t expiries_before_fallback_mtu = 2;
constexpr std::uint32_t expiries_before_giving_up = 12;

// The datagram BIO's time source, so that its read deadline and this timer
// agree.
dtls1_timeval time_of_day() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return {static_cast<std::uint32_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_usec)};
}

bool timer_running(const DTLS1_STATE* d1) {
  return d1->next_timeout.tv_sec != 0 || d1->next_timeout.tv_usec != 0;
}

void tell_read_bio(SSL* s) {
  BIO_ctrl(s->rbio, BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT, 0, &s->d1->next_timeout);
}

}  // namespace

extern "C" void DTLS_set_timer_cb(SSL* s, DTLS_timer_cb cb) {
  if (s->d1 != nullptr) s->d1->timer_cb = cb;  // a stream connection has no timer
}

void dtls1_start_timer(SSL* s) {
  DTLS1_STATE* d1 = s->d1;
  if (!timer_running(d1)) {
    d1->timeout_duration_us =
        d1->timer_cb != nullptr ? frame::invoke_callback(d1->timer_cb, s, 0u) : initial_interval_us;
  }
  dtls1_timeval deadline = time_of_day();
  deadline.tv_sec += d1->timeout_duration_us / us_per_s;
  deadline.tv_usec += d1->timeout_duration_us % us_per_s;
  if (deadline.tv_usec >= us_per_s) {
    deadline.tv_sec++;
    deadline.tv_usec -= us_per_s;
  }
  d1->next_timeout = deadline;
  tell_read_bio(s);
}

void dtls1_stop_timer(SSL* s) {
  DTLS1_STATE* d1 = s->d1;
  d1->read_timeouts = 0;
  d1->num_alerts = 0;
  d1->next_timeout = {0, 0};
  d1->timeout_duration_us = initial_interval_us;
  tell_read_bio(s);
  dtls1_clear_sent_buffer(s);
}

dtls1_timeval* dtls1_get_timeout(SSL* s, dtls1_timeval* timeleft) {
  const DTLS1_STATE* d1 = s->d1;
  if (!timer_running(d1)) return nullptr;
  const dtls1_timeval now = time_of_day();
  const dtls1_timeval& deadline = d1->next_timeout;
  if (deadline.tv_sec < now.tv_sec ||
      (deadline.tv_sec == now.tv_sec && deadline.tv_usec <= now.tv_usec)) {
    *timeleft = {0, 0};
    return timeleft;
  }
  std::uint32_t sec = deadline.tv_sec - now.tv_sec;
  std::uint32_t usec = deadline.tv_usec;
  if (usec < now.tv_usec) {
    usec += us_per_s;
    sec--;
  }
  usec -= now.tv_usec;
  if (sec == 0 && usec < expiry_slack_us) usec = 0;
  *timeleft = {sec, usec};
  return timeleft;
}

int dtls1_is_timer_expired(SSL* s) {
  dtls1_timeval left;
  if (dtls1_get_timeout(s, &left) == nullptr) return 0;
  return left.tv_sec == 0 && left.tv_usec == 0 ? 1 : 0;
}

int dtls1_check_timeout_num(SSL* s) {
  DTLS1_STATE* d1 = s->d1;
  d1->num_alerts++;
  if (d1->num_alerts > expiries_before_fallback_mtu && (s->options & SSL_OP_NO_QUERY_MTU) == 0) {
    long fallback = BIO_ctrl(dtls1_datagram_wbio(s), BIO_CTRL_DGRAM_GET_FALLBACK_MTU, 0, nullptr);
    if (fallback > 0 && static_cast<unsigned long>(fallback) < d1->mtu) {
      d1->mtu = static_cast<std::uint32_t>(fallback);
    }
  }
  if (d1->num_alerts > expiries_before_giving_up) {
    ssl_fatal(s, SSL_AD_NO_ALERT, SSL_F_DTLS1_CHECK_TIMEOUT_NUM, SSL_R_READ_TIMEOUT_EXPIRED,
              source_path);
    return -1;
  }
  return 0;
}

int dtls1_handle_timeout(SSL* s) {
  if (!dtls1_is_timer_expired(s)) return 0;
  DTLS1_STATE* d1 = s->d1;
  if (d1->timer_cb != nullptr) {
    d1->timeout_duration_us = frame::invoke_callback(d1->timer_cb, s, d1->timeout_duration_us);
  } else {
    d1->timeout_duration_us = d1->timeout_duration_us >= longest_interval_us / 2
                                  ? longest_interval_us
                                  : d1->timeout_duration_us * 2;
  }
  if (dtls1_check_timeout_num(s) < 0) return -1;
  d1->read_timeouts++;
  if (d1->read_timeouts > 2) d1->read_timeouts = 1;
  dtls1_start_timer(s);
  return dtls1_retransmit_buffered_messages(s);
}
