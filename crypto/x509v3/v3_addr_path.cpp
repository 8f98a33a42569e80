// The path check of address blocks: each certificate's blocks within its
// issuer's, inheritance resolved up the chain, none left at the anchor.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_addr_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "crypto/x509v3/v3_resource_report.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_addr_path";

using x509_vfy_code::invalid_extension;
using x509_vfy_code::unnested_resource;

IPAddrBlocks* blocks_of(X509* x) {
  x509v3_cache_extensions(x);
  return x->rfc3779_addr;
}

// The working list: a sorted copy, so that a certificate's cached set is
// never reordered while others may read it.
IPAddrBlocks* sorted_copy(IPAddrBlocks* blocks) {
  IPAddrBlocks* copy = sk_IPAddressFamily_dup(blocks);
  if (copy == nullptr) return nullptr;
  sk_IPAddressFamily_set_cmp_func(copy, IPAddressFamily_cmp);
  sk_IPAddressFamily_sort(copy);
  return copy;
}

// Checks one issuer's set against the working list, replacing entries the
// issuer's families now stand for; false when the check ends.
bool check_issuer(resource_check::reporter& r, IPAddrBlocks* child, X509* x, int depth) {
  IPAddrBlocks* parent = blocks_of(x);
  if (!X509v3_addr_is_canonical(parent) && !r.report(invalid_extension, depth, x)) return false;
  for (int j = 0; j < sk_IPAddressFamily_num(child); ++j) {
    IPAddressFamily* fc = sk_IPAddressFamily_value(child, j);
    const int child_type = addr_choice_type(fc);
    IPAddressFamily* fp = parent != nullptr ? addr_find_family(parent, fc) : nullptr;
    if (fp == nullptr) {
      // Without a set, or without the family, only inheritance may pass.
      const bool refused = parent == nullptr ? child_type != IPAddressChoice_inherit
                                             : child_type == IPAddressChoice_addressesOrRanges;
      if (refused) return r.report(unnested_resource, depth, x);
      continue;
    }
    if (addr_choice_type(fp) != IPAddressChoice_addressesOrRanges) continue;
    if (child_type == IPAddressChoice_inherit ||
        addr_contains(fp->ipAddressChoice->u.addressesOrRanges,
                      child_type == IPAddressChoice_addressesOrRanges ? fc->ipAddressChoice->u.addressesOrRanges
                                                                      : nullptr,
                      length_from_afi(X509v3_addr_get_afi(fc))))
      sk_IPAddressFamily_set(child, j, fp);
    else if (!r.report(unnested_resource, depth, x))
      return false;
  }
  return true;
}

int addr_validate_path_internal(X509_STORE_CTX* ctx, STACK_OF(X509)* chain, IPAddrBlocks* ext) {
  if (!resource_check::usable(ctx, chain, ext)) return 0;
  resource_check::reporter r{ctx};
  int i = -1;
  X509* x = nullptr;
  if (ext == nullptr) {
    i = 0;
    x = sk_X509_value(chain, 0);
    if ((ext = blocks_of(x)) == nullptr) return 1;
  }
  if (!X509v3_addr_is_canonical(ext) && !r.report(invalid_extension, i, x)) return r.result;
  IPAddrBlocks* child = sorted_copy(ext);
  if (child == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_ADDR_VALIDATE_PATH_INTERNAL, ERR_R_MALLOC_FAILURE, source_path);
    if (ctx != nullptr) ctx->error = x509_vfy_code::out_of_mem;
    return 0;
  }
  bool going = true;
  for (++i; going && i < sk_X509_num(chain); ++i) {
    x = sk_X509_value(chain, i);
    going = check_issuer(r, child, x, i);
  }
  // The trust anchor cannot inherit what the working list still needs.
  const int anchor_depth = i - 1;
  IPAddrBlocks* anchor = going ? x->rfc3779_addr : nullptr;
  for (int j = 0; j < sk_IPAddressFamily_num(anchor); ++j) {
    IPAddressFamily* fp = sk_IPAddressFamily_value(anchor, j);
    if (addr_choice_type(fp) == IPAddressChoice_inherit && addr_find_family(child, fp) != nullptr &&
        !r.report(unnested_resource, anchor_depth, x))
      break;
  }
  sk_IPAddressFamily_free(child);
  return r.result;
}

}  // namespace

extern "C" int X509v3_addr_validate_path(X509_STORE_CTX* ctx) {
  if (ctx == nullptr) return 0;
  if (ctx->chain == nullptr || sk_X509_num(ctx->chain) == 0 || ctx->verify_cb == nullptr) {
    ctx->error = x509_vfy_code::unspecified;
    return 0;
  }
  return addr_validate_path_internal(ctx, ctx->chain, nullptr);
}

extern "C" int X509v3_addr_validate_resource_set(STACK_OF(X509)* chain, IPAddrBlocks* ext, int allow_inheritance) {
  if (ext == nullptr) return 1;
  if (chain == nullptr || sk_X509_num(chain) == 0) return 0;
  if (!allow_inheritance && X509v3_addr_inherits(ext)) return 0;
  return addr_validate_path_internal(nullptr, chain, ext);
}
