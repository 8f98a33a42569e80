// Fuzz target of the ASN.1 generator. The input's first line is the
// generator string, the rest a configuration whose sections SEQUENCE and
// SET may name. What generates encodes, decodes back to the same bytes and
// prints through the item printer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

void check_value(ASN1_TYPE* t) {
  unsigned char* der = nullptr;
  const int len = i2d_ASN1_TYPE(t, &der);
  if (len <= 0) std::abort();
  const unsigned char* p = der;
  ASN1_TYPE* back = d2i_ASN1_TYPE(nullptr, &p, len);
  if (back == nullptr || p != der + len) std::abort();
  unsigned char* again = nullptr;
  if (i2d_ASN1_TYPE(back, &again) != len || std::memcmp(der, again, static_cast<std::size_t>(len)) != 0)
    std::abort();
  BIO* sink = BIO_new(BIO_s_null());
  ASN1_item_print(sink, reinterpret_cast<ASN1_VALUE*>(back), 0, ASN1_ANY_item(), nullptr);
  BIO_free(sink);
  CRYPTO_free(der, "fuzz", 0);
  CRYPTO_free(again, "fuzz", 0);
  ASN1_TYPE_free(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const auto* text = reinterpret_cast<const char*>(data);
  const char* end = std::find(text, text + size, '\0');
  const char* line_end = std::find(text, end, '\n');
  const std::string str(text, line_end);
  CONF* conf = NCONF_new(nullptr);
  if (line_end != end) {
    BIO* in = BIO_new_mem_buf(line_end + 1, static_cast<int>(end - line_end - 1));
    long eline = 0;
    NCONF_load_bio(conf, in, &eline);
    BIO_free(in);
  }
  if (ASN1_TYPE* t = ASN1_generate_nconf(str.c_str(), conf)) {
    check_value(t);
    ASN1_TYPE_free(t);
  }
  NCONF_free(conf);
  ERR_clear_error();
  return 0;
}
