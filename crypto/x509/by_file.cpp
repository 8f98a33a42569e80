// The file lookup: a whole PEM or DER file of certificates and CRLs into
// the store at once, and the loaders the hashed-directory lookup shares.
#include "crypto/err/err_raise.h"
#include "crypto/getenv.h"
#include "crypto/pem/pem_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/opener_data.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

// Loads certificates and CRLs from a named file into the store behind a lookup. by_file_ctrl picks
// the file and format from a load command and passes them to the public loaders. The two loaders
// for a single kind share load_file, which takes its readers, adder and free from a constant
// object_kind; the combined loader parses the whole PEM file into a list and then adds what each
// entry holds. A result of 0 means failure throughout.
constexpr const char source_path[] = "crypto/x509/by_file";

// Files are read without a prompt: an encrypted block fails to decrypt.
char* const no_pass_phrase = const_cast<char*>("");

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

// A null name fails just as an unopenable file does, with the error raised under the caller's
// function code. The caller frees the BIO.
BIO* open_for_reading(const char* file, int func) {
  BIO* in = file != nullptr ? BIO_new_file(file, "r") : nullptr;
  if (in == nullptr) raise(func, ERR_R_SYS_LIB);
  return in;
}

// What loading one kind of object needs: its PEM and DER readers, the
// store's addition and its free.
template <class T>
struct object_kind {
  int func;
  T* (*read_pem)(BIO*, T**, pem_password_cb*, void*);
  T* (*read_der)(BIO*, T**);
  int (*add)(X509_STORE*, T*);
  void (*free)(T*);
};

// Reads until no further PEM start line is found and returns the number added. With two
// certificates in the file, the third read gives null at count 2, the normal end; the same null at
// count 0 is an error, so a file with no such object fails.
template <class T>
int load_pem(X509_STORE* store, BIO* in, const object_kind<T>& kind) {
  int count = 0;
  for (;;) {
    T* x = nullptr;
    {
      // Only what this read raised decides whether the file simply ended.
      const pem_error_mark mark;
      x = kind.read_pem(in, nullptr, nullptr, no_pass_phrase);
      if (x == nullptr) {
        if (count > 0 && mark.newest_is_no_start_line()) {
          ERR_clear_error();
          return count;
        }
        raise(kind.func, ERR_R_PEM_LIB);
        return 0;
      }
    }
    // x is freed whether or not the add worked, so the store must hold its own reference. A
    // refused object turns the result into 0, but nothing here takes out those added before it.
    const int added = kind.add(store, x);
    kind.free(x);
    if (!added) return 0;
    ++count;
  }
}

// PEM yields the count of objects, DER the result of adding its single object. The directory
// lookup moves on to the next file number only while this is nonzero.
template <class T>
int load_file(X509_LOOKUP* ctx, const char* file, int type, const object_kind<T>& kind) {
  BIO* in = open_for_reading(file, kind.func);
  if (in == nullptr) return 0;
  X509_STORE* store = X509_LOOKUP_get_store(ctx);
  int ret = 0;
  if (type == X509_FILETYPE_PEM) {
    ret = load_pem(store, in, kind);
  } else if (type != X509_FILETYPE_ASN1) {
    raise(kind.func, X509_R_BAD_X509_FILETYPE);
  } else if (T* x = kind.read_der(in, nullptr); x == nullptr) {
    raise(kind.func, ERR_R_ASN1_LIB);
  } else {
    ret = kind.add(store, x);
    kind.free(x);
  }
  BIO_free(in);
  return ret;
}

// The AUX reader also accepts certificates that carry trust settings; the DER reader takes plain
// ones.
const object_kind<X509> certificates = {X509_F_X509_LOAD_CERT_FILE, PEM_read_bio_X509_AUX, d2i_X509_bio,
                                        X509_STORE_add_cert, X509_free};
const object_kind<X509_CRL> crls = {X509_F_X509_LOAD_CRL_FILE, PEM_read_bio_X509_CRL, d2i_X509_CRL_bio,
                                    X509_STORE_add_crl, X509_CRL_free};

int by_file_ctrl(X509_LOOKUP* ctx, int cmd, const char* argp, long argl, char** /*ret*/) {
  if (cmd != X509_L_FILE_LOAD) return 0;
  int count = 0;
  // The default type ignores argp: the environment variable names the file, else the built-in path
  // is used. An explicit PEM load takes CRLs too, while other types load a certificate only.
  if (argl == X509_FILETYPE_DEFAULT) {
    const char* file = tolv_safe_getenv(X509_get_default_cert_file_env());
    count = X509_load_cert_crl_file(ctx, file != nullptr ? file : X509_get_default_cert_file(), X509_FILETYPE_PEM);
    if (count == 0) raise(X509_F_BY_FILE_CTRL, X509_R_LOADING_DEFAULTS);
  } else if (argl == X509_FILETYPE_PEM) {
    count = X509_load_cert_crl_file(ctx, argp, X509_FILETYPE_PEM);
  } else {
    count = X509_load_cert_file(ctx, argp, static_cast<int>(argl));
  }
  return count != 0 ? 1 : 0;
}

OPENER_GLOBAL(X509_LOOKUP_METHOD, file_method,
              X509_LOOKUP_METHOD{const_cast<char*>("Load file into cache"), nullptr, nullptr, nullptr, nullptr,
                                 by_file_ctrl, nullptr, nullptr, nullptr, nullptr});

}  // namespace

extern "C" X509_LOOKUP_METHOD* X509_LOOKUP_file(void) { return &*file_method; }

extern "C" int X509_load_cert_file(X509_LOOKUP* ctx, const char* file, int type) {
  return load_file(ctx, file, type, certificates);
}

extern "C" int X509_load_crl_file(X509_LOOKUP* ctx, const char* file, int type) {
  return load_file(ctx, file, type, crls);
}

extern "C" int X509_load_cert_crl_file(X509_LOOKUP* ctx, const char* file, int type) {
  if (type != X509_FILETYPE_PEM) return X509_load_cert_file(ctx, file, type);
  BIO* in = open_for_reading(file, X509_F_X509_LOAD_CERT_CRL_FILE);
  if (in == nullptr) return 0;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, no_pass_phrase);
  BIO_free(in);
  if (infos == nullptr) {
    raise(X509_F_X509_LOAD_CERT_CRL_FILE, ERR_R_PEM_LIB);
    return 0;
  }
  X509_STORE* store = X509_LOOKUP_get_store(ctx);
  int count = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->cert != nullptr) {
      // A refused object ends the loop but keeps the count: if the second of three certificates is
      // refused, the result is 1, where load_pem would give 0.
      if (!X509_STORE_add_cert(store, info->cert)) break;
      ++count;
    }
    if (info->crl != nullptr) {
      if (!X509_STORE_add_crl(store, info->crl)) break;
      ++count;
    }
  }
  if (count == 0) raise(X509_F_X509_LOAD_CERT_CRL_FILE, X509_R_NO_CERTIFICATE_OR_CRL_FOUND);
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return count;
}
