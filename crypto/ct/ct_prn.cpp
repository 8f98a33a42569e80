// SCTs in text.
#include <charconv>
#include <climits>
#include <cstdio>

#include "crypto/ct/ct_local.h"
#include "tolvane/objects.h"

namespace {

// Prints SCTs as indented text to a BIO. SCT_LIST_print hands each entry to SCT_print, which
// writes the labelled fields of a v1 SCT in a fixed order, or just a hex dump for another version.
// The log store is optional and serves to add the log's name.
constexpr uint64_t ms_per_day = 86400000;

// The timestamp as a GeneralizedTime with milliseconds; a timestamp beyond
// what a GeneralizedTime can hold prints as its milliseconds.
void timestamp_print(uint64_t timestamp, BIO* out) {
  // The adjustment takes days and seconds apart: 90061007 ms gives 1 day and 3661 seconds, and the
  // remaining 7 ms are put into the text below.
  const uint64_t days = timestamp / ms_per_day;
  const auto seconds = static_cast<long>((timestamp % ms_per_day) / 1000);
  ASN1_GENERALIZEDTIME* gen = ASN1_GENERALIZEDTIME_new();
  bool printed = false;
  if (gen != nullptr && days <= INT_MAX &&
      ASN1_GENERALIZEDTIME_adj(gen, 0, static_cast<int>(days), seconds) != nullptr &&
      gen->length >= 14) {
    // 14 digits, a dot, 3 digits, the Z and the terminator fill the 20 bytes exactly.
    // 19700102010101Z with 7 ms becomes 19700102010101.007Z.
    char text[20];
    std::snprintf(text, sizeof text, "%.14s.%03dZ", reinterpret_cast<const char*>(gen->data),
                  static_cast<int>(timestamp % 1000));
    printed = ASN1_GENERALIZEDTIME_set_string(gen, text) && ASN1_GENERALIZEDTIME_print(out, gen);
  }
  ASN1_GENERALIZEDTIME_free(gen);
  if (printed) return;
  char ms[24];
  // to_chars writes no terminator, so one byte is held back for it. A 64-bit value has at most 20
  // digits.
  const auto end = std::to_chars(ms, ms + sizeof ms - 1, timestamp).ptr;
  *end = '\0';
  BIO_printf(out, "%s ms", ms);
}

void hex_dump(BIO* out, int indent, const unsigned char* data, size_t len) {
  BIO_hex_string(out, indent, 16, const_cast<unsigned char*>(data), static_cast<int>(len));
}

void signature_algorithm_print(const SCT* sct, BIO* out) {
  const int nid = SCT_get_signature_nid(sct);
  // A pair without a NID prints as four hex digits: bytes 5 and 3 give 0503.
  if (nid == NID_undef)
    BIO_printf(out, "%02X%02X", sct->hash_alg, sct->sig_alg);
  else
    BIO_printf(out, "%s", OBJ_nid2ln(nid));
}

}  // namespace

extern "C" {

void SCT_print(const SCT* sct, BIO* out, int indent, const CTLOG_STORE* log_store) {
  const CTLOG* log = nullptr;
  if (log_store != nullptr)
    log = CTLOG_STORE_get0_log_by_id(log_store, sct->log_id, sct->log_id_len);

  BIO_printf(out, "%*sSigned Certificate Timestamp:", indent, "");
  BIO_printf(out, "\n%*sVersion   : ", indent + 4, "");
  // Another version has no parsed fields to print, so its raw bytes end the output.
  if (sct->version != SCT_VERSION_V1) {
    BIO_printf(out, "unknown\n%*s", indent + 16, "");
    hex_dump(out, indent + 16, sct->sct, sct->sct_len);
    return;
  }
  BIO_printf(out, "v1 (0x0)");
  if (log != nullptr) BIO_printf(out, "\n%*sLog       : %s", indent + 4, "", CTLOG_get0_name(log));
  BIO_printf(out, "\n%*sLog ID    : ", indent + 4, "");
  hex_dump(out, indent + 16, sct->log_id, sct->log_id_len);
  BIO_printf(out, "\n%*sTimestamp : ", indent + 4, "");
  timestamp_print(sct->timestamp, out);
  BIO_printf(out, "\n%*sExtensions: ", indent + 4, "");
  if (sct->ext_len == 0)
    BIO_printf(out, "none");
  else
    hex_dump(out, indent + 16, sct->ext, sct->ext_len);
  BIO_printf(out, "\n%*sSignature : ", indent + 4, "");
  signature_algorithm_print(sct, out);
  BIO_printf(out, "\n%*s            ", indent + 4, "");
  hex_dump(out, indent + 16, sct->sig, sct->sig_len);
}

void SCT_LIST_print(const STACK_OF(SCT)* sct_list, BIO* out, int indent, const char* separator,
                    const CTLOG_STORE* log_store) {
  const int count = sk_SCT_num(sct_list);
  for (int i = 0; i < count; ++i) {
    SCT_print(sk_SCT_value(sct_list, i), out, indent, log_store);
    // The separator goes between entries and not after the last one.
    if (i < count - 1) BIO_printf(out, "%s", separator);
  }
}

}  // extern "C"
