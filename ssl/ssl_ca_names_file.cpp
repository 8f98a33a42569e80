// CA names read from the certificates of a PEM file. A file ends only where
// the PEM reader finds no further block; a damaged block fails the whole
// read, so that a partial list is never taken for the file's.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/pem/pem_local.h"
#include "ssl/ssl_local.h"
#include "tolvane/bio.h"
#include "tolvane/lhash.h"
#include "tolvane/pem.h"

namespace {

constexpr const char* source_path = "ssl/ssl_ca_names_file";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

// Names ordered by their DER encodings: by length, then bytewise; -2 when
// either cannot be encoded.
int xname_cmp(const X509_NAME* a, const X509_NAME* b) {
  const unsigned char* ader = nullptr;
  const unsigned char* bder = nullptr;
  std::size_t alen = 0;
  std::size_t blen = 0;
  if (!X509_NAME_get0_der(const_cast<X509_NAME*>(a), &ader, &alen) ||
      !X509_NAME_get0_der(const_cast<X509_NAME*>(b), &bder, &blen)) {
    return -2;
  }
  if (alen != blen) return static_cast<int>(alen) - static_cast<int>(blen);
  return std::memcmp(ader, bder, alen);
}

int xname_sk_cmp(const X509_NAME* const* a, const X509_NAME* const* b) { return xname_cmp(*a, *b); }

int xname_lh_cmp(const void* a, const void* b) {
  return xname_cmp(static_cast<const X509_NAME*>(a), static_cast<const X509_NAME*>(b));
}

unsigned long xname_hash(const void* a) {
  return X509_NAME_hash(static_cast<X509_NAME*>(const_cast<void*>(a)));
}

// The file opened for reading, or null (func's "malloc failure" when no
// BIO can be had, the file BIO's errors when the file cannot be opened).
BIO* open_file(const char* file, int func) {
  BIO* in = BIO_new(BIO_s_file());
  if (in == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (BIO_read_filename(in, file) <= 0) {
    BIO_free(in);
    return nullptr;
  }
  return in;
}

enum class next_cert { read, end, failed };

// The next certificate of the file: the end of the file is a reader that
// found no start line; every other failure of the reader is a failure.
next_cert read_cert(BIO* in, X509** x) {
  const pem_error_mark mark;
  *x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  if (*x != nullptr) return next_cert::read;
  return mark.newest_is_no_start_line() ? next_cert::end : next_cert::failed;
}

X509_NAME* subject_of(X509* x) {
  X509_NAME* name = X509_NAME_dup(X509_get_subject_name(x));
  X509_free(x);
  return name;
}

// Reads the names into list (created at the first certificate), each name
// once; false on any failure.
bool read_unique_names(BIO* in, TOLVANE_LHASH* seen, STACK_OF(X509_NAME) * *list) {
  for (;;) {
    X509* x = nullptr;
    const next_cert got = read_cert(in, &x);
    if (got == next_cert::end) return true;
    if (got == next_cert::failed) return false;
    if (*list == nullptr && (*list = sk_X509_NAME_new_null()) == nullptr) {
      X509_free(x);
      raise(SSL_F_SSL_LOAD_CLIENT_CA_FILE, ERR_R_MALLOC_FAILURE);
      return false;
    }
    X509_NAME* name = subject_of(x);
    if (name == nullptr) return false;
    if (TOLVANE_LH_retrieve(seen, name) != nullptr) {
      X509_NAME_free(name);
      continue;
    }
    TOLVANE_LH_insert(seen, name);
    if (TOLVANE_LH_error(seen) || !sk_X509_NAME_push(*list, name)) {
      X509_NAME_free(name);
      return false;
    }
  }
}

// Appends the names list lacks; on failure takes back what it appended.
bool add_new_names(BIO* in, STACK_OF(X509_NAME) * list) {
  STACK_OF(X509_NAME)* appended = sk_X509_NAME_new_null();
  if (appended == nullptr) {
    raise(SSL_F_SSL_ADD_FILE_CERT_SUBJECTS_TO_STACK, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = false;
  for (;;) {
    X509* x = nullptr;
    const next_cert got = read_cert(in, &x);
    if (got != next_cert::read) {
      ok = got == next_cert::end;
      break;
    }
    X509_NAME* name = subject_of(x);
    if (name == nullptr) break;
    if (sk_X509_NAME_find(list, name) >= 0) {
      X509_NAME_free(name);
      continue;
    }
    if (!sk_X509_NAME_push(list, name)) {
      X509_NAME_free(name);
      break;
    }
    if (!sk_X509_NAME_push(appended, name)) {
      sk_X509_NAME_pop(list);
      X509_NAME_free(name);
      break;
    }
  }
  if (!ok) {
    for (int i = 0; i < sk_X509_NAME_num(appended); ++i) {
      X509_NAME* name = sk_X509_NAME_value(appended, i);
      sk_X509_NAME_delete_ptr(list, name);
      X509_NAME_free(name);
    }
  }
  sk_X509_NAME_free(appended);
  return ok;
}

}  // namespace

extern "C" STACK_OF(X509_NAME) * SSL_load_client_CA_file(const char* file) {
  TOLVANE_LHASH* seen = TOLVANE_LH_new(xname_hash, xname_lh_cmp);
  if (seen == nullptr) {
    raise(SSL_F_SSL_LOAD_CLIENT_CA_FILE, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  STACK_OF(X509_NAME)* list = nullptr;
  BIO* in = open_file(file, SSL_F_SSL_LOAD_CLIENT_CA_FILE);
  if (in != nullptr && !read_unique_names(in, seen, &list)) {
    sk_X509_NAME_pop_free(list, X509_NAME_free);
    list = nullptr;
  }
  // The reader's end-of-file report goes with a list read in full.
  if (list != nullptr) ERR_clear_error();
  BIO_free(in);
  TOLVANE_LH_free(seen);
  return list;
}

extern "C" int SSL_add_file_cert_subjects_to_stack(STACK_OF(X509_NAME) * stack, const char* file) {
  const auto own_cmp = sk_X509_NAME_set_cmp_func(stack, xname_sk_cmp);
  int ret = 0;
  if (BIO* in = open_file(file, SSL_F_SSL_ADD_FILE_CERT_SUBJECTS_TO_STACK); in != nullptr) {
    if (add_new_names(in, stack)) {
      ERR_clear_error();
      ret = 1;
    }
    BIO_free(in);
  }
  sk_X509_NAME_set_cmp_func(stack, own_cmp);
  return ret;
}
