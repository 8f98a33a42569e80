// The text dumps of a time-stamp response, its status info and the token
// contents.
#include <array>

#include "tolvane/ts.h"

namespace {

constexpr std::array<const char*, 6> status_lines = {
    "Granted.", "Granted with modifications.", "Rejected.",
    "Waiting.", "Revocation warning.",         "Revoked.",
};

struct failure_line {
  int bit;
  const char* text;
};
constexpr failure_line failure_lines[] = {
    {TS_INFO_BAD_ALG, "unrecognized or unsupported algorithm identifier"},
    {TS_INFO_BAD_REQUEST, "transaction not permitted or supported"},
    {TS_INFO_BAD_DATA_FORMAT, "the data submitted has the wrong format"},
    {TS_INFO_TIME_NOT_AVAILABLE, "the TSA's time source is not available"},
    {TS_INFO_UNACCEPTED_POLICY, "the requested TSA policy is not supported by the TSA"},
    {TS_INFO_UNACCEPTED_EXTENSION, "the requested extension is not supported by the TSA"},
    {TS_INFO_ADD_INFO_NOT_AVAILABLE,
     "the additional information requested could not be understood or is not available"},
    {TS_INFO_SYSTEM_FAILURE, "the request cannot be handled due to system failure"},
};

void print_integer_or_unspecified(BIO* bio, const ASN1_INTEGER* value) {
  if (value == nullptr)
    BIO_printf(bio, "unspecified");
  else
    TS_ASN1_INTEGER_print_bio(bio, value);
}

void print_accuracy(BIO* bio, const TS_ACCURACY* accuracy) {
  print_integer_or_unspecified(bio, accuracy->seconds);
  BIO_printf(bio, " seconds, ");
  print_integer_or_unspecified(bio, accuracy->millis);
  BIO_printf(bio, " millis, ");
  print_integer_or_unspecified(bio, accuracy->micros);
  BIO_printf(bio, " micros");
}

void print_tsa(BIO* bio, GENERAL_NAME* tsa) {
  STACK_OF(CONF_VALUE)* lines = i2v_GENERAL_NAME(nullptr, tsa, nullptr);
  X509V3_EXT_val_prn(bio, lines, 0, 0);
  sk_CONF_VALUE_pop_free(lines, X509V3_conf_free);
}

}  // namespace

extern "C" int TS_STATUS_INFO_print_bio(BIO* bio, TS_STATUS_INFO* si) {
  BIO_printf(bio, "Status: ");
  const long status = ASN1_INTEGER_get(si->status);
  if (status >= 0 && status < static_cast<long>(status_lines.size()))
    BIO_printf(bio, "%s\n", status_lines[static_cast<size_t>(status)]);
  else
    BIO_printf(bio, "out of bounds\n");

  BIO_printf(bio, "Status description: ");
  const int texts = sk_ASN1_UTF8STRING_num(si->text);
  for (int i = 0; i < texts; ++i) {
    if (i > 0) BIO_puts(bio, "\t");
    ASN1_STRING_print_ex(bio, sk_ASN1_UTF8STRING_value(si->text, i), 0);
    BIO_puts(bio, "\n");
  }
  if (texts <= 0) BIO_printf(bio, "unspecified\n");

  BIO_printf(bio, "Failure info: ");
  bool any = false;
  if (si->failure_info != nullptr) {
    for (const auto& line : failure_lines) {
      if (!ASN1_BIT_STRING_get_bit(si->failure_info, line.bit)) continue;
      if (any) BIO_printf(bio, ", ");
      BIO_printf(bio, "%s", line.text);
      any = true;
    }
  }
  if (!any) BIO_printf(bio, "unspecified");
  BIO_printf(bio, "\n");
  return 1;
}

extern "C" int TS_TST_INFO_print_bio(BIO* bio, TS_TST_INFO* tst) {
  if (tst == nullptr) return 0;
  BIO_printf(bio, "Version: %d\n", static_cast<int>(TS_TST_INFO_get_version(tst)));
  BIO_printf(bio, "Policy OID: ");
  TS_OBJ_print_bio(bio, tst->policy_id);
  TS_MSG_IMPRINT_print_bio(bio, tst->msg_imprint);

  BIO_printf(bio, "Serial number: ");
  print_integer_or_unspecified(bio, tst->serial);
  BIO_write(bio, "\n", 1);

  BIO_printf(bio, "Time stamp: ");
  ASN1_GENERALIZEDTIME_print(bio, tst->time);
  BIO_write(bio, "\n", 1);

  BIO_printf(bio, "Accuracy: ");
  if (tst->accuracy == nullptr)
    BIO_printf(bio, "unspecified");
  else
    print_accuracy(bio, tst->accuracy);
  BIO_write(bio, "\n", 1);

  BIO_printf(bio, "Ordering: %s\n", tst->ordering ? "yes" : "no");

  BIO_printf(bio, "Nonce: ");
  print_integer_or_unspecified(bio, tst->nonce);
  BIO_write(bio, "\n", 1);

  BIO_printf(bio, "TSA: ");
  if (tst->tsa == nullptr)
    BIO_printf(bio, "unspecified");
  else
    print_tsa(bio, tst->tsa);
  BIO_write(bio, "\n", 1);

  TS_ext_print_bio(bio, tst->extensions);
  return 1;
}

extern "C" int TS_RESP_print_bio(BIO* bio, TS_RESP* resp) {
  BIO_printf(bio, "Status info:\n");
  TS_STATUS_INFO_print_bio(bio, resp->status_info);
  BIO_printf(bio, "\nTST info:\n");
  if (resp->tst_info != nullptr)
    TS_TST_INFO_print_bio(bio, resp->tst_info);
  else
    BIO_printf(bio, "Not included.\n");
  return 1;
}
