// Key-encoding records of engines found by their PEM name.
#include <cstring>

#include "crypto/asn1/ameth_local.h"
#include "crypto/ctype.h"
#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

namespace {

// Finds a key-encoding record by comparing PEM names without regard to case. One entry point asks
// a single engine, going through the identifiers its selector lists; the other walks the global
// table of engines under the engine lock, with look_in_pile storing the first match in a
// find_str_walk.
ENGINE_RAISER("crypto/engine/eng_asn1_str")

bool pem_name_matches(const EVP_PKEY_ASN1_METHOD* ameth, const char* str, int len) {
  // len must be a real length by now: only ENGINE_get_pkey_asn1_meth_str turns -1 into the length
  // of the string.
  return ameth != nullptr && ameth->pem_str != nullptr &&
         tolv_equal_ignoring_case(ameth->pem_str, std::string_view(str, static_cast<size_t>(len)));
}

struct find_str_walk {
  const char* str;
  int len;
  ENGINE* e;
  const EVP_PKEY_ASN1_METHOD* ameth;
};

void look_in_pile(int nid, TOLVANE_STACK* sk, ENGINE*, void* arg) {
  auto* walk = static_cast<find_str_walk*>(arg);
  // The callback returns nothing and so cannot stop the walk; later piles are skipped here and the
  // first match stands.
  if (walk->ameth != nullptr) return;
  for (int i = 0; i < TOLVANE_sk_num(sk); ++i) {
    auto* e = static_cast<ENGINE*>(TOLVANE_sk_value(sk, i));
    EVP_PKEY_ASN1_METHOD* ameth = nullptr;
    frame::invoke_callback(e->pkey_asn1_meths, e, &ameth, static_cast<const int**>(nullptr), nid);
    if (pem_name_matches(ameth, walk->str, walk->len)) {
      walk->e = e;
      walk->ameth = ameth;
      return;
    }
  }
}

}  // namespace

extern "C" const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth_str(ENGINE* e, const char* str, int len) {
  ENGINE_PKEY_ASN1_METHS_PTR selector = e->pkey_asn1_meths;
  if (selector == nullptr) return nullptr;
  if (len == -1) len = static_cast<int>(std::strlen(str));
  const int* nids = nullptr;
  // A null record pointer asks the selector for its identifier list and count; the calls in the
  // loop ask for one record by identifier.
  const int count = frame::invoke_callback(selector, e, static_cast<EVP_PKEY_ASN1_METHOD**>(nullptr), &nids, 0);
  // The record pointer is not cleared between identifiers: a selector that
  // answers 0 without storing leaves the previous record to be looked at.
  EVP_PKEY_ASN1_METHOD* ameth = nullptr;
  for (int i = 0; i < count; ++i) {
    frame::invoke_callback(selector, e, &ameth, static_cast<const int**>(nullptr), nids[i]);
    if (pem_name_matches(ameth, str, len)) return ameth;
  }
  return nullptr;
}

extern "C" const EVP_PKEY_ASN1_METHOD* ENGINE_pkey_asn1_find_str(ENGINE** pe, const char* str, int len) {
  if (!engine_lock_ready()) {
    raise(ENGINE_F_ENGINE_PKEY_ASN1_FIND_STR, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  find_str_walk walk{str, len, nullptr, nullptr};
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  if (*engine_pkey_asn1_meth_table() != nullptr) {
    engine_table_doall(*engine_pkey_asn1_meth_table(), look_in_pile, &walk);
  }
  // The reference is taken before the lock is released, so the engine cannot vanish in between.
  // The caller owns it and must release it; without a match *pe becomes null.
  if (walk.e != nullptr) walk.e->struct_ref++;
  *pe = walk.e;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return walk.ameth;
}
