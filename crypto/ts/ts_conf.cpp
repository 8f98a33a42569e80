// Filling a responder context from the time-stamp authority's section of a
// loaded configuration, one key at a time.
#include <cstdlib>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "tolvane/engine.h"
#include "tolvane/pem.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_conf";

void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

// The error data reads section::key, so a configuration without a default section is reported as
// tsa::default_tsa.
void lookup_fail(const char* section, const char* key) {
  raise(TS_F_TS_CONF_LOOKUP_FAIL, TS_R_CANNOT_FIND_CONFIG_VARIABLE);
  ERR_add_error_data(3, section, "::", key);
}

// For a value that is present but cannot be used, as opposed to lookup_fail for one that is
// missing. The error data has the same form.
void invalid(const char* section, const char* key) {
  raise(TS_F_TS_CONF_INVALID, TS_R_VAR_BAD_VALUE);
  ERR_add_error_data(3, section, "::", key);
}

// The value of a key that must be present.
const char* required(CONF* conf, const char* section, const char* key) {
  // The string belongs to conf, so callers must not free it and may use it only while conf is
  // loaded.
  const char* value = NCONF_get_string(conf, section, key);
  if (value == nullptr) lookup_fail(section, key);
  return value;
}

// The value of a key that may be absent; its absence leaves no error.
const char* optional(CONF* conf, const char* section, const char* key) {
  // A failed lookup raises an error. The mark lets exactly that error be dropped while errors
  // queued earlier stay in place.
  ERR_set_mark();
  const char* value = NCONF_get_string(conf, section, key);
  ERR_pop_to_mark();
  return value;
}

// "yes" adds the flag, "no" nothing, an absent key nothing.
int set_flag(CONF* conf, const char* section, const char* key, int flag, TS_RESP_CTX* ctx) {
  const char* value = optional(conf, section, key);
  // The comparison is exact and case-sensitive, so "YES" or "true" is reported as a bad value.
  if (value == nullptr || strcmp(value, "no") == 0) return 1;
  if (strcmp(value, "yes") != 0) {
    invalid(section, key);
    return 0;
  }
  // Flags are only ever added here. A "no" does not clear a flag that the context already has.
  TS_RESP_CTX_add_flags(ctx, flag);
  return 1;
}

// An item's value when it has one, else its name.
const char* item_text(const CONF_VALUE* item) {
  return item->value != nullptr ? item->value : item->name;
}

// Owns a parsed list, so that the early returns in the loops below need no cleanup of their own.
// The list may be null. Copying the struct would free the list twice, so it stays a local
// variable.
struct conf_values {
  STACK_OF(CONF_VALUE) * list;
  ~conf_values() { sk_CONF_VALUE_pop_free(list, X509V3_conf_free); }
};

}  // namespace

extern "C" X509* TS_CONF_load_cert(const char* file) {
  BIO* in = BIO_new_file(file, "r");
  // A file that cannot be opened and one without a readable certificate both leave cert null, so
  // they end in the same error. The earlier library error stays queued beneath it.
  X509* cert = in != nullptr ? PEM_read_bio_X509_AUX(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  if (cert == nullptr) raise(TS_F_TS_CONF_LOAD_CERT, TS_R_CANNOT_LOAD_CERT);
  return cert;
}

// Collects the certificates of a PEM file that may hold several objects. The caller owns the
// returned stack and the certificates in it. If no object is a certificate, the result is an empty
// stack and not null.
extern "C" STACK_OF(X509) * TS_CONF_load_certs(const char* file) {
  BIO* in = BIO_new_file(file, "r");
  STACK_OF(X509_INFO)* infos =
      in != nullptr ? PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  STACK_OF(X509)* certs = infos != nullptr ? sk_X509_new_null() : nullptr;
  bool ok = certs != nullptr;
  for (int i = 0; ok && i < sk_X509_INFO_num(infos); ++i) {
    X509_INFO* info = sk_X509_INFO_value(infos, i);
    // An entry may hold just a key or a CRL, which is skipped without an error.
    if (info->cert == nullptr) continue;
    ok = sk_X509_push(certs, info->cert) > 0;
    // The certificate now belongs to certs. Clearing the pointer keeps the release of infos below
    // from freeing it as well. After a failed push it stays with info and is freed there.
    if (ok) info->cert = nullptr;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  if (!ok) {
    sk_X509_pop_free(certs, X509_free);
    raise(TS_F_TS_CONF_LOAD_CERTS, TS_R_CANNOT_LOAD_CERT);
    return nullptr;
  }
  return certs;
}

extern "C" EVP_PKEY* TS_CONF_load_key(const char* file, const char* pass) {
  BIO* in = BIO_new_file(file, "r");
  // With no callback given, the PEM reader takes the last argument as the passphrase. If pass is
  // null, its default callback asks for one when the key is encrypted. The cast is needed only
  // because that parameter is a plain void pointer.
  EVP_PKEY* key = in != nullptr
                      ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, const_cast<char*>(pass))
                      : nullptr;
  BIO_free(in);
  if (key == nullptr) raise(TS_F_TS_CONF_LOAD_KEY, TS_R_CANNOT_LOAD_KEY);
  return key;
}

extern "C" const char* TS_CONF_get_tsa_section(CONF* conf, const char* section) {
  // A section named by the caller wins over the configured default. The result is therefore either
  // the caller's string or one owned by conf, and is not to be freed in either case.
  if (section != nullptr) return section;
  section = NCONF_get_string(conf, "tsa", "default_tsa");
  if (section == nullptr) lookup_fail("tsa", "default_tsa");
  return section;
}

extern "C" int TS_CONF_set_serial(CONF* conf, const char* section, TS_serial_cb cb,
                                  TS_RESP_CTX* ctx) {
  const char* file = required(conf, section, "serial");
  if (file == nullptr) return 0;
  // The file name travels as an untyped pointer without a length, so the context can hold only the
  // pointer. conf must therefore stay loaded as long as the callback may run.
  TS_RESP_CTX_set_serial_cb(ctx, cb, const_cast<char*>(file));
  return 1;
}

extern "C" int TS_CONF_set_default_engine(const char* name) {
  // "builtin" stands for the library's own implementations, so there is no engine to look up and
  // nothing changes.
  if (strcmp(name, "builtin") == 0) return 1;
  ENGINE* e = ENGINE_by_id(name);
  bool ok = e != nullptr;
  if (ok && strcmp(name, "chil") == 0) ENGINE_ctrl(e, 100, 1, nullptr, nullptr);
  ok = ok && ENGINE_set_default(e, ENGINE_METHOD_ALL);
  // ENGINE_by_id returned a reference that has to be given back on success and on failure alike.
  // Defaults that were set hold references of their own.
  ENGINE_free(e);
  if (!ok) {
    raise(TS_F_TS_CONF_SET_DEFAULT_ENGINE, TS_R_COULD_NOT_SET_ENGINE);
    ERR_add_error_data(2, "engine:", name);
    return 0;
  }
  return 1;
}

extern "C" int TS_CONF_set_crypto_device(CONF* conf, const char* section, const char* device) {
  // A device passed in takes precedence over the configured one. With neither, the defaults stay
  // as they are and the call succeeds.
  if (device == nullptr) device = optional(conf, section, "crypto_device");
  if (device == nullptr) return 1;
  if (!TS_CONF_set_default_engine(device)) {
    // Adds the configuration key to the engine error already raised, so that the message leads
    // back to the setting.
    invalid(section, "crypto_device");
    return 0;
  }
  return 1;
}

extern "C" int TS_CONF_set_signer_cert(CONF* conf, const char* section, const char* cert,
                                       TS_RESP_CTX* ctx) {
  // The key is looked up only if the caller gave no file name, and it is mandatory then. The key
  // and digest setters below follow the same pattern, with the caller's argument ahead of the
  // configuration.
  if (cert == nullptr && (cert = required(conf, section, "signer_cert")) == nullptr) return 0;
  X509* x = TS_CONF_load_cert(cert);
  const int ok = x != nullptr && TS_RESP_CTX_set_signer_cert(ctx, x);
  // Drops the reference obtained by loading, whether or not the setter succeeded. The context has
  // to hold its own.
  X509_free(x);
  return ok;
}

extern "C" int TS_CONF_set_certs(CONF* conf, const char* section, const char* certs,
                                 TS_RESP_CTX* ctx) {
  // Extra certificates are optional, so having no file name from either source counts as success
  // and leaves the context alone.
  if (certs == nullptr && (certs = optional(conf, section, "certs")) == nullptr) return 1;
  STACK_OF(X509)* list = TS_CONF_load_certs(certs);
  const int ok = list != nullptr && TS_RESP_CTX_set_certs(ctx, list);
  // The loaded stack and its certificates are released here on both outcomes, so the context
  // cannot rely on this list.
  sk_X509_pop_free(list, X509_free);
  return ok;
}

extern "C" int TS_CONF_set_signer_key(CONF* conf, const char* section, const char* key,
                                      const char* pass, TS_RESP_CTX* ctx) {
  if (key == nullptr && (key = required(conf, section, "signer_key")) == nullptr) return 0;
  // pass is used only for reading the file and is not handed to the context.
  EVP_PKEY* pkey = TS_CONF_load_key(key, pass);
  const int ok = pkey != nullptr && TS_RESP_CTX_set_signer_key(ctx, pkey);
  EVP_PKEY_free(pkey);
  return ok;
}

extern "C" int TS_CONF_set_signer_digest(CONF* conf, const char* section, const char* md,
                                         TS_RESP_CTX* ctx) {
  if (md == nullptr && (md = required(conf, section, "signer_digest")) == nullptr) return 0;
  // The lookup returns a shared, constant method table, which is why nothing is freed here, unlike
  // the certificate and key above.
  const EVP_MD* digest = EVP_get_digestbyname(md);
  if (digest == nullptr) {
    invalid(section, "signer_digest");
    return 0;
  }
  return TS_RESP_CTX_set_signer_digest(ctx, digest);
}

extern "C" int TS_CONF_set_def_policy(CONF* conf, const char* section, const char* policy,
                                      TS_RESP_CTX* ctx) {
  if (policy == nullptr && (policy = required(conf, section, "default_policy")) == nullptr)
    return 0;
  // The 0 lets the text be either a registered object name or dotted numbers such as 1.2.3.4. A
  // new object is returned, which is freed once the context has been given it.
  ASN1_OBJECT* oid = OBJ_txt2obj(policy, 0);
  if (oid == nullptr) {
    invalid(section, "default_policy");
    return 0;
  }
  const int ok = TS_RESP_CTX_set_def_policy(ctx, oid);
  ASN1_OBJECT_free(oid);
  return ok;
}

extern "C" int TS_CONF_set_policies(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  const char* policies = optional(conf, section, "other_policies");
  if (policies == nullptr) return 1;
  conf_values items{X509V3_parse_list(policies)};
  if (items.list == nullptr) {
    invalid(section, "other_policies");
    return 0;
  }
  // Each policy is added as soon as it parses. With three entries and an invalid third one, the
  // first two are already in the context when 0 is returned.
  for (int i = 0; i < sk_CONF_VALUE_num(items.list); ++i) {
    ASN1_OBJECT* oid = OBJ_txt2obj(item_text(sk_CONF_VALUE_value(items.list, i)), 0);
    if (oid == nullptr) {
      invalid(section, "other_policies");
      return 0;
    }
    const int ok = TS_RESP_CTX_add_policy(ctx, oid);
    ASN1_OBJECT_free(oid);
    if (!ok) return 0;
  }
  return 1;
}

extern "C" int TS_CONF_set_digests(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  const char* digests = required(conf, section, "digests");
  if (digests == nullptr) return 0;
  conf_values items{X509V3_parse_list(digests)};
  // An empty list is refused just like one that does not parse, because the setting is mandatory
  // and has to name at least one digest.
  if (items.list == nullptr || sk_CONF_VALUE_num(items.list) == 0) {
    invalid(section, "digests");
    return 0;
  }
  // Every name is checked before the context changes.
  for (int i = 0; i < sk_CONF_VALUE_num(items.list); ++i) {
    if (EVP_get_digestbyname(item_text(sk_CONF_VALUE_value(items.list, i))) == nullptr) {
      invalid(section, "digests");
      return 0;
    }
  }
  for (int i = 0; i < sk_CONF_VALUE_num(items.list); ++i)
    if (!TS_RESP_CTX_add_md(ctx,
                            EVP_get_digestbyname(item_text(sk_CONF_VALUE_value(items.list, i)))))
      return 0;
  return 1;
}

extern "C" int TS_CONF_set_accuracy(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  int secs = 0;
  int millis = 0;
  int micros = 0;
  const char* accuracy = optional(conf, section, "accuracy");
  // Turns a list such as "secs:1, millisecs:500, microsecs:100" into the values 1, 500 and 100.
  // Parts that are not named stay 0, and a part named twice keeps its last value.
  if (accuracy != nullptr) {
    conf_values items{X509V3_parse_list(accuracy)};
    if (items.list == nullptr) {
      invalid(section, "accuracy");
      return 0;
    }
    for (int i = 0; i < sk_CONF_VALUE_num(items.list); ++i) {
      const CONF_VALUE* item = sk_CONF_VALUE_value(items.list, i);
      // A bare name without a colon has no value and counts as 0.
      const int value = item->value != nullptr ? atoi(item->value) : 0;
      if (strcmp(item->name, "secs") == 0) {
        secs = value;
      } else if (strcmp(item->name, "millisecs") == 0) {
        millis = value;
      } else if (strcmp(item->name, "microsecs") == 0) {
        micros = value;
      } else {
        invalid(section, "accuracy");
        return 0;
      }
    }
  }
  // This is reached without the key as well, so an absent setting passes three zeros on and does
  // not skip the call.
  return TS_RESP_CTX_set_accuracy(ctx, secs, millis, micros);
}

extern "C" int TS_CONF_set_clock_precision_digits(CONF* conf, const char* section,
                                                  TS_RESP_CTX* ctx) {
  long digits = 0;
  // The setting is optional. If the number cannot be fetched, for instance because the key is
  // missing, the error is dropped and 0 digits are used.
  ERR_set_mark();
  if (!NCONF_get_number_e(conf, section, "clock_precision_digits", &digits)) digits = 0;
  ERR_pop_to_mark();
  // The range is checked while the value is still signed. After the cast, a value of -1 would turn
  // into a huge unsigned number.
  if (digits < 0 || digits > TS_MAX_CLOCK_PRECISION_DIGITS ||
      !TS_RESP_CTX_set_clock_precision_digits(ctx, static_cast<unsigned>(digits))) {
    invalid(section, "clock_precision_digits");
    return 0;
  }
  return 1;
}

extern "C" int TS_CONF_set_ordering(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  return set_flag(conf, section, "ordering", TS_RESP_FLAG_ORDERING, ctx);
}

extern "C" int TS_CONF_set_tsa_name(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  return set_flag(conf, section, "tsa_name", TS_RESP_FLAG_TSA_NAME, ctx);
}

extern "C" int TS_CONF_set_ess_cert_id_chain(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  return set_flag(conf, section, "ess_cert_id_chain", TS_RESP_FLAG_ESS_CERT_ID_CHAIN, ctx);
}

extern "C" int TS_CONF_set_ess_cert_id_digest(CONF* conf, const char* section, TS_RESP_CTX* ctx) {
  const char* name = optional(conf, section, "ess_cert_id_alg");
  // Without a setting the ids use SHA-1, which is the digest of version 1 of the
  // signing-certificate attribute. Other digests belong to version 2.
  if (name == nullptr) name = "sha1";
  const EVP_MD* md = EVP_get_digestbyname(name);
  if (md == nullptr) {
    invalid(section, "ess_cert_id_alg");
    return 0;
  }
  return TS_RESP_CTX_set_ess_cert_id_digest(ctx, md);
}
