// The path check of AS identifiers: each certificate's numbers and routing
// domain identifiers within its issuer's, none inherited at the anchor.
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_asid_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "crypto/x509v3/v3_resource_report.h"
#include "tolvane/x509v3.h"

namespace {

using x509_vfy_code::invalid_extension;
using x509_vfy_code::unnested_resource;

// Caching fills rfc3779_asid, so it has to run before the field is read. The certificate keeps
// ownership; null means that the extension is absent or did not decode.
ASIdentifiers* identifiers_of(X509* x) {
  x509v3_cache_extensions(x);
  return x->rfc3779_asid;
}

// What the certificates below still claim of one kind.
struct claim {
  // Borrowed from ext or a certificate and not freed here; null while no list is claimed.
  ASIdOrRanges* child = nullptr;
  // Set until an issuer with a list of its own is reached.
  bool inherit = false;

  explicit claim(const ASIdentifierChoice* choice) {
    if (choice == nullptr) return;
    if (choice->type == ASIdentifierChoice_inherit) inherit = true;
    if (choice->type == ASIdentifierChoice_asIdsOrRanges) child = choice->u.asIdsOrRanges;
  }

  // The issuer's choice of this kind; false when the check ends.
  bool against(resource_check::reporter& r, const ASIdentifierChoice* parent, int depth, X509* x) {
    // When the report lets the check go on, the claim is dropped, so issuers further up are not
    // measured against it again.
    if (parent == nullptr && child != nullptr) {
      if (!r.report(unnested_resource, depth, x)) return false;
      child = nullptr;
      inherit = false;
    }
    // An inheriting issuer sets no limit, and the claim passes unchanged to the one above it.
    if (parent == nullptr || parent->type != ASIdentifierChoice_asIdsOrRanges) return true;
    if (inherit || asid_contains(parent->u.asIdsOrRanges, child)) {
      // From here up the issuer's list is what must be covered: a leaf with 5 under an issuer with
      // 1-10 makes 1-10 the claim on the next issuer. An inherited claim becomes a real list in
      // the same way.
      child = parent->u.asIdsOrRanges;
      inherit = false;
      return true;
    }
    return r.report(unnested_resource, depth, x);
  }
};

bool inherits(const ASIdentifierChoice* choice) {
  return choice != nullptr && choice->type == ASIdentifierChoice_inherit;
}

// With a null ext the claim comes from the first certificate and the walk starts at the second.
// With ext given, i begins at -1, so the first certificate is already checked as an issuer.
int asid_validate_path_internal(X509_STORE_CTX* ctx, STACK_OF(X509)* chain, ASIdentifiers* ext) {
  if (!resource_check::usable(ctx, chain, ext)) return 0;
  resource_check::reporter r{ctx};
  int i = -1;
  X509* x = nullptr;
  if (ext == nullptr) {
    i = 0;
    x = sk_X509_value(chain, 0);
    if ((ext = identifiers_of(x)) == nullptr) return 1;
  }
  if (!X509v3_asid_is_canonical(ext) && !r.report(invalid_extension, i, x)) return r.result;
  claim as(ext->asnum), rdi(ext->rdi);
  for (++i; i < sk_X509_num(chain); ++i) {
    x = sk_X509_value(chain, i);
    if (x == nullptr) {
      if (ctx != nullptr) ctx->error = x509_vfy_code::unspecified;
      return 0;
    }
    ASIdentifiers* parent = identifiers_of(x);
    if (parent == nullptr) {
      if ((as.child != nullptr || rdi.child != nullptr) && !r.report(unnested_resource, i, x)) return r.result;
      continue;
    }
    if (!X509v3_asid_is_canonical(parent) && !r.report(invalid_extension, i, x)) return r.result;
    if (!as.against(r, parent->asnum, i, x) || !rdi.against(r, parent->rdi, i, x)) return r.result;
  }
  // The trust anchor cannot inherit.
  const int anchor_depth = i - 1;
  // x is the last certificate of the chain, and its extensions were cached on the way, so the
  // field is read directly.
  ASIdentifiers* anchor = x->rfc3779_asid;
  if (anchor != nullptr) {
    if (inherits(anchor->asnum) && !r.report(unnested_resource, anchor_depth, x)) return r.result;
    if (inherits(anchor->rdi) && !r.report(unnested_resource, anchor_depth, x)) return r.result;
  }
  return r.result;
}

}  // namespace

extern "C" int X509v3_asid_validate_path(X509_STORE_CTX* ctx) {
  if (ctx == nullptr) return 0;
  if (ctx->chain == nullptr || sk_X509_num(ctx->chain) == 0 || ctx->verify_cb == nullptr) {
    ctx->error = x509_vfy_code::unspecified;
    return 0;
  }
  return asid_validate_path_internal(ctx, ctx->chain, nullptr);
}

// Runs the same walk without a store context, with ext as the claim. A null ext claims nothing and
// passes, even with no chain.
extern "C" int X509v3_asid_validate_resource_set(STACK_OF(X509)* chain, ASIdentifiers* ext, int allow_inheritance) {
  if (ext == nullptr) return 1;
  if (chain == nullptr || sk_X509_num(chain) == 0) return 0;
  if (!allow_inheritance && X509v3_asid_inherits(ext)) return 0;
  return asid_validate_path_internal(nullptr, chain, ext);
}
