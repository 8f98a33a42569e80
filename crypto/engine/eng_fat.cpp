// Defaults by family bits and by a list of family names, and registering an
// engine (or every listed one) in all nine families.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "tolvane/conf.h"

namespace {

ENGINE_RAISER("crypto/engine/eng_fat")

struct family_word {
  const char* word;
  unsigned int bits;
};

// Compared over the element's own length, in this order: an element picks
// the first word it is a prefix of.
constexpr family_word family_words[] = {
    {"ALL", ENGINE_METHOD_ALL},
    {"RSA", ENGINE_METHOD_RSA},
    {"DSA", ENGINE_METHOD_DSA},
    {"DH", ENGINE_METHOD_DH},
    {"EC", ENGINE_METHOD_EC},
    {"RAND", ENGINE_METHOD_RAND},
    {"CIPHERS", ENGINE_METHOD_CIPHERS},
    {"DIGESTS", ENGINE_METHOD_DIGESTS},
    {"PKEY", ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS},
    {"PKEY_CRYPTO", ENGINE_METHOD_PKEY_METHS},
    {"PKEY_ASN1", ENGINE_METHOD_PKEY_ASN1_METHS},
};

int add_family_bits(const char* element, int length, void* arg) {
  if (element == nullptr || length == 0) return 0;
  for (const family_word& fw : family_words) {
    if (std::strncmp(element, fw.word, static_cast<size_t>(length)) == 0) {
      *static_cast<unsigned int*>(arg) |= fw.bits;
      return 1;
    }
  }
  return 0;
}

}  // namespace

extern "C" int ENGINE_set_default(ENGINE* e, unsigned int flags) {
  struct family {
    unsigned int bit;
    int (*set_default)(ENGINE*);
  };
  static constexpr family families[] = {
      {ENGINE_METHOD_CIPHERS, ENGINE_set_default_ciphers},
      {ENGINE_METHOD_DIGESTS, ENGINE_set_default_digests},
      {ENGINE_METHOD_RSA, ENGINE_set_default_RSA},
      {ENGINE_METHOD_DSA, ENGINE_set_default_DSA},
      {ENGINE_METHOD_DH, ENGINE_set_default_DH},
      {ENGINE_METHOD_EC, ENGINE_set_default_EC},
      {ENGINE_METHOD_RAND, ENGINE_set_default_RAND},
      {ENGINE_METHOD_PKEY_METHS, ENGINE_set_default_pkey_meths},
      {ENGINE_METHOD_PKEY_ASN1_METHS, ENGINE_set_default_pkey_asn1_meths},
  };
  for (const family& f : families) {
    if ((flags & f.bit) && !f.set_default(e)) return 0;
  }
  return 1;
}

extern "C" int ENGINE_set_default_string(ENGINE* e, const char* def_list) {
  unsigned int flags = 0;
  if (!CONF_parse_list(def_list, ',', 1, add_family_bits, &flags)) {
    raise(ENGINE_F_ENGINE_SET_DEFAULT_STRING, ENGINE_R_INVALID_STRING);
    ERR_add_error_data(2, "str=", def_list);
    return 0;
  }
  return ENGINE_set_default(e, flags);
}

extern "C" int ENGINE_register_complete(ENGINE* e) {
  ENGINE_register_ciphers(e);
  ENGINE_register_digests(e);
  ENGINE_register_RSA(e);
  ENGINE_register_DSA(e);
  ENGINE_register_DH(e);
  ENGINE_register_EC(e);
  ENGINE_register_RAND(e);
  ENGINE_register_pkey_meths(e);
  ENGINE_register_pkey_asn1_meths(e);
  return 1;
}

extern "C" int ENGINE_register_all_complete(void) {
  for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) {
    if (!(e->flags & ENGINE_FLAGS_NO_REGISTER_ALL)) ENGINE_register_complete(e);
  }
  return 1;
}
