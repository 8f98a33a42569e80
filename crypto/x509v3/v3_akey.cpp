// The authority key identifier as text pairs, and built from the issuer's
// certificate: its subject key identifier, or its issuer name and serial.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Converts the authority key identifier between a decoded record and configuration name and value
// pairs. To text, i2v_AUTHORITY_KEYID appends to the caller's list or starts a new one, and on
// failure frees only a list it started. From text, v2i_AUTHORITY_KEYID reads the options first,
// then gathers copies of the issuer certificate's details, and hands them to a new record only
// once nothing can fail any more. Both are reached through the method table at the end.
constexpr const char source_path[] = "crypto/x509v3/v3_akey";

// Appends (name, the bytes in hexadecimal pairs); 0 with the error raised.
bool add_hex_value(const char* name, const ASN1_STRING* bytes, STACK_OF(CONF_VALUE)** extlist) {
  char* hex = TOLVANE_buf2hexstr(ASN1_STRING_get0_data(bytes), ASN1_STRING_length(bytes));
  if (hex == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_I2V_AUTHORITY_KEYID, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  const bool added = X509V3_add_value(name, hex, extlist) != 0;
  // The buffer is freed whether or not the pair was added, so the list must not hold on to it.
  CRYPTO_free(hex, source_path, __LINE__);
  if (!added) err_raise(ERR_LIB_X509V3, X509V3_F_I2V_AUTHORITY_KEYID, ERR_R_X509_LIB, source_path);
  return added;
}

STACK_OF(CONF_VALUE)* i2v_AUTHORITY_KEYID(const X509V3_EXT_METHOD* /*method*/, void* ext,
                                         STACK_OF(CONF_VALUE)* extlist) {
  const auto* akid = static_cast<const AUTHORITY_KEYID*>(ext);
  // Remembers whether the caller brought a list, because extlist itself changes once a pair starts
  // a new one.
  STACK_OF(CONF_VALUE)* const orig = extlist;
  bool ok = akid->keyid == nullptr || add_hex_value("keyid", akid->keyid, &extlist);
  if (ok && akid->issuer != nullptr) {
    STACK_OF(CONF_VALUE)* names = i2v_GENERAL_NAMES(nullptr, akid->issuer, extlist);
    if (names == nullptr) {
      err_raise(ERR_LIB_X509V3, X509V3_F_I2V_AUTHORITY_KEYID, ERR_R_X509_LIB, source_path);
      // A list the names made for themselves is already gone.
      if (extlist == nullptr) return nullptr;
      ok = false;
    } else {
      extlist = names;
    }
  }
  if (ok && akid->serial != nullptr) ok = add_hex_value("serial", akid->serial, &extlist);
  if (ok) return extlist;
  // A list the caller brought stays the caller's, possibly with some pairs already added.
  if (orig == nullptr) x509v3_conf_list_free(extlist);
  return nullptr;
}

// Level 0: not asked for; 1: when available; 2: always.
struct akid_options {
  int keyid = 0;
  int issuer = 0;
};

bool read_options(STACK_OF(CONF_VALUE)* values, akid_options* opts) {
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(values, i);
    // A missing value, or one other than "always", means 1. A repeated option overrides the
    // earlier one: "keyid:always" followed by "keyid" ends at 1.
    const int level = val->value != nullptr && std::strcmp(val->value, "always") == 0 ? 2 : 1;
    if (std::strcmp(val->name, "keyid") == 0) {
      opts->keyid = level;
    } else if (std::strcmp(val->name, "issuer") == 0) {
      opts->issuer = level;
    } else {
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_KEYID, X509V3_R_UNKNOWN_OPTION, source_path);
      ERR_add_error_data(2, "name=", val->name);
      return false;
    }
  }
  return true;
}

// The issuer's own subject key identifier, or null.
ASN1_OCTET_STRING* issuer_keyid(const X509* cert) {
  const int loc = X509_get_ext_by_NID(cert, NID_X509v3_Subject_Key_Identifier, -1);
  X509_EXTENSION* ext = loc >= 0 ? X509_get_ext(cert, loc) : nullptr;
  // A missing extension and one that does not decode both give null. Otherwise the caller owns the
  // decoded string.
  return ext != nullptr ? static_cast<ASN1_OCTET_STRING*>(X509V3_EXT_d2i(ext)) : nullptr;
}

void* v2i_AUTHORITY_KEYID(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* values) {
  akid_options opts;
  if (!read_options(values, &opts)) return nullptr;
  if (ctx == nullptr || ctx->issuer_cert == nullptr) {
    // The options have been checked by now, which is all a test context asks for, so an empty
    // record will do.
    if (ctx != nullptr && ctx->flags == X509V3_CTX_TEST) return AUTHORITY_KEYID_new();
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_KEYID, X509V3_R_NO_ISSUER_CERTIFICATE, source_path);
    return nullptr;
  }
  const X509* cert = ctx->issuer_cert;
  ASN1_OCTET_STRING* keyid = opts.keyid != 0 ? issuer_keyid(cert) : nullptr;
  if (opts.keyid == 2 && keyid == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_KEYID, X509V3_R_UNABLE_TO_GET_ISSUER_KEYID, source_path);
    return nullptr;
  }
  X509_NAME* name = nullptr;
  ASN1_INTEGER* serial = nullptr;
  GENERAL_NAMES* names = nullptr;
  AUTHORITY_KEYID* akid = nullptr;
  // At level 1 the issuer details are only a fallback: "keyid,issuer" adds them when no key
  // identifier was found, while "keyid,issuer:always" adds them beside it.
  if (opts.issuer == 2 || (opts.issuer == 1 && keyid == nullptr)) {
    // Name and serial together identify the issuer's certificate, so the name wanted is that of
    // whoever issued it, not its subject.
    name = X509_NAME_dup(X509_get_issuer_name(cert));
    serial = ASN1_INTEGER_dup(X509_get0_serialNumber(cert));
    if (name == nullptr || serial == nullptr) {
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_KEYID, X509V3_R_UNABLE_TO_GET_ISSUER_DETAILS, source_path);
      goto err;
    }
  }
  akid = AUTHORITY_KEYID_new();
  if (akid == nullptr) goto err;
  if (name != nullptr) {
    names = GENERAL_NAMES_new();
    GENERAL_NAME* gen = GENERAL_NAME_new();
    if (names == nullptr || gen == nullptr || !sk_GENERAL_NAME_push(names, gen)) {
      // A name that was not pushed is in no list, so it needs its own free; names is freed at err.
      GENERAL_NAME_free(gen);
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_AUTHORITY_KEYID, ERR_R_MALLOC_FAILURE, source_path);
      goto err;
    }
    // Nothing may fail from here on: gen now owns name, and a jump to err would free it twice.
    gen->type = GEN_DIRNAME;
    gen->d.dirn = name;
  }
  akid->issuer = names;
  akid->serial = serial;
  akid->keyid = keyid;
  return akid;

err:
  // At every jump to here the pieces still have separate owners: name is not yet in gen, and
  // nothing has been stored in akid. Those not reached are null.
  GENERAL_NAMES_free(names);
  AUTHORITY_KEYID_free(akid);
  X509_NAME_free(name);
  ASN1_INTEGER_free(serial);
  ASN1_OCTET_STRING_free(keyid);
  return nullptr;
}

}  // namespace

extern "C" const X509V3_EXT_METHOD v3_akey_id = {
    NID_X509v3_Authority_Key_Identifier, X509V3_EXT_MULTILINE, AUTHORITY_KEYID_item, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2v_AUTHORITY_KEYID, v2i_AUTHORITY_KEYID, nullptr, nullptr, nullptr,
};
