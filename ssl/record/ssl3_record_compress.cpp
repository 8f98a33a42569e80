// Record compression: expanding a received record into its own buffer, and
// compressing one being written into the write buffer.
#include "ssl/record/record_local.h"
#include "tolvane/comp.h"
#include "tolvane/crypto.h"

namespace {

// Runs one record through the connection's expand or compress context, then repoints the record at
// the result so the next step finds it in the usual fields.
constexpr const char* source_path = "ssl/record/ssl3_record_compress";

}  // namespace

extern "C" int ssl3_do_uncompress(SSL* s, SSL3_RECORD* rr) {
  // Allocated on first use and kept for later records; TLS_RECORD_release frees it.
  if (rr->comp == nullptr) {
    rr->comp = static_cast<unsigned char*>(
        CRYPTO_malloc(SSL3_RT_MAX_ENCRYPTED_LENGTH, source_path, __LINE__));
    if (rr->comp == nullptr) return 0;
  }
  int i = COMP_expand_block(s->expand, rr->comp, static_cast<int>(SSL3_RT_MAX_PLAIN_LENGTH),
                            rr->data, static_cast<int>(rr->length));
  // Output beyond the plaintext limit does not fit and fails here, leaving length and data
  // unchanged.
  if (i < 0) return 0;
  rr->length = static_cast<std::size_t>(i);
  rr->data = rr->comp;
  return 1;
}

extern "C" int ssl3_do_compress(SSL* s, SSL3_RECORD* wr) {
  // The write buffer must have 1024 bytes to spare beyond the input, as compression can enlarge
  // data.
  int i = COMP_compress_block(s->compress, wr->data,
                              static_cast<int>(wr->length + SSL3_RT_MAX_COMPRESSED_OVERHEAD),
                              wr->input, static_cast<int>(wr->length));
  if (i < 0) return 0;
  wr->length = static_cast<std::size_t>(i);
  wr->input = wr->data;
  return 1;
}
