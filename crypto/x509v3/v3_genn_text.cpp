// General names as text: name/value pairs for the list printers, the
// one-line printed form, and general names from configuration pairs.
#include <cstdio>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Turns general names into text and back. For output, one path appends name/value pairs to a list
// and another prints a line to a BIO; both format addresses with the same helper. For input, a
// configuration pair has its key mapped to a type, and then its value is parsed into the union
// member of that type. Helpers that build compound values return null on failure and leave the
// error cleanup of the name to the parser that called them.
constexpr const char source_path[] = "crypto/x509v3/v3_genn_text";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

// "a.b.c.d" for 4 bytes, eight upper-case groups joined by ":" for 16
// (zero groups written out), else "<invalid>".
void ip_text(const ASN1_OCTET_STRING* ip, char (&buf)[64], bool leading_colon) {
  // The length alone picks the form. An address with a mask, 8 or 32 bytes long, therefore comes
  // out as "<invalid>".
  const unsigned char* p = ASN1_STRING_get0_data(ip);
  const int len = ASN1_STRING_length(ip);
  if (len == 4) {
    std::snprintf(buf, sizeof buf, "%s%d.%d.%d.%d", leading_colon ? ":" : "", p[0], p[1], p[2], p[3]);
  } else if (len == 16) {
    int n = 0;
    for (int i = 0; i < 16; i += 2) {
      // Two bytes make one group without leading zeros: 0x20, 0x01 gives 2001 and 0x0D, 0xB8 gives
      // DB8. The longest result is 8 colons plus 32 digits, 40 characters, which fits the 64-byte
      // buffer, so n never passes its end.
      n += std::snprintf(buf + n, sizeof buf - n, "%s%X", i > 0 || leading_colon ? ":" : "", p[i] << 8 | p[i + 1]);
    }
  } else {
    std::snprintf(buf, sizeof buf, "%s<invalid>", leading_colon ? ":" : "");
  }
}

// Passes the length explicitly, because the bytes of an ASN.1 string may contain a NUL and need
// not end with one.
bool add_string(const char* name, const ASN1_STRING* s, STACK_OF(CONF_VALUE)** list) {
  return x509v3_add_len_value_uchar(name, ASN1_STRING_get0_data(s), static_cast<std::size_t>(ASN1_STRING_length(s)),
                                    list) != 0;
}

// The value is the name of a configuration section whose entries make up the directory name. gen
// is written only on success; its type is left for the caller to set.
GENERAL_NAME* dirname_value(GENERAL_NAME* gen, X509V3_CTX* ctx, const char* value) {
  X509_NAME* nm = X509_NAME_new();
  if (nm == nullptr) return nullptr;
  STACK_OF(CONF_VALUE)* sk = X509V3_get_section(ctx, value);
  if (sk == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_DO_DIRNAME, X509V3_R_SECTION_NOT_FOUND, source_path);
    ERR_add_error_data(2, "section=", value);
    X509_NAME_free(nm);
    return nullptr;
  }
  const int ok = X509V3_NAME_from_section(nm, sk, MBSTRING_ASC);
  // Released before the result is looked at, so that success and failure both give the section
  // back.
  X509V3_section_free(ctx, sk);
  if (!ok) {
    X509_NAME_free(nm);
    return nullptr;
  }
  gen->d.dirn = nm;
  return gen;
}

GENERAL_NAME* othername_value(GENERAL_NAME* gen, X509V3_CTX* ctx, const char* value) {
  const char* p = std::strchr(value, ';');
  if (p == nullptr) return nullptr;
  OTHERNAME* oth = OTHERNAME_new();
  if (oth == nullptr) return nullptr;
  // The member created with the record is freed before it is replaced, and the same is done for
  // type_id below.
  ASN1_TYPE_free(oth->value);
  oth->value = ASN1_generate_v3(p + 1, ctx);
  // The id has to be copied out because it ends at the ";" and not at a NUL, which OBJ_txt2obj
  // needs.
  char* objtmp = CRYPTO_strndup(value, static_cast<std::size_t>(p - value), source_path, __LINE__);
  ASN1_OBJECT_free(oth->type_id);
  oth->type_id = objtmp != nullptr ? OBJ_txt2obj(objtmp, 0) : nullptr;
  CRYPTO_free(objtmp, source_path, __LINE__);
  // Both halves are tested together, so one cleanup covers a failure of either; freeing the record
  // releases the half that did succeed.
  if (oth->value == nullptr || oth->type_id == nullptr) {
    OTHERNAME_free(oth);
    return nullptr;
  }
  gen->d.otherName = oth;
  return gen;
}

}  // namespace

// Appends one pair and returns the list, which may have been created here if ret was null. Null
// reports a failure, and the caller then still holds its own ret. Kinds with no text form get a
// placeholder pair and do not fail.
extern "C" STACK_OF(CONF_VALUE)* i2v_GENERAL_NAME(X509V3_EXT_METHOD* /*method*/, GENERAL_NAME* gen,
                                                 STACK_OF(CONF_VALUE)* ret) {
  char buf[256];
  char ip[64];
  bool ok = true;
  switch (gen->type) {
    case GEN_OTHERNAME:
      ok = X509V3_add_value("othername", "<unsupported>", &ret) != 0;
      break;
    case GEN_X400:
      ok = X509V3_add_value("X400Name", "<unsupported>", &ret) != 0;
      break;
    case GEN_EDIPARTY:
      ok = X509V3_add_value("EdiPartyName", "<unsupported>", &ret) != 0;
      break;
    case GEN_EMAIL:
      ok = add_string("email", gen->d.ia5, &ret);
      break;
    case GEN_DNS:
      ok = add_string("DNS", gen->d.ia5, &ret);
      break;
    case GEN_URI:
      ok = add_string("URI", gen->d.ia5, &ret);
      break;
    case GEN_DIRNAME:
      ok = X509_NAME_oneline(gen->d.dirn, buf, sizeof buf) != nullptr && X509V3_add_value("DirName", buf, &ret) != 0;
      break;
    case GEN_IPADD:
      // No leading colon here, since the pair keeps name and value apart.
      ip_text(gen->d.ip, ip, false);
      ok = X509V3_add_value("IP Address", ip, &ret) != 0;
      break;
    case GEN_RID:
      i2t_ASN1_OBJECT(buf, sizeof buf, gen->d.rid);
      ok = X509V3_add_value("Registered ID", buf, &ret) != 0;
      break;
    default:
      break;
  }
  return ok ? ret : nullptr;
}

extern "C" STACK_OF(CONF_VALUE)* i2v_GENERAL_NAMES(X509V3_EXT_METHOD* method, GENERAL_NAMES* gens,
                                                  STACK_OF(CONF_VALUE)* ret) {
  // Remembers whether the caller supplied a list, because ret moves on as pairs are added.
  STACK_OF(CONF_VALUE)* orig = ret;
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    STACK_OF(CONF_VALUE)* tmp = i2v_GENERAL_NAME(method, sk_GENERAL_NAME_value(gens, i), ret);
    if (tmp == nullptr) {
      // A list started here is freed on failure; one passed in by the caller is left to the
      // caller, along with the pairs already added.
      if (orig == nullptr) x509v3_conf_list_free(ret);
      return nullptr;
    }
    ret = tmp;
  }
  // With no names and no list to extend, an empty list is returned, so that null keeps meaning
  // failure.
  if (ret == nullptr) return sk_CONF_VALUE_new_null();
  return ret;
}

// Returns 1 whatever happens; the results of the writes are not looked at.
extern "C" int GENERAL_NAME_print(BIO* out, GENERAL_NAME* gen) {
  char ip[64];
  switch (gen->type) {
    case GEN_OTHERNAME:
      BIO_printf(out, "othername:<unsupported>");
      break;
    case GEN_X400:
      BIO_printf(out, "X400Name:<unsupported>");
      break;
    case GEN_EDIPARTY:
      BIO_printf(out, "EdiPartyName:<unsupported>");
      break;
    case GEN_EMAIL:
      BIO_printf(out, "email:");
      ASN1_STRING_print(out, gen->d.ia5);
      break;
    case GEN_DNS:
      BIO_printf(out, "DNS:");
      ASN1_STRING_print(out, gen->d.ia5);
      break;
    case GEN_URI:
      BIO_printf(out, "URI:");
      ASN1_STRING_print(out, gen->d.ia5);
      break;
    case GEN_DIRNAME:
      BIO_printf(out, "DirName:");
      X509_NAME_print_ex(out, gen->d.dirn, 0, XN_FLAG_ONELINE);
      break;
    case GEN_IPADD:
      ip_text(gen->d.ip, ip, true);
      BIO_printf(out, "IP Address%s", ip);
      break;
    case GEN_RID:
      BIO_printf(out, "Registered ID:");
      i2a_ASN1_OBJECT(out, gen->d.rid);
      break;
    default:
      break;
  }
  return 1;
}

// Parses value as gen_type into out, or into a new name when out is null. On success the result is
// out itself or a name the caller must free.
extern "C" GENERAL_NAME* a2i_GENERAL_NAME(GENERAL_NAME* out, const X509V3_EXT_METHOD* /*method*/,
                                          X509V3_CTX* ctx, int gen_type, const char* value, int is_nc) {
  if (value == nullptr) {
    raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  GENERAL_NAME* gen = out != nullptr ? out : GENERAL_NAME_new();
  if (gen == nullptr) {
    raise(X509V3_F_A2I_GENERAL_NAME, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Each case sets ok only once its union member holds a finished value, so the cleanup and the
  // setting of type are shared at the end.
  bool ok = false;
  switch (gen_type) {
    case GEN_URI:
    case GEN_EMAIL:
    case GEN_DNS: {
      ASN1_IA5STRING* str = ASN1_IA5STRING_new();
      if (str == nullptr || !ASN1_STRING_set(str, value, static_cast<int>(std::strlen(value)))) {
        ASN1_IA5STRING_free(str);
        raise(X509V3_F_A2I_GENERAL_NAME, ERR_R_MALLOC_FAILURE);
        break;
      }
      gen->d.ia5 = str;
      ok = true;
      break;
    }
    case GEN_RID:
      gen->d.rid = OBJ_txt2obj(value, 0);
      ok = gen->d.rid != nullptr;
      if (!ok) {
        raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_BAD_OBJECT);
        ERR_add_error_data(2, "value=", value);
      }
      break;
    case GEN_IPADD:
      // In a name constraint an address comes with a mask, which needs a different parser and
      // gives a value twice as long.
      gen->d.ip = is_nc ? a2i_IPADDRESS_NC(value) : a2i_IPADDRESS(value);
      ok = gen->d.ip != nullptr;
      if (!ok) {
        raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_BAD_IP_ADDRESS);
        ERR_add_error_data(2, "value=", value);
      }
      break;
    case GEN_DIRNAME:
      ok = dirname_value(gen, ctx, value) != nullptr;
      if (!ok) raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_DIRNAME_ERROR);
      break;
    case GEN_OTHERNAME:
      ok = othername_value(gen, ctx, value) != nullptr;
      if (!ok) raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_OTHERNAME_ERROR);
      break;
    default:
      raise(X509V3_F_A2I_GENERAL_NAME, X509V3_R_UNSUPPORTED_TYPE);
      break;
  }
  if (!ok) {
    // A name passed in by the caller is never freed here, only one created above.
    if (out == nullptr) GENERAL_NAME_free(gen);
    return nullptr;
  }
  // Set last, so that type does not select a member whose parsing failed.
  gen->type = gen_type;
  return gen;
}

// Finds the type for the pair's name and parses its value. The first matching key wins, and its
// result, null included, is final. X.400 and EDI party names have no key, so they end as an
// unsupported option.
extern "C" GENERAL_NAME* v2i_GENERAL_NAME_ex(GENERAL_NAME* out, const X509V3_EXT_METHOD* method,
                                             X509V3_CTX* ctx, CONF_VALUE* cnf, int is_nc) {
  const char* name = cnf->name;
  const char* value = cnf->value;
  if (value == nullptr) {
    raise(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  static constexpr struct {
    const char* key;
    int type;
  } keys[] = {{"email", GEN_EMAIL}, {"URI", GEN_URI},         {"DNS", GEN_DNS},          {"RID", GEN_RID},
              {"IP", GEN_IPADD},    {"dirName", GEN_DIRNAME}, {"otherName", GEN_OTHERNAME}};
  for (const auto& k : keys) {
    if (name_cmp(name, k.key) == 0) return a2i_GENERAL_NAME(out, method, ctx, k.type, value, is_nc);
  }
  raise(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_UNSUPPORTED_OPTION);
  ERR_add_error_data(2, "name=", name);
  return nullptr;
}

extern "C" GENERAL_NAME* v2i_GENERAL_NAME(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, CONF_VALUE* cnf) {
  return v2i_GENERAL_NAME_ex(nullptr, method, ctx, cnf, 0);
}

extern "C" GENERAL_NAMES* v2i_GENERAL_NAMES(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx,
                                            STACK_OF(CONF_VALUE)* nval) {
  const int num = sk_CONF_VALUE_num(nval);
  // Room for all the entries is reserved up front, so the pushes below need no further allocation
  // and their result is not tested.
  GENERAL_NAMES* gens = sk_GENERAL_NAME_new_reserve(nullptr, num);
  if (gens == nullptr) {
    raise(X509V3_F_V2I_GENERAL_NAMES, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    GENERAL_NAME* gen = v2i_GENERAL_NAME(method, ctx, sk_CONF_VALUE_value(nval, i));
    if (gen == nullptr) {
      // One bad entry fails the whole list, so the names already parsed are freed together with
      // it.
      sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
      return nullptr;
    }
    sk_GENERAL_NAME_push(gens, gen);
  }
  return gens;
}
