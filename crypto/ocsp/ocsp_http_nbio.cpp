// One step of the HTTP/1.0 exchange: write the request, then read the
// status line, skip the headers and collect the DER response its outer
// length announces. Returns -1 whenever the io stream asks for a retry.
#include <cstring>
#include <limits>

#include "crypto/ocsp/ocsp_http_local.h"
#include "tolvane/asn1.h"

namespace {

// Drives the exchange as a state machine that can be left and re-entered, with the state, the
// memory stream and asn1_len carrying the progress between calls. The memory stream first holds
// the request, is reset once that is written, and then gathers the response, whose lines are taken
// off the front until the body is left. While sending, asn1_len counts the bytes still unsent;
// while receiving, it is the total size of the DER response. The result is 1 when done, -1 to call
// again and 0 on failure.
constexpr int der_sequence_tag = 0x30;

enum class line_result { need_more, failed, taken };

int fail(OCSP_REQ_CTX* rctx) {
  rctx->state = OHS_ERROR;
  return 0;
}

// Moves one complete line from the memory stream into the line buffer.
line_result take_line(OCSP_REQ_CTX* rctx) {
  char* data = nullptr;
  const long pending = BIO_get_mem_data(rctx->mem, &data);
  // An unfinished line stays in the memory stream until its line feed arrives, and is given up
  // once iobuflen bytes are waiting without one.
  if (pending <= 0 || std::memchr(data, '\n', static_cast<size_t>(pending)) == nullptr) {
    if (pending >= rctx->iobuflen) return line_result::failed;
    return line_result::need_more;
  }
  char* line = reinterpret_cast<char*>(rctx->iobuf);
  const int n = BIO_gets(rctx->mem, line, rctx->iobuflen);
  if (n <= 0) return BIO_should_retry(rctx->mem) ? line_result::need_more : line_result::failed;
  // A line that fills the buffer without its line feed is too long.
  if (n >= rctx->iobuflen - 1 && line[n - 1] != '\n') return line_result::failed;
  return line_result::taken;
}

bool is_blank_line(const unsigned char* line) {
  for (; *line != '\0'; ++line) {
    if (*line != '\r' && *line != '\n') return false;
  }
  return true;
}

enum class header_result { need_more, failed, known };

// The total length of the response from its tag and length octets.
header_result read_der_header(OCSP_REQ_CTX* rctx) {
  unsigned char* p = nullptr;
  const long n = BIO_get_mem_data(rctx->mem, &p);
  if (n < 2) return header_result::need_more;
  if (p[0] != der_sequence_tag) return header_result::failed;
  if ((p[1] & 0x80) == 0) {
    // Short form: the octet is the content length itself, so 30 0A gives 10 + 2 = 12.
    rctx->asn1_len = p[1] + 2UL;
    return header_result::known;
  }
  // The long form takes up to four length octets here, and waiting for six bytes ensures they are
  // all present before the loop reads them.
  if (n < 6) return header_result::need_more;
  const unsigned long octets = p[1] & 0x7FU;
  // Zero octets would be the indefinite form, which DER does not have.
  if (octets == 0 || octets > 4) return header_result::failed;
  unsigned long length = 0;
  // Octets come most significant first: 82 01 F4 gives 1, then 256 + 244 = 500, for a total of 500
  // + 2 + 2 = 504.
  for (unsigned long i = 0; i < octets; ++i) length = (length << 8) | p[2 + i];
  if (length > rctx->max_resp_len) return header_result::failed;
  if (length > std::numeric_limits<unsigned long>::max() - (octets + 2))
    return header_result::failed;
  rctx->asn1_len = length + octets + 2;
  return header_result::known;
}

}  // namespace

extern "C" int OCSP_REQ_CTX_nbio(OCSP_REQ_CTX* rctx) {
  for (;;) {
    // States without the OHS_NOREAD bit read once on each pass, so a continue in them means that
    // more input is needed.
    if ((rctx->state & OHS_NOREAD) == 0) {
      const int n = BIO_read(rctx->io, rctx->iobuf, rctx->iobuflen);
      if (n <= 0) return BIO_should_retry(rctx->io) ? -1 : 0;
      if (BIO_write(rctx->mem, rctx->iobuf, n) != n) return 0;
    }
    switch (rctx->state) {
      case OHS_HTTP_HEADER:
        if (BIO_write(rctx->mem, "\r\n", 2) != 2) return fail(rctx);
        rctx->state = OHS_ASN1_WRITE_INIT;
        [[fallthrough]];
      case OHS_ASN1_WRITE_INIT:
        rctx->asn1_len = static_cast<unsigned long>(BIO_get_mem_data(rctx->mem, nullptr));
        rctx->state = OHS_ASN1_WRITE;
        [[fallthrough]];
      case OHS_ASN1_WRITE: {
        while (rctx->asn1_len > 0) {
          unsigned char* data = nullptr;
          const long pending = BIO_get_mem_data(rctx->mem, &data);
          // The stream keeps the whole request while it is being sent, so the unsent tail starts
          // at pending minus asn1_len: with 300 bytes and 100 unsent, at offset 200. A call after
          // a retry resumes there.
          const int written =
              BIO_write(rctx->io, data + (pending - static_cast<long>(rctx->asn1_len)),
                        static_cast<int>(rctx->asn1_len));
          if (written <= 0) return BIO_should_retry(rctx->io) ? -1 : fail(rctx);
          rctx->asn1_len -= static_cast<unsigned long>(written);
        }
        rctx->state = OHS_ASN1_FLUSH;
        // The memory stream now receives the response.
        (void)BIO_reset(rctx->mem);
        [[fallthrough]];
      }
      case OHS_ASN1_FLUSH:
        if (BIO_flush(rctx->io) <= 0) return BIO_should_retry(rctx->io) ? -1 : fail(rctx);
        rctx->state = OHS_FIRSTLINE;
        continue;
      case OHS_FIRSTLINE:
      case OHS_HEADERS: {
        line_result taken = line_result::taken;
        // One read can bring several lines, so they are taken until one is incomplete or the blank
        // line is met. Testing the state before calling take_line keeps the start of the body from
        // being consumed as another line.
        while (rctx->state != OHS_ASN1_HEADER && (taken = take_line(rctx)) == line_result::taken) {
          if (rctx->state == OHS_FIRSTLINE) {
            if (!ocsp_http_parse_status_line(reinterpret_cast<char*>(rctx->iobuf)))
              return fail(rctx);
            rctx->state = OHS_HEADERS;
          } else if (is_blank_line(rctx->iobuf)) {
            rctx->state = OHS_ASN1_HEADER;
          }
        }
        if (taken == line_result::failed) return fail(rctx);
        if (taken == line_result::need_more) continue;
        [[fallthrough]];
      }
      case OHS_ASN1_HEADER:
        switch (read_der_header(rctx)) {
          case header_result::need_more:
            continue;
          case header_result::failed:
            return fail(rctx);
          case header_result::known:
            break;
        }
        rctx->state = OHS_ASN1_CONTENT;
        [[fallthrough]];
      case OHS_ASN1_CONTENT:
        if (static_cast<unsigned long>(BIO_get_mem_data(rctx->mem, nullptr)) < rctx->asn1_len)
          continue;
        rctx->state = OHS_DONE;
        return 1;
      case OHS_DONE:
        return 1;
      default:
        return 0;
    }
  }
}

extern "C" int OCSP_REQ_CTX_nbio_d2i(OCSP_REQ_CTX* rctx, ASN1_VALUE** pval, const ASN1_ITEM* it) {
  const int rv = OCSP_REQ_CTX_nbio(rctx);
  if (rv != 1) return rv;
  const unsigned char* data = nullptr;
  const long len = BIO_get_mem_data(rctx->mem, &data);
  *pval = ASN1_item_d2i(nullptr, &data, len, it);
  // A body that does not decode turns a finished exchange into an error, so later calls return 0.
  if (*pval == nullptr) return fail(rctx);
  return 1;
}
