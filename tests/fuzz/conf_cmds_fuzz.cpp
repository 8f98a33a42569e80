// Fuzz target of the configuration commands: the first byte picks the name
// form, roles, prefix and whether a connection or its context is bound; the
// rest is lines of "command<TAB>value" (no tab: no value), run one by one and
// then again as a command-line argument vector. Results stay in their set,
// bounds, padding and versions in their ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ssl/ssl_conf_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"

namespace {

// Input lines become at most 64 command and value pairs, applied twice to the same SSL_CONF_CTX,
// so the argument vector pass starts from the state the first pass left. After each command
// check_object reads the bound object's version limits and padding again. The value type reported
// for a command is also compared with what running it returns, and a mismatch aborts the run.
bool known_version(std::int32_t v) { return v == 0 || (v >= 0x300 && v <= 0x304); }

void check_object(const std::int32_t* min, const std::int32_t* max, std::size_t padding) {
  if (!known_version(*min) || !known_version(*max)) std::abort();
  if (padding > 16384) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> cmds, values;
  std::vector<bool> has_value;
  std::size_t start = 0;
  while (start < text.size() && cmds.size() < 64) {
    // On the last line find gives npos, which min turns into the text size. An empty line counts
    // as an empty command, but a trailing newline adds none: "a\n" ends with start at 2, the size.
    std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    cmds.push_back(line.substr(0, std::min(tab, line.size())));
    // Keeps a command with an empty value (tab at the end of the line) apart from one with no
    // value, which is passed as a null pointer.
    has_value.push_back(tab != std::string::npos);
    values.push_back(tab != std::string::npos ? line.substr(tab + 1) : std::string());
    start = end + 1;
  }

  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  SSL* s = (pick & 0x08) != 0 ? SSL_new(ctx) : nullptr;
  SSL_CONF_CTX* cctx = SSL_CONF_CTX_new();
  if (ctx == nullptr || cctx == nullptr || ((pick & 0x08) != 0 && s == nullptr)) std::abort();
  unsigned int flags = (pick & 0x01) != 0 ? SSL_CONF_FROM_CMDLINE : SSL_CONF_FROM_FILE;
  if ((pick & 0x02) != 0) flags |= SSL_CONF_ROLE_CLIENT;
  if ((pick & 0x04) != 0) flags |= SSL_CONF_ROLE_SERVER;
  if ((pick & 0x20) != 0) flags |= SSL_CONF_SHOW_ERRORS;
  SSL_CONF_CTX_set_flags(cctx, flags);
  if ((pick & 0x10) != 0 && !SSL_CONF_CTX_set1_prefix(cctx, "p.")) std::abort();
  if (s != nullptr) {
    SSL_CONF_CTX_set_ssl(cctx, s);
  } else {
    SSL_CONF_CTX_set_ssl_ctx(cctx, ctx);
  }
  const std::int32_t* min = s != nullptr ? &s->min_proto_version : &ctx->min_proto_version;
  const std::int32_t* max = s != nullptr ? &s->max_proto_version : &ctx->max_proto_version;
  auto padding = [&] { return s != nullptr ? s->block_padding : ctx->block_padding; };

  for (std::size_t i = 0; i < cmds.size(); ++i) {
    const int kind = SSL_CONF_cmd_value_type(cctx, cmds[i].c_str());
    if (kind < SSL_CONF_TYPE_UNKNOWN || kind > SSL_CONF_TYPE_NONE) std::abort();
    const int rv = SSL_CONF_cmd(cctx, cmds[i].c_str(), has_value[i] ? values[i].c_str() : nullptr);
    if (rv != 2 && rv != 1 && rv != 0 && rv != -2 && rv != -3) std::abort();
    // A result of 1 means only the command itself was consumed, so a command that takes no value
    // must return 1 even when its line supplied one.
    if ((rv == 1) != (kind == SSL_CONF_TYPE_NONE)) std::abort();
    if (rv == -2 && kind != SSL_CONF_TYPE_UNKNOWN) std::abort();
    check_object(min, max, padding());
  }

  std::vector<char*> argv;
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    // Only pointers are stored, so cmds and values must not change from here on. A command without
    // a value is now followed directly by the next command, which may be taken as its value.
    argv.push_back(cmds[i].data());
    if (has_value[i]) argv.push_back(values[i].data());
  }
  int argc = static_cast<int>(argv.size());
  char** p = argv.data();
  while (argc > 0) {
    const int before = argc;
    const int rv = SSL_CONF_cmd_argv(cctx, &argc, &p);
    if (rv != 2 && rv != 1 && rv != 0 && rv != -1 && rv != -3) std::abort();
    if (rv > 0 ? argc != before - rv : argc != before) std::abort();
    if (rv <= 0) {
      // Nothing was consumed, so one argument is skipped by hand; otherwise the loop would never
      // end.
      --argc;
      ++p;
    }
    check_object(min, max, padding());
  }
  // Also catches a result of 2 on a single remaining argument, which would leave argc at -1 and p
  // beyond the end.
  if (p != argv.data() + argv.size()) std::abort();

  if (SSL_CONF_CTX_finish(cctx) != 1) std::abort();
  SSL_CONF_CTX_free(cctx);
  SSL_free(s);
  SSL_CTX_free(ctx);
  ERR_clear_error();
  return 0;
}
