// The name checks of a chain: proxy subject names and the name
// constraints of every CA over the certificates below it.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_later.h"
#include "crypto/x509/x509_vfy_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_vfy_names";

// A proxy certificate's subject is its issuer's name plus one commonName
// in an RDN of its own: 0 when it is, 72 when not, 17 when out of memory.
int proxy_subject_code(X509* x) {
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME* issuer = X509_get_issuer_name(x);
  const int last_loc = X509_NAME_entry_count(subject) - 1;
  if (last_loc < 1 || X509_NAME_entry_count(subject) != X509_NAME_entry_count(issuer) + 1 ||
      X509_NAME_ENTRY_set(X509_NAME_get_entry(subject, last_loc)) ==
          X509_NAME_ENTRY_set(X509_NAME_get_entry(subject, last_loc - 1)))
    return x509_vfy_code::proxy_subject_name_violation;
  X509_NAME* rest = X509_NAME_dup(subject);
  if (rest == nullptr) return x509_vfy_code::out_of_mem;
  X509_NAME_ENTRY* last = X509_NAME_delete_entry(rest, last_loc);
  const bool ok = last != nullptr && OBJ_obj2nid(X509_NAME_ENTRY_get_object(last)) == NID_commonName &&
                  X509_NAME_cmp(rest, issuer) == 0;
  X509_NAME_ENTRY_free(last);
  X509_NAME_free(rest);
  return ok ? 0 : x509_vfy_code::proxy_subject_name_violation;
}

bool has_dns_alt_name(const X509* x) {
  for (int i = 0; i < sk_GENERAL_NAME_num(x->altname); ++i) {
    if (sk_GENERAL_NAME_value(x->altname, i)->type == GEN_DNS) return true;
  }
  return false;
}

// The common names of the leaf are constrained as host names unless the
// parameters say never, or it has DNS names and they do not say always.
bool check_leaf_cn(X509_STORE_CTX* ctx, const X509* leaf) {
  const unsigned int hostflags = ctx->param->hostflags;
  if ((hostflags & X509_CHECK_FLAG_NEVER_CHECK_SUBJECT) != 0) return false;
  return (hostflags & X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT) != 0 || !has_dns_alt_name(leaf);
}

}  // namespace

int check_name_constraints(X509_STORE_CTX* ctx) {
  const int last = sk_X509_num(ctx->chain) - 1;
  for (int i = last; i >= 0; --i) {
    X509* x = sk_X509_value(ctx->chain, i);
    // Self-issued CAs are not constrained by the names above them.
    if (i != 0 && (x->ex_flags & EXFLAG_SI) != 0) continue;

    if ((x->ex_flags & EXFLAG_PROXY) != 0) {
      const int code = proxy_subject_code(x);
      if (code == x509_vfy_code::out_of_mem) {
        err_raise(ERR_LIB_X509, X509_F_CHECK_NAME_CONSTRAINTS, ERR_R_MALLOC_FAILURE, source_path);
        ctx->error = code;
        return 0;
      }
      if (code != 0 && verify_cb_cert(ctx, x, i, code) == 0) return 0;
    }

    for (int j = last; j > i; --j) {
      struct NAME_CONSTRAINTS_st* nc = sk_X509_value(ctx->chain, j)->nc;
      if (nc == nullptr) continue;
      if (NAME_CONSTRAINTS_check == nullptr || NAME_CONSTRAINTS_check_CN == nullptr) {
        // Constraints that cannot be evaluated here are not met.
        ctx->error = x509_vfy_code::unspecified;
        return 0;
      }
      int rv = NAME_CONSTRAINTS_check(x, nc);
      if (rv == 0 && i == 0 && check_leaf_cn(ctx, x)) rv = NAME_CONSTRAINTS_check_CN(x, nc);
      if (rv == x509_vfy_code::out_of_mem) {
        ctx->error = rv;
        return 0;
      }
      if (rv != 0 && verify_cb_cert(ctx, x, i, rv) == 0) return 0;
    }
  }
  return 1;
}
