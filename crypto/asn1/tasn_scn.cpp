// The scan context: a caller-owned record of the current item, template,
// flags and application data.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_scn";

}  // namespace

struct asn1_sctx_st {
  const ASN1_ITEM* it;
  const ASN1_TEMPLATE* tt;
  unsigned long flags;
  // Scan state that no operation fills.
  int skidx;
  int depth;
  const char* sname;
  const char* fname;
  int prim_type;
  ASN1_VALUE** field;
  int (*scan_cb)(ASN1_SCTX* ctx);
  void* app_data;
};

extern "C" ASN1_SCTX* ASN1_SCTX_new(int (*scan_cb)(ASN1_SCTX* ctx)) {
  auto* ret = static_cast<ASN1_SCTX*>(CRYPTO_zalloc(sizeof(ASN1_SCTX), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_SCTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->scan_cb = scan_cb;
  return ret;
}

extern "C" void ASN1_SCTX_free(ASN1_SCTX* p) { CRYPTO_free(p, source_path, __LINE__); }
extern "C" const ASN1_ITEM* ASN1_SCTX_get_item(ASN1_SCTX* p) { return p->it; }
extern "C" const ASN1_TEMPLATE* ASN1_SCTX_get_template(ASN1_SCTX* p) { return p->tt; }
extern "C" unsigned long ASN1_SCTX_get_flags(ASN1_SCTX* p) { return p->flags; }
extern "C" void ASN1_SCTX_set_app_data(ASN1_SCTX* p, void* data) { p->app_data = data; }
extern "C" void* ASN1_SCTX_get_app_data(ASN1_SCTX* p) { return p->app_data; }
