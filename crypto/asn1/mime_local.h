// What the S/MIME writer and reader share: the parsed header records, the
// multipart splitter, the base64 value codec and the stream helpers.
#pragma once

#include <string_view>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/stack.h"

// Flag bits of the PKCS#7 and CMS front ends that the S/MIME routines read
// (the front ends' headers name them SMIME_TEXT, SMIME_DETACHED, ...).
constexpr int mime_flag_text = 0x1;
constexpr int mime_flag_detached = 0x40;
constexpr int mime_flag_binary = 0x80;
constexpr int mime_flag_reuse_digest = 0x8000;
constexpr int mime_flag_ascii_crlf = 0x80000;

// Line reads take at most 1023 characters.
constexpr int mime_line_size = 1024;

// One parameter of a header: the name lower-cased, the value as written.
struct SMIME_PARAM {
  char* name;
  char* value;
};

// One header: name and value lower-cased (either may be null), and its
// parameters (a stack of SMIME_PARAM) in the order written.
struct SMIME_HEADER {
  char* name;
  char* value;
  TOLVANE_STACK* params;
};

// Reads header lines up to an empty line or the end of the input; the list
// of SMIME_HEADER in the order read, or null when memory runs out.
TOLVANE_STACK* mime_parse_hdr(BIO* bio);
void mime_headers_free(TOLVANE_STACK* headers);
// The first header or parameter of that (lower-case) name, or null.
const SMIME_HEADER* mime_hdr_find(const TOLVANE_STACK* headers, const char* name);
const SMIME_PARAM* mime_param_find(const SMIME_HEADER* hdr, const char* name);

// Splits a multipart body at the boundary lines "--" bound: the part
// bodies as memory BIOs (each part's lines joined by CR LF), or null when
// the closing boundary is missing or memory runs out.
TOLVANE_STACK* mime_multi_split(BIO* bio, const char* bound);
void mime_parts_free(TOLVANE_STACK* parts);

// Cuts the line end off a line of len bytes: trailing CR and LF, and with
// the ASCII canonical flag the blanks before a LF. Whether a LF was cut.
bool mime_strip_eol(const char* line, int* len, int flags);

// The value through a base64 filter: written as i2d_ASN1_bio_stream writes
// it (1 or 0), or read as one DER object (null on failure).
int B64_write_ASN1(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const ASN1_ITEM* it);
ASN1_VALUE* b64_read_asn1(BIO* bio, const ASN1_ITEM* it);

// Writes all of the text; false when the stream takes less.
bool mime_write_text(BIO* out, std::string_view text);
// Pops and frees the BIOs from top down to, not including, stop.
void mime_pop_free_until(BIO* top, BIO* stop);
