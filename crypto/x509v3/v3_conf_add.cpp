// Extensions of a configuration section added to a certificate, CRL or
// request. The section is built whole first, so a refused entry leaves the
// record as it was.
#include "tolvane/conf.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// The section's extensions, replacing those of the same type already there
// when the context asks for it; add and remove act on the record's list.
template <typename Record>
int add_section(CONF* conf, X509V3_CTX* ctx, const char* section, Record* record,
                int (*find)(const Record*, const ASN1_OBJECT*, int), X509_EXTENSION* (*remove)(Record*, int),
                int (*add)(Record*, X509_EXTENSION*, int)) {
  STACK_OF(X509_EXTENSION)* exts = nullptr;
  int ok = X509V3_EXT_add_nconf_sk(conf, ctx, section, &exts);
  for (int i = 0; ok && record != nullptr && i < sk_X509_EXTENSION_num(exts); i++) {
    X509_EXTENSION* ext = sk_X509_EXTENSION_value(exts, i);
    if (ctx != nullptr && ctx->flags == X509V3_CTX_REPLACE) {
      int at;
      while ((at = find(record, X509_EXTENSION_get_object(ext), -1)) >= 0) X509_EXTENSION_free(remove(record, at));
    }
    ok = add(record, ext, -1);
  }
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ok;
}

}  // namespace

extern "C" int X509V3_EXT_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509* cert) {
  return add_section(conf, ctx, section, cert, X509_get_ext_by_OBJ, X509_delete_ext, X509_add_ext);
}

extern "C" int X509V3_EXT_CRL_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509_CRL* crl) {
  return add_section(conf, ctx, section, crl, X509_CRL_get_ext_by_OBJ, X509_CRL_delete_ext, X509_CRL_add_ext);
}

// A request keeps its extensions as one attribute, added from a list of
// its own.
extern "C" int X509V3_EXT_REQ_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509_REQ* req) {
  STACK_OF(X509_EXTENSION)* exts = nullptr;
  int ok = X509V3_EXT_add_nconf_sk(conf, ctx, section, req != nullptr ? &exts : nullptr);
  if (ok && req != nullptr) ok = X509_REQ_add_extensions(req, exts);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ok;
}

// The same over a bare value table, through a configuration object bound to it.
extern "C" int X509V3_EXT_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section,
                                   X509* cert) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return X509V3_EXT_add_nconf(&ctmp, ctx, section, cert);
}

extern "C" int X509V3_EXT_CRL_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section,
                                       X509_CRL* crl) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return X509V3_EXT_CRL_add_nconf(&ctmp, ctx, section, crl);
}

extern "C" int X509V3_EXT_REQ_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section,
                                       X509_REQ* req) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return X509V3_EXT_REQ_add_nconf(&ctmp, ctx, section, req);
}
