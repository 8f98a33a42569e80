// DTLS-SRTP (RFC 5764, RFC 7714): the protection profiles a context or
// connection offers or accepts, from a colon-separated list of names.
#include <string_view>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"

namespace {

constexpr const char* source_path = "ssl/d1_srtp";

constexpr SRTP_PROTECTION_PROFILE srtp_known_profiles[] = {
    {"SRTP_AES128_CM_SHA1_80", SRTP_AES128_CM_SHA1_80},
    {"SRTP_AES128_CM_SHA1_32", SRTP_AES128_CM_SHA1_32},
    {"SRTP_AEAD_AES_128_GCM", SRTP_AEAD_AES_128_GCM},
    {"SRTP_AEAD_AES_256_GCM", SRTP_AEAD_AES_256_GCM},
    {nullptr, 0},
};

void srtp_error(int reason) {
  err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_MAKE_PROFILES, reason, source_path);
}

// The row of the exact (case-sensitive) name, or null.
const SRTP_PROTECTION_PROFILE* find_profile(std::string_view name) {
  for (const SRTP_PROTECTION_PROFILE* p = srtp_known_profiles; p->name != nullptr; ++p) {
    if (name == p->name) return p;
  }
  return nullptr;
}

// The rows named in the list, or null with an error raised.
STACK_OF(SRTP_PROTECTION_PROFILE) * make_profiles(const char* list) {
  STACK_OF(SRTP_PROTECTION_PROFILE)* profiles = sk_SRTP_PROTECTION_PROFILE_new_null();
  if (profiles == nullptr) {
    srtp_error(SSL_R_SRTP_COULD_NOT_ALLOCATE_PROFILES);
    return nullptr;
  }
  std::string_view rest = list != nullptr ? list : "";
  while (true) {
    std::size_t colon = rest.find(':');
    const SRTP_PROTECTION_PROFILE* p = find_profile(rest.substr(0, colon));
    // The rows are constant; the stack only hands them out for reading.
    auto* row = const_cast<SRTP_PROTECTION_PROFILE*>(p);
    int reason = 0;
    if (p == nullptr) {
      reason = SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE;
    } else if (sk_SRTP_PROTECTION_PROFILE_find(profiles, row) >= 0) {
      reason = SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST;
    } else if (!sk_SRTP_PROTECTION_PROFILE_push(profiles, row)) {
      reason = SSL_R_SRTP_COULD_NOT_ALLOCATE_PROFILES;
    }
    if (reason != 0) {
      srtp_error(reason);
      sk_SRTP_PROTECTION_PROFILE_free(profiles);
      return nullptr;
    }
    if (colon == std::string_view::npos) return profiles;
    rest.remove_prefix(colon + 1);
  }
}

// 0 with the new list in place of the old one; 1 with the old one kept.
int ssl_ctx_make_profiles(const char* list, TOLVANE_STACK** out) {
  STACK_OF(SRTP_PROTECTION_PROFILE)* profiles = make_profiles(list);
  if (profiles == nullptr) return 1;
  TOLVANE_sk_free(*out);
  *out = reinterpret_cast<TOLVANE_STACK*>(profiles);
  return 0;
}

}  // namespace

extern "C" int SSL_CTX_set_tlsext_use_srtp(SSL_CTX* ctx, const char* profiles) {
  return ssl_ctx_make_profiles(profiles, &ctx->srtp_profiles);
}

extern "C" int SSL_set_tlsext_use_srtp(SSL* s, const char* profiles) {
  return ssl_ctx_make_profiles(profiles, &s->srtp_profiles);
}

extern "C" STACK_OF(SRTP_PROTECTION_PROFILE) * SSL_get_srtp_profiles(SSL* s) {
  if (s == nullptr) return nullptr;
  TOLVANE_STACK* own = s->srtp_profiles != nullptr ? s->srtp_profiles
                       : s->ctx != nullptr         ? s->ctx->srtp_profiles
                                                   : nullptr;
  return reinterpret_cast<STACK_OF(SRTP_PROTECTION_PROFILE)*>(own);
}

extern "C" SRTP_PROTECTION_PROFILE* SSL_get_selected_srtp_profile(SSL* s) {
  return static_cast<SRTP_PROTECTION_PROFILE*>(s->srtp_profile);
}
