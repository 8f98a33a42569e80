// Splitting an OCSP responder URL ("http[s]://host[:port][/path]") into
// host, port and path.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"

namespace {

// Takes a responder URL apart as views and only then copies the pieces, so a rejected URL
// allocates none of them. split_url narrows one remainder step by step, from scheme to path to
// host to port, with defaults for port and path set along the way. OCSP_parse_url turns the result
// into three heap strings that the caller frees, or into three null pointers and a raised error.
constexpr const char source_path[] = "crypto/ocsp/ocsp_http_url";

// The URL usually comes from a certificate and ends up in a request line.
bool has_control_character(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool is_port(std::string_view text) {
  // At most five digits keep value below 100000, so the sum cannot overflow before the range test.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// The views point into the URL text or at literals, so they hold only while the URL string lives.
struct url_parts {
  std::string_view host;
  std::string_view port;
  std::string_view path;
  int ssl;
};

// The part of text from pos to end (npos: to the end of text); pos is
// within the text.
std::string_view part(std::string_view text, size_t pos, size_t end = std::string_view::npos) {
  if (end == std::string_view::npos) end = text.size();
  return std::string_view(text.data() + pos, end - pos);
}

bool split_url(std::string_view url, url_parts& out) {
  if (has_control_character(url)) return false;
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = part(url, 0, colon);
  if (scheme == "http") {
    out.ssl = 0;
    out.port = "80";
  } else if (scheme == "https") {
    out.ssl = 1;
    out.port = "443";
  } else {
    return false;
  }
  std::string_view rest = part(url, colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  // The path is cut off before the port is looked for, so a colon in it does no harm: "h:81/a:b"
  // leaves "h:81".
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) {
    out.path = "/";
  } else {
    out.path = part(rest, slash);
    rest = part(rest, 0, slash);
  }
  if (out.path.find(' ') != std::string_view::npos) return false;
  // An IPv6 literal has colons of its own, so the brackets mark its end and are dropped from the
  // host: "[::1]:8080" gives host "::1" and leaves ":8080".
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    out.host = part(rest, 1, close);
    rest.remove_prefix(close + 1);
  } else {
    const size_t port = rest.find(':');
    out.host = part(rest, 0, port);
    // What remains is either empty or starts with the colon of the port.
    rest.remove_prefix(out.host.size());
  }
  const size_t port = rest.find(':');
  // A colon with nothing behind it fails, because is_port refuses empty text.
  if (port != std::string_view::npos) {
    out.port = part(rest, port + 1);
    if (!is_port(out.port)) return false;
  }
  return true;
}

char* copy_text(std::string_view text) {
  return CRYPTO_strndup(text.data(), text.size(), source_path, __LINE__);
}

}  // namespace

extern "C" int OCSP_parse_url(const char* url, char** phost, char** pport, char** ppath,
                              int* pssl) {
  *phost = *pport = *ppath = nullptr;
  url_parts parts{};
  if (!split_url(url, parts)) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_PARSE_URL, OCSP_R_ERROR_PARSING_URL, source_path);
    return 0;
  }
  *ppath = copy_text(parts.path);
  *pport = copy_text(parts.port);
  *phost = copy_text(parts.host);
  // Some copies may have succeeded while another failed, so all three are freed and nulled
  // together; the caller then has nothing to release.
  if (*ppath == nullptr || *pport == nullptr || *phost == nullptr) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_PARSE_URL, ERR_R_MALLOC_FAILURE, source_path);
    for (char** out : {phost, pport, ppath}) {
      CRYPTO_free(*out, source_path, __LINE__);
      *out = nullptr;
    }
    return 0;
  }
  *pssl = parts.ssl;
  return 1;
}
