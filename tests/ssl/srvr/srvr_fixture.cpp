/*
 * Builds ClientHello bodies from hello_fields and installs the method of a version on the test
 * connection; client_hello_body takes each length from the vector it precedes, so a test that
 * needs broken framing edits the finished bytes.
 */
#include "tests/ssl/srvr/srvr_fixture.h"

#include "ssl/ssl_local.h"

namespace srvr_test {

namespace {

void put_u16(bytes* out, unsigned int v) {
  out->push_back(static_cast<unsigned char>(v >> 8));
  out->push_back(static_cast<unsigned char>(v));
}

}  // namespace

bytes client_hello_body(const hello_fields& f) {
  bytes out;
  put_u16(&out, f.version);
  out.insert(out.end(), 32, 0xA5);
  out.push_back(static_cast<unsigned char>(f.session_id.size()));
  out.insert(out.end(), f.session_id.begin(), f.session_id.end());
  put_u16(&out, static_cast<unsigned int>(f.suites.size() * 2));
  for (std::uint16_t suite : f.suites) put_u16(&out, suite);
  out.push_back(static_cast<unsigned char>(f.compressions.size()));
  out.insert(out.end(), f.compressions.begin(), f.compressions.end());
  if (f.has_extensions) {
    put_u16(&out, static_cast<unsigned int>(f.extensions.size()));
    out.insert(out.end(), f.extensions.begin(), f.extensions.end());
  }
  return out;
}

// Any version other than 0x304, DTLS's 0xFEFD included, gets the TLS 1.2 method.
void ServerTest::use_version(int version) {
  use_method(version, version == 0x304 ? tlsv1_3_server_method() : tlsv1_2_server_method());
}

}  // namespace srvr_test
