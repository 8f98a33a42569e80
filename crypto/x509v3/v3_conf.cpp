// Extensions from configuration text: a name and a value through the
// extension's method, or a ready encoding after "DER:" or "ASN1:"; whole
// sections of them added to an extension list.
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "frame/callback.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Builds X509_EXTENSION objects from text. The nconf entry points strip "critical," and then a
// generic prefix; a prefixed value is encoded by v3_generic_extension, while others go to
// do_ext_nconf, where the method registered for the NID parses the text into a structure and
// do_ext_i2d encodes it. The conf variants first wrap a hash table in a temporary CONF. Sections
// for v2i methods come from the conf argument, but r2i methods need the database in the
// X509V3_CTX, which must be set beforehand.
constexpr const char source_path[] = "crypto/x509v3/v3_conf";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

// The cast keeps bytes above 127 from reaching tolv_isspace as negative numbers. The terminating
// zero is no space, so the loop ends there.
const char* skip_spaces(const char* p) {
  while (tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Takes a leading "critical," off the value.
bool check_critical(const char** value) {
  // 9 counts the comma: "critical, CA:TRUE" gives true and leaves "CA:TRUE", while a bare
  // "critical" stays part of the value.
  if (std::strncmp(*value, "critical,", 9) != 0) return false;
  *value = skip_spaces(*value + 9);
  return true;
}

// 1 after "DER:", 2 after "ASN1:" (taken off the value), else 0.
int check_generic(const char** value) {
  int type = 0;
  if (std::strncmp(*value, "DER:", 4) == 0) {
    type = 1;
    *value += 4;
  } else if (std::strncmp(*value, "ASN1:", 5) == 0) {
    type = 2;
    *value += 5;
  } else {
    return 0;
  }
  *value = skip_spaces(*value);
  return type;
}

// ext_struc remains the caller's and must be freed there, whether or not this succeeds.
X509_EXTENSION* do_ext_i2d(const X509V3_EXT_METHOD* method, int ext_nid, int crit, void* ext_struc) {
  unsigned char* ext_der = nullptr;
  int ext_len;
  // With an ASN1_ITEM the encoder allocates the buffer itself. An old-style i2d runs twice, first
  // with null to learn the length, then to write.
  if (method->it != nullptr) {
    ext_len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(ext_struc), &ext_der, frame::invoke_callback(method->it));
  } else {
    ext_len = frame::invoke_callback(method->i2d, ext_struc, static_cast<unsigned char**>(nullptr));
    if (ext_len > 0) {
      ext_der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<std::size_t>(ext_len), source_path, __LINE__));
      // i2d moves the pointer it is given past the bytes written, so it gets a copy and ext_der
      // keeps the start.
      unsigned char* p = ext_der;
      if (ext_der != nullptr) frame::invoke_callback(method->i2d, ext_struc, &p);
    }
  }
  // A length of 0 from i2d ends here as well, because no buffer was allocated for it.
  if (ext_len < 0 || ext_der == nullptr) {
    CRYPTO_free(ext_der, source_path, __LINE__);
    raise(X509V3_F_DO_EXT_I2D, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ASN1_OCTET_STRING* ext_oct = ASN1_OCTET_STRING_new();
  if (ext_oct == nullptr) {
    CRYPTO_free(ext_der, source_path, __LINE__);
    raise(X509V3_F_DO_EXT_I2D, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The string now owns ext_der. Freeing ext_oct below releases the bytes too, so ext_der must not
  // be freed separately after this.
  ASN1_STRING_set0(ext_oct, ext_der, ext_len);
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, ext_nid, crit, ext_oct);
  ASN1_OCTET_STRING_free(ext_oct);
  if (ext == nullptr) raise(X509V3_F_DO_EXT_I2D, ERR_R_MALLOC_FAILURE);
  return ext;
}

X509_EXTENSION* do_ext_nconf(CONF* conf, X509V3_CTX* ctx, int ext_nid, int crit, const char* value) {
  if (ext_nid == NID_undef) {
    raise(X509V3_F_DO_EXT_NCONF, X509V3_R_UNKNOWN_EXTENSION_NAME);
    return nullptr;
  }
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(ext_nid);
  if (method == nullptr) {
    raise(X509V3_F_DO_EXT_NCONF, X509V3_R_UNKNOWN_EXTENSION);
    return nullptr;
  }
  void* ext_struc;
  // The first parser slot that is set wins: v2i gets a list of name and value pairs, s2i and r2i
  // the text itself.
  if (method->v2i != nullptr) {
    // "@alt" looks up section "alt", whose list stays with the configuration. Other text is split
    // into a list made here, so only that list is freed.
    const bool section = *value == '@';
    STACK_OF(CONF_VALUE)* nval = section ? NCONF_get_section(conf, value + 1) : X509V3_parse_list(value);
    if (nval == nullptr || sk_CONF_VALUE_num(nval) <= 0) {
      raise(X509V3_F_DO_EXT_NCONF, X509V3_R_INVALID_EXTENSION_STRING);
      ERR_add_error_data(4, "name=", OBJ_nid2sn(ext_nid), ",section=", value);
      if (!section) x509v3_conf_list_free(nval);
      return nullptr;
    }
    ext_struc = frame::invoke_callback(method->v2i, method, ctx, nval);
    if (!section) x509v3_conf_list_free(nval);
  } else if (method->s2i != nullptr) {
    ext_struc = frame::invoke_callback(method->s2i, method, ctx, value);
  } else if (method->r2i != nullptr) {
    if (ctx == nullptr || ctx->db == nullptr || ctx->db_meth == nullptr) {
      raise(X509V3_F_DO_EXT_NCONF, X509V3_R_NO_CONFIG_DATABASE);
      return nullptr;
    }
    ext_struc = frame::invoke_callback(method->r2i, method, ctx, value);
  } else {
    raise(X509V3_F_DO_EXT_NCONF, X509V3_R_EXTENSION_SETTING_NOT_SUPPORTED);
    ERR_add_error_data(2, "name=", OBJ_nid2sn(ext_nid));
    return nullptr;
  }
  if (ext_struc == nullptr) return nullptr;
  X509_EXTENSION* ext = do_ext_i2d(method, ext_nid, crit, ext_struc);
  // The extension holds the encoded bytes, not the structure, so the structure goes even when
  // encoding succeeded.
  x509v3_ext_value_free(method, ext_struc);
  return ext;
}

X509_EXTENSION* v3_generic_extension(const char* ext, const char* value, int crit, int gen_type,
                                     X509V3_CTX* ctx) {
  // The 0 admits registered names as well as dotted numbers, so a generic value works for an
  // extension that has no method.
  ASN1_OBJECT* obj = OBJ_txt2obj(ext, 0);
  if (obj == nullptr) {
    raise(X509V3_F_V3_GENERIC_EXTENSION, X509V3_R_EXTENSION_NAME_ERROR);
    ERR_add_error_data(2, "name=", ext);
    return nullptr;
  }
  unsigned char* ext_der = nullptr;
  long ext_len = 0;
  if (gen_type == 1) {
    ext_der = TOLVANE_hexstr2buf(value, &ext_len);
  } else {
    ASN1_TYPE* typ = ASN1_generate_v3(value, ctx);
    if (typ != nullptr) {
      ext_len = i2d_ASN1_TYPE(typ, &ext_der);
      ASN1_TYPE_free(typ);
      // A failed encoding becomes a null buffer, so it shares the error below with bad hex and bad
      // ASN1 text.
      if (ext_len <= 0) ext_der = nullptr;
    }
  }
  X509_EXTENSION* extension = nullptr;
  if (ext_der == nullptr) {
    raise(X509V3_F_V3_GENERIC_EXTENSION, X509V3_R_EXTENSION_VALUE_ERROR);
    ERR_add_error_data(2, "value=", value);
  } else if (ASN1_OCTET_STRING* oct = ASN1_OCTET_STRING_new(); oct == nullptr) {
    raise(X509V3_F_V3_GENERIC_EXTENSION, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ext_der, source_path, __LINE__);
  } else {
    ASN1_STRING_set0(oct, ext_der, static_cast<int>(ext_len));
    extension = X509_EXTENSION_create_by_OBJ(nullptr, obj, crit, oct);
    ASN1_OCTET_STRING_free(oct);
  }
  ASN1_OBJECT_free(obj);
  return extension;
}

// Every extension of the list with the object of ext goes, freed.
void delete_ext(STACK_OF(X509_EXTENSION)* sk, X509_EXTENSION* ext) {
  // obj is borrowed from ext, so ext must not be an element of sk, or the loop would free the
  // object it searches for.
  const ASN1_OBJECT* obj = X509_EXTENSION_get_object(ext);
  int idx;
  while ((idx = X509v3_get_ext_by_OBJ(sk, obj, -1)) >= 0) X509_EXTENSION_free(X509v3_delete_ext(sk, idx));
}

}  // namespace

extern "C" X509_EXTENSION* X509V3_EXT_nconf(CONF* conf, X509V3_CTX* ctx, const char* name, const char* value) {
  // The order matters: "critical,DER:0500" gives crit 1, then type 1 and the value "0500". Both
  // helpers move the local value pointer, so the error data further down shows the text without
  // the prefix.
  const int crit = check_critical(&value) ? 1 : 0;
  const int ext_type = check_generic(&value);
  if (ext_type != 0) return v3_generic_extension(name, value, crit, ext_type, ctx);
  X509_EXTENSION* ret = do_ext_nconf(conf, ctx, OBJ_sn2nid(name), crit, value);
  if (ret == nullptr) {
    raise(X509V3_F_X509V3_EXT_NCONF, X509V3_R_ERROR_IN_EXTENSION);
    ERR_add_error_data(4, "name=", name, ", value=", value);
  }
  return ret;
}

extern "C" X509_EXTENSION* X509V3_EXT_nconf_nid(CONF* conf, X509V3_CTX* ctx, int ext_nid, const char* value) {
  const int crit = check_critical(&value) ? 1 : 0;
  const int ext_type = check_generic(&value);
  // The generic path takes a name, so the NID is turned into its short name and looked up again
  // there.
  if (ext_type != 0) return v3_generic_extension(OBJ_nid2sn(ext_nid), value, crit, ext_type, ctx);
  return do_ext_nconf(conf, ctx, ext_nid, crit, value);
}

extern "C" X509_EXTENSION* X509V3_EXT_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* name,
                                           const char* value) {
  CONF ctmp;
  // The temporary CONF serves only "@section" lookups during this call; methods that read through
  // ctx use the database set there.
  CONF_set_nconf(&ctmp, conf);
  return X509V3_EXT_nconf(&ctmp, ctx, name, value);
}

extern "C" X509_EXTENSION* X509V3_EXT_conf_nid(TOLVANE_LHASH* conf, X509V3_CTX* ctx, int ext_nid,
                                               const char* value) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return X509V3_EXT_nconf_nid(&ctmp, ctx, ext_nid, value);
}

extern "C" X509_EXTENSION* X509V3_EXT_i2d(int ext_nid, int crit, void* ext_struc) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(ext_nid);
  if (method == nullptr) {
    raise(X509V3_F_X509V3_EXT_I2D, X509V3_R_UNKNOWN_EXTENSION);
    return nullptr;
  }
  return do_ext_i2d(method, ext_nid, crit, ext_struc);
}

// Entries are handled one at a time. After a failure the extensions already added stay in *sk,
// which the caller must free. A null sk only checks that the section can be built.
extern "C" int X509V3_EXT_add_nconf_sk(CONF* conf, X509V3_CTX* ctx, const char* section,
                                       STACK_OF(X509_EXTENSION)** sk) {
  STACK_OF(CONF_VALUE)* nval = NCONF_get_section(conf, section);
  if (nval == nullptr) return 0;
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(nval, i);
    X509_EXTENSION* ext = X509V3_EXT_nconf(conf, ctx, val->name, val->value);
    if (ext == nullptr) return 0;
    if (sk != nullptr) {
      // The list may already hold entries from this same section, so in replace mode the last of
      // several with one type remains.
      if (ctx != nullptr && ctx->flags == X509V3_CTX_REPLACE && *sk != nullptr) delete_ext(*sk, ext);
      if (X509v3_add_ext(sk, ext, -1) == nullptr) {
        X509_EXTENSION_free(ext);
        return 0;
      }
    }
    // X509v3_add_ext stores a duplicate, so this one is freed on success as well.
    X509_EXTENSION_free(ext);
  }
  return 1;
}

extern "C" void X509V3_set_ctx(X509V3_CTX* ctx, X509* issuer, X509* subj, struct X509_req_st* req, X509_CRL* crl,
                               int flags) {
  // db and db_meth are left as they were; X509V3_set_nconf or X509V3_set_conf_lhash sets them.
  ctx->issuer_cert = issuer;
  ctx->subject_cert = subj;
  ctx->subject_req = req;
  ctx->crl = crl;
  ctx->flags = flags;
}
