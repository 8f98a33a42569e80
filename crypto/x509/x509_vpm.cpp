// Verification parameters: the record, its setters and the merge of one
// set into another.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_vfy_local.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_vpm";

void free_text(void* p) { CRYPTO_free(p, source_path, __LINE__); }

void free_hosts(TOLVANE_STACK* hosts) { TOLVANE_sk_pop_free(hosts, free_text); }

void* copy_text(const void* p) { return CRYPTO_strdup(static_cast<const char*>(p), source_path, __LINE__); }

// The copy rule of the e-mail address and the IP address: null stores
// null, length 0 means up to the NUL; the old value stays on failure.
template <class T>
int set1_bytes(T** dest, size_t* dest_len, const T* src, size_t srclen) {
  // The copy is made before the old value is freed, so src may point into *dest. It holds exactly
  // srclen bytes with no terminator added, so readers must go by *dest_len.
  T* copy = nullptr;
  if (src != nullptr) {
    if (srclen == 0) srclen = std::strlen(reinterpret_cast<const char*>(src));
    copy = static_cast<T*>(CRYPTO_memdup(src, srclen, source_path, __LINE__));
    if (copy == nullptr) return 0;
  } else {
    srclen = 0;
  }
  CRYPTO_free(*dest, source_path, __LINE__);
  *dest = copy;
  *dest_len = srclen;
  return 1;
}

// Shared by the set1 and add1 host calls. param->hosts is either null or holds at least one name;
// inheritance relies on this, as it takes null to mean that no hosts were set.
int add_host(X509_VERIFY_PARAM* param, bool replace, const char* name, size_t namelen) {
  if (name != nullptr && namelen == 0) namelen = std::strlen(name);
  // An inner NUL would make the name compare shorter than it is given.
  if (name != nullptr && namelen > 0 &&
      std::memchr(name, '\0', namelen > 1 ? namelen - 1 : namelen) != nullptr) {
    return 0;
  }
  // One trailing NUL counted in the length is tolerated: "example.com" given with length 12 is
  // stored as 11 characters. A lone NUL of length 1 was already refused by the test above, which
  // then looks at that single byte.
  if (name != nullptr && namelen > 0 && name[namelen - 1] == '\0') --namelen;
  // A name with an inner NUL has returned before this point, so a refused name leaves the existing
  // list as it was.
  if (replace) {
    free_hosts(param->hosts);
    param->hosts = nullptr;
  }
  // A null or empty name is a success that adds nothing; when replacing, it is the way to clear
  // the list.
  if (name == nullptr || namelen == 0) return 1;
  char* copy = CRYPTO_strndup(name, namelen, source_path, __LINE__);
  if (copy == nullptr) return 0;
  if (param->hosts == nullptr && (param->hosts = TOLVANE_sk_new_null()) == nullptr) {
    CRYPTO_free(copy, source_path, __LINE__);
    return 0;
  }
  if (!TOLVANE_sk_push(param->hosts, copy)) {
    CRYPTO_free(copy, source_path, __LINE__);
    // An empty list here is the one just created, so it goes too, and hosts returns to null.
    if (TOLVANE_sk_num(param->hosts) == 0) {
      TOLVANE_sk_free(param->hosts);
      param->hosts = nullptr;
    }
    return 0;
  }
  return 1;
}

// Whether a field comes over from src: always when overwriting, else
// when src has it set and dest either has not or defaults give way.
template <class T>
bool takes(const T& dest_value, const T& src_value, const T& unset, bool to_default, bool to_overwrite) {
  // With unset -1, a dest of 5 and a src of 100, dest stays 5, but becomes 100 under to_default. A
  // src of -1 gets through only when overwriting, which then resets dest to unset.
  return to_overwrite || (src_value != unset && (to_default || dest_value == unset));
}

}  // namespace

extern "C" X509_VERIFY_PARAM* X509_VERIFY_PARAM_new(void) {
  auto* param = static_cast<X509_VERIFY_PARAM*>(CRYPTO_zalloc(sizeof(X509_VERIFY_PARAM), source_path, __LINE__));
  if (param == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_VERIFY_PARAM_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // These are the values that inheritance treats as unset. Depth and level use -1 so that 0
  // remains a real setting; the remaining fields are unset when zero or null, which the zeroed
  // allocation provides.
  param->trust = X509_TRUST_DEFAULT;
  param->depth = -1;
  param->auth_level = -1;
  return param;
}

// Frees everything the record points to, name included, so it is only for records from
// X509_VERIFY_PARAM_new. The built-in table sets are constants with literal names and must not be
// passed here.
extern "C" void X509_VERIFY_PARAM_free(X509_VERIFY_PARAM* param) {
  if (param == nullptr) return;
  sk_ASN1_OBJECT_pop_free(param->policies, ASN1_OBJECT_free);
  free_hosts(param->hosts);
  CRYPTO_free(param->peername, source_path, __LINE__);
  CRYPTO_free(param->email, source_path, __LINE__);
  CRYPTO_free(param->ip, source_path, __LINE__);
  CRYPTO_free(param->name, source_path, __LINE__);
  CRYPTO_free(param, source_path, __LINE__);
}

// Merges src into dest under the inheritance flags of both records, so either side can lock the
// merge or widen it. A null src is a success without effect. A return of 0 means a copy failed
// midway: fields handled before it have already changed.
extern "C" int X509_VERIFY_PARAM_inherit(X509_VERIFY_PARAM* dest, const X509_VERIFY_PARAM* src) {
  if (src == nullptr) return 1;
  const uint32_t f = dest->inh_flags | src->inh_flags;
  // The flags are cleared for later merges only; this one still runs on the union saved in f. It
  // happens before the lock test, so a locked merge uses up the one-time flags as well.
  if (f & X509_VP_FLAG_ONCE) dest->inh_flags = 0;
  if (f & X509_VP_FLAG_LOCKED) return 1;
  const bool to_default = (f & X509_VP_FLAG_DEFAULT) != 0;
  const bool to_overwrite = (f & X509_VP_FLAG_OVERWRITE) != 0;
  auto copy_field = [&](auto& d, const auto& s, auto unset) {
    if (takes(d, s, unset, to_default, to_overwrite)) d = s;
  };
  copy_field(dest->purpose, src->purpose, 0);
  copy_field(dest->trust, src->trust, X509_TRUST_DEFAULT);
  copy_field(dest->depth, src->depth, -1);
  copy_field(dest->auth_level, src->auth_level, -1);

  // A destination with its own verification time keeps it.
  if (to_overwrite || !(dest->flags & X509_V_FLAG_USE_CHECK_TIME)) {
    dest->check_time = src->check_time;
    // The flag is dropped along with the old time, and comes back through the OR below only if src
    // has it. Otherwise check_time would be taken as set when src never set one.
    dest->flags &= ~static_cast<unsigned long>(X509_V_FLAG_USE_CHECK_TIME);
  }
  // The reset has to precede the OR, or it would wipe the flags just taken from src.
  if (f & X509_VP_FLAG_RESET_FLAGS) dest->flags = 0;
  dest->flags |= src->flags;

  // This follows the flag merge because X509_VERIFY_PARAM_set1_policies turns on the policy check
  // flag, which a reset afterwards would lose. Pointers are compared, not contents: a null list is
  // an unset one.
  if (takes<const void*>(dest->policies, src->policies, nullptr, to_default, to_overwrite) &&
      !X509_VERIFY_PARAM_set1_policies(dest, src->policies)) {
    return 0;
  }
  copy_field(dest->hostflags, src->hostflags, 0u);
  if (takes<const void*>(dest->hosts, src->hosts, nullptr, to_default, to_overwrite)) {
    free_hosts(dest->hosts);
    dest->hosts = nullptr;
    // Reached with null src hosts only when overwriting, and dest is then left without hosts.
    if (src->hosts != nullptr) {
      dest->hosts = TOLVANE_sk_deep_copy(src->hosts, copy_text, free_text);
      if (dest->hosts == nullptr) return 0;
    }
  }
  if (takes<const void*>(dest->email, src->email, nullptr, to_default, to_overwrite) &&
      !set1_bytes(&dest->email, &dest->emaillen, src->email, src->emaillen)) {
    return 0;
  }
  if (takes<const void*>(dest->ip, src->ip, nullptr, to_default, to_overwrite) &&
      !X509_VERIFY_PARAM_set1_ip(dest, src->ip, src->iplen)) {
    return 0;
  }
  return 1;
}

// Adding the default flag lets each value that is set in from replace the one in to, while unset
// values leave it alone. Flag bits are still combined, and a lock on either record still stops the
// copy.
extern "C" int X509_VERIFY_PARAM_set1(X509_VERIFY_PARAM* to, const X509_VERIFY_PARAM* from) {
  const uint32_t save = to->inh_flags;
  to->inh_flags |= X509_VP_FLAG_DEFAULT;
  const int ret = X509_VERIFY_PARAM_inherit(to, from);
  // Restoring the saved value also undoes the clearing that a one-time flag causes inside the
  // merge.
  to->inh_flags = save;
  return ret;
}

extern "C" int X509_VERIFY_PARAM_set1_name(X509_VERIFY_PARAM* param, const char* name) {
  char* copy = nullptr;
  // Duplicating before the free below keeps the old name on failure and allows name to be
  // param->name itself. A null name clears the field.
  if (name != nullptr && (copy = CRYPTO_strdup(name, source_path, __LINE__)) == nullptr) return 0;
  CRYPTO_free(param->name, source_path, __LINE__);
  param->name = copy;
  return 1;
}

extern "C" int X509_VERIFY_PARAM_set_flags(X509_VERIFY_PARAM* param, unsigned long flags) {
  param->flags |= flags;
  // Any policy option implies the policy check itself. Clearing that option later does not take
  // the implied flag back; it has to be cleared by name.
  if (flags & X509_V_FLAG_POLICY_MASK) param->flags |= X509_V_FLAG_POLICY_CHECK;
  return 1;
}

extern "C" int X509_VERIFY_PARAM_clear_flags(X509_VERIFY_PARAM* param, unsigned long flags) {
  param->flags &= ~flags;
  return 1;
}

extern "C" unsigned long X509_VERIFY_PARAM_get_flags(X509_VERIFY_PARAM* param) { return param->flags; }

extern "C" uint32_t X509_VERIFY_PARAM_get_inh_flags(const X509_VERIFY_PARAM* param) { return param->inh_flags; }

extern "C" int X509_VERIFY_PARAM_set_inh_flags(X509_VERIFY_PARAM* param, uint32_t flags) {
  param->inh_flags = flags;
  return 1;
}

extern "C" int X509_VERIFY_PARAM_set_purpose(X509_VERIFY_PARAM* param, int purpose) {
  return X509_PURPOSE_set(&param->purpose, purpose);
}

extern "C" int X509_VERIFY_PARAM_set_trust(X509_VERIFY_PARAM* param, int trust) {
  return X509_TRUST_set(&param->trust, trust);
}

extern "C" void X509_VERIFY_PARAM_set_depth(X509_VERIFY_PARAM* param, int depth) { param->depth = depth; }

extern "C" int X509_VERIFY_PARAM_get_depth(const X509_VERIFY_PARAM* param) { return param->depth; }

extern "C" void X509_VERIFY_PARAM_set_auth_level(X509_VERIFY_PARAM* param, int auth_level) {
  param->auth_level = auth_level;
}

extern "C" int X509_VERIFY_PARAM_get_auth_level(const X509_VERIFY_PARAM* param) { return param->auth_level; }

extern "C" void X509_VERIFY_PARAM_set_time(X509_VERIFY_PARAM* param, time_t t) {
  param->check_time = t;
  // x509_check_cert_time reads check_time only under this flag; without it the stored time has no
  // effect.
  param->flags |= X509_V_FLAG_USE_CHECK_TIME;
}

// Returns the stored field whether or not the flag is set, so 0 may just mean that no time was
// given.
extern "C" time_t X509_VERIFY_PARAM_get_time(const X509_VERIFY_PARAM* param) { return param->check_time; }

// On success the list owns policy and frees it with the record; on failure it still belongs to the
// caller. Unlike X509_VERIFY_PARAM_set1_policies, this does not turn on the policy check flag.
extern "C" int X509_VERIFY_PARAM_add0_policy(X509_VERIFY_PARAM* param, ASN1_OBJECT* policy) {
  if (param->policies == nullptr && (param->policies = sk_ASN1_OBJECT_new_null()) == nullptr) return 0;
  return sk_ASN1_OBJECT_push(param->policies, policy) > 0;
}

extern "C" int X509_VERIFY_PARAM_set1_policies(X509_VERIFY_PARAM* param, STACK_OF(ASN1_OBJECT)* policies) {
  if (param == nullptr) return 0;
  STACK_OF(ASN1_OBJECT)* copy = nullptr;
  if (policies != nullptr) {
    // Built aside, so that a failure keeps the list there was.
    if ((copy = sk_ASN1_OBJECT_new_null()) == nullptr) return 0;
    for (int i = 0; i < sk_ASN1_OBJECT_num(policies); ++i) {
      ASN1_OBJECT* oid = OBJ_dup(sk_ASN1_OBJECT_value(policies, i));
      if (oid == nullptr || !sk_ASN1_OBJECT_push(copy, oid)) {
        // An object that was not pushed is not in copy yet, so freeing the list would miss it.
        ASN1_OBJECT_free(oid);
        sk_ASN1_OBJECT_pop_free(copy, ASN1_OBJECT_free);
        return 0;
      }
    }
  }
  sk_ASN1_OBJECT_pop_free(param->policies, ASN1_OBJECT_free);
  param->policies = copy;
  // An empty but non-null list also turns the check on. Passing null removes the list and leaves
  // the flag as it was.
  if (copy != nullptr) param->flags |= X509_V_FLAG_POLICY_CHECK;
  return 1;
}

extern "C" int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM* param, const char* name, size_t namelen) {
  return add_host(param, true, name, namelen);
}

extern "C" int X509_VERIFY_PARAM_add1_host(X509_VERIFY_PARAM* param, const char* name, size_t namelen) {
  return add_host(param, false, name, namelen);
}

extern "C" void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM* param, unsigned int flags) {
  param->hostflags = flags;
}

extern "C" unsigned int X509_VERIFY_PARAM_get_hostflags(const X509_VERIFY_PARAM* param) {
  return param->hostflags;
}

extern "C" char* X509_VERIFY_PARAM_get0_peername(X509_VERIFY_PARAM* param) { return param->peername; }

// Hands the string over without copying: to frees its old name and becomes the owner, and from is
// set to null so that the string is not freed twice. A null from just clears the name in to.
extern "C" void X509_VERIFY_PARAM_move_peername(X509_VERIFY_PARAM* to, X509_VERIFY_PARAM* from) {
  char* peername = from != nullptr ? from->peername : nullptr;
  if (to->peername != peername) {
    CRYPTO_free(to->peername, source_path, __LINE__);
    to->peername = peername;
  }
  if (from != nullptr) from->peername = nullptr;
}

extern "C" int X509_VERIFY_PARAM_set1_email(X509_VERIFY_PARAM* param, const char* email, size_t emaillen) {
  return set1_bytes(&param->email, &param->emaillen, email, emaillen);
}

extern "C" int X509_VERIFY_PARAM_set1_ip(X509_VERIFY_PARAM* param, const unsigned char* ip, size_t iplen) {
  // 4 bytes are an IPv4 address and 16 an IPv6 one; any other non-zero length is refused with the
  // old address kept.
  if (iplen != 0 && iplen != 4 && iplen != 16) return 0;
  // An address is raw bytes: length 0 clears it rather than reading up to
  // a NUL it need not have.
  return set1_bytes(&param->ip, &param->iplen, iplen == 0 ? nullptr : ip, iplen);
}

extern "C" int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* ipasc) {
  // Sixteen bytes fit the longer of the two address forms. The parser returns the length it wrote,
  // or 0 for text that is not an address, and the stored address is then left alone.
  unsigned char ipout[16];
  const int iplen = a2i_ipadd(ipout, ipasc);
  if (iplen == 0) return 0;
  return X509_VERIFY_PARAM_set1_ip(param, ipout, static_cast<size_t>(iplen));
}

extern "C" const char* X509_VERIFY_PARAM_get0_name(const X509_VERIFY_PARAM* param) { return param->name; }
