// What each protocol version puts on the wire for an alert description.
#include <algorithm>
#include <array>

#include "ssl/record/record_prot.h"

namespace {

// Descriptions TLS 1.0-1.2 and DTLS send unchanged, sorted.
constexpr std::array<unsigned char, 31> tls1_alerts = {
    0,  10, 20, 21, 22, 30, 40, 42,  43,  44,  45,  46,  47,  48,  49, 50,
    51, 60, 70, 71, 80, 86, 90, 100, 110, 111, 112, 113, 114, 115, 120};

constexpr int alert_handshake_failure = 40;
constexpr int alert_missing_extension = 109;
constexpr int alert_certificate_required = 116;

}  // namespace

int tls1_alert_code(int code) {
  if (code >= 0 && code <= 255 &&
      std::binary_search(tls1_alerts.begin(), tls1_alerts.end(), static_cast<unsigned char>(code))) {
    return code;
  }
  // Before TLS 1.3 a missing client certificate is a handshake failure.
  if (code == alert_certificate_required) return alert_handshake_failure;
  return -1;
}

int tls13_alert_code(int code) {
  if (code == alert_missing_extension || code == alert_certificate_required) return code;
  return tls1_alert_code(code);
}
