// Small services of the certificate and key-exchange messages: the data a
// key-exchange signature covers, the search of a group in a list, the alert
// for a chain verification error, and whether compression may be used.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_groups_local.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_lib_cert_shared";

constexpr int alert_internal_error = 80;

// Chain verification errors and the alerts that report them, searched in
// this order; anything else is certificate_unknown (46).
struct verify_alert {
  std::int16_t error;
  std::int16_t alert;
};
constexpr verify_alert verify_alerts[] = {
    {50, 40}, {67, 42}, {79, 42}, {68, 42}, {22, 48}, {10, 45}, {9, 42},  {28, 42},
    {23, 44}, {7, 51},  {27, 42}, {12, 45}, {11, 42}, {8, 51},  {65, 42}, {18, 48},
    {66, 42}, {63, 42}, {14, 42}, {13, 42}, {15, 42}, {16, 42}, {62, 42}, {24, 48},
    {69, 80}, {26, 43}, {64, 42}, {17, 80}, {25, 48}, {19, 48}, {70, 80}, {6, 42},
    {4, 42},  {5, 42},  {3, 48},  {33, 48}, {2, 48},  {20, 48}, {21, 48}, {1, 80},
};
constexpr int alert_certificate_unknown = 46;

}  // namespace

extern "C" {

std::size_t construct_key_exchange_tbs(SSL* s, unsigned char** ptbs, const void* param,
                                       std::size_t paramlen) {
  const std::size_t tbslen = 2 * SSL3_RANDOM_SIZE + paramlen;
  auto* tbs = static_cast<unsigned char*>(CRYPTO_malloc(tbslen, source_path, __LINE__));
  if (tbs == nullptr) {
    ssl_fatal(s, alert_internal_error, SSL_F_CONSTRUCT_KEY_EXCHANGE_TBS, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  std::memcpy(tbs, s->s3->client_random, SSL3_RANDOM_SIZE);
  std::memcpy(tbs + SSL3_RANDOM_SIZE, s->s3->server_random, SSL3_RANDOM_SIZE);
  if (paramlen > 0) std::memcpy(tbs + 2 * SSL3_RANDOM_SIZE, param, paramlen);
  *ptbs = tbs;
  return tbslen;
}

int check_in_list(SSL* s, std::uint16_t group_id, const std::uint16_t* groups,
                  std::size_t num_groups, int checkallow) {
  if (groups == nullptr || num_groups == 0) return 0;
  for (std::size_t i = 0; i < num_groups; ++i) {
    if (groups[i] != group_id) continue;
    if (!checkallow || tls_curve_allowed(s, group_id, SSL_SECOP_CURVE_CHECK)) return 1;
  }
  return 0;
}

int ssl_verify_error_to_alert(long verify_error) {
  for (const verify_alert& row : verify_alerts) {
    if (row.error == verify_error) return row.alert;
  }
  return alert_certificate_unknown;
}

int ssl_allow_compression(SSL* s) {
  if ((s->options & SSL_OP_NO_COMPRESSION) != 0) return 0;
  return ssl_security(s, SSL_SECOP_COMPRESSION, 0, 0, nullptr);
}

}  // extern "C"
