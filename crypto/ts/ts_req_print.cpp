// The text dump of a time-stamp request.
#include "tolvane/ts.h"

extern "C" int TS_REQ_print_bio(BIO* bio, TS_REQ* req) {
  if (req == nullptr) return 0;
  BIO_printf(bio, "Version: %d\n", static_cast<int>(TS_REQ_get_version(req)));
  TS_MSG_IMPRINT_print_bio(bio, req->msg_imprint);
  BIO_printf(bio, "Policy OID: ");
  if (req->policy_id == nullptr)
    BIO_printf(bio, "unspecified\n");
  else
    TS_OBJ_print_bio(bio, req->policy_id);
  BIO_printf(bio, "Nonce: ");
  // TS_OBJ_print_bio ends its own line, but the integer printer does not. The nonce text therefore
  // leaves out the newline, and the write below ends the line in both cases.
  if (req->nonce == nullptr)
    BIO_printf(bio, "unspecified");
  else
    TS_ASN1_INTEGER_print_bio(bio, req->nonce);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "Certificate required: %s\n", req->cert_req ? "yes" : "no");
  TS_ext_print_bio(bio, req->extensions);
  return 1;
}
