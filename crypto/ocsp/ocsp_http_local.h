// The HTTP/1.0 exchange's context, shared by the files of the exchange.
#pragma once

#include "tolvane/bio.h"
#include "tolvane/ocsp.h"

// States; those with this bit read nothing from the io stream on entry.
constexpr int OHS_NOREAD = 0x1000;
constexpr int OHS_ERROR = 0 | OHS_NOREAD;
constexpr int OHS_FIRSTLINE = 1;
constexpr int OHS_HEADERS = 2;
constexpr int OHS_ASN1_HEADER = 3;
constexpr int OHS_ASN1_CONTENT = 4;
constexpr int OHS_ASN1_WRITE_INIT = 5 | OHS_NOREAD;
constexpr int OHS_ASN1_WRITE = 6 | OHS_NOREAD;
constexpr int OHS_ASN1_FLUSH = 7 | OHS_NOREAD;
constexpr int OHS_DONE = 8 | OHS_NOREAD;
constexpr int OHS_HTTP_HEADER = 9 | OHS_NOREAD;

constexpr int ocsp_http_default_line_length = 4096;
constexpr unsigned long ocsp_http_default_max_response = 100 * 1024;

struct ocsp_req_ctx_st {
  int state;
  unsigned char* iobuf;
  int iobuflen;
  BIO* io;
  BIO* mem;
  unsigned long asn1_len;
  unsigned long max_resp_len;
};

// Whether the status line in the NUL-terminated buffer reports success;
// raises the error otherwise (the line is changed in place).
bool ocsp_http_parse_status_line(char* line);
