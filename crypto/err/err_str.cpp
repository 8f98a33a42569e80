// The error texts: one table per opener that maps packed codes to texts,
// filled by every library's loader.
#include <array>

#include "crypto/ctype.h"
#include "crypto/err/err_local.h"
#include "crypto/err/errno_preserver.h"
#include "crypto/init_steps.h"
#include "crypto/strerror.h"
#include "crypto/threads_quorza.h"
#include "frame/opener_data.h"
#include "tolvane/lhash.h"

namespace {

// Keeps a hash table from packed error codes to texts and looks the library, function and reason
// texts up in it. err_strings_ready() creates the lock and the table on first use and has to
// return true before load_table() or lookup() runs, since both use the lock unchecked. Loaders
// pass arrays ended by a zero code, and the table keeps pointers into them instead of copies.
// Loading and unloading take the write lock, lookups the read lock. The system's own error texts
// are built once, into a fixed pool, by the first load that gets that far.
constexpr int num_sys_str_reasons = 127;
// Shared by all 127 system texts, which leaves about 64 bytes for each; numbers that no longer fit
// read "unknown".
constexpr std::size_t strerror_pool_size = 8192;

// Spent by the first setup attempt, whether it succeeds or not, and not rearmed by the cleanup.
OPENER_GLOBAL(CRYPTO_ONCE, err_string_init, 0);
// Stays 0 when the setup stopped early, so every later caller sees that failure too.
OPENER_GLOBAL(int, err_string_init_result, 0);
// Guards the hash table, the library counter and the building of the system texts.
OPENER_GLOBAL(CRYPTO_RWLOCK*, err_string_lock, nullptr);
OPENER_GLOBAL(TOLVANE_LHASH*, int_error_hash, nullptr);
// The number the next caller of ERR_get_next_error_library() gets; it only grows, so no number is
// handed out twice.
OPENER_GLOBAL(int, next_dynamic_library, ERR_LIB_USER);
// Cleared under the write lock once the system texts exist, so that later loads don't fill the
// pool again.
OPENER_GLOBAL(int, sys_str_reasons_to_build, 1);
using sys_reason_table = std::array<ERR_STRING_DATA, num_sys_str_reasons + 1>;
// Entry i - 1 holds error number i. The one extra element stays zero and is the end mark that
// load_table() stops at.
OPENER_GLOBAL(sys_reason_table, sys_str_reasons, {});
using strerror_pool_bytes = std::array<char, strerror_pool_size>;
OPENER_GLOBAL(strerror_pool_bytes, strerror_pool, {});

// Function and reason are 0 in these codes, which is the form ERR_lib_error_string() reduces a
// code to before its lookup.
constexpr ERR_STRING_DATA library_names[] = {
    {ERR_PACK(ERR_LIB_NONE, 0, 0), "unknown library"},
    {ERR_PACK(ERR_LIB_SYS, 0, 0), "system library"},
    {ERR_PACK(ERR_LIB_BN, 0, 0), "bignum routines"},
    {ERR_PACK(ERR_LIB_RSA, 0, 0), "rsa routines"},
    {ERR_PACK(ERR_LIB_DH, 0, 0), "Diffie-Hellman routines"},
    {ERR_PACK(ERR_LIB_EVP, 0, 0), "digital envelope routines"},
    {ERR_PACK(ERR_LIB_BUF, 0, 0), "memory buffer routines"},
    {ERR_PACK(ERR_LIB_OBJ, 0, 0), "object identifier routines"},
    {ERR_PACK(ERR_LIB_PEM, 0, 0), "PEM routines"},
    {ERR_PACK(ERR_LIB_DSA, 0, 0), "dsa routines"},
    {ERR_PACK(ERR_LIB_X509, 0, 0), "x509 certificate routines"},
    {ERR_PACK(ERR_LIB_ASN1, 0, 0), "asn1 encoding routines"},
    {ERR_PACK(ERR_LIB_CONF, 0, 0), "configuration file routines"},
    {ERR_PACK(ERR_LIB_CRYPTO, 0, 0), "common crypto routines"},
    {ERR_PACK(ERR_LIB_EC, 0, 0), "elliptic curve routines"},
    {ERR_PACK(ERR_LIB_ECDSA, 0, 0), "ECDSA routines"},
    {ERR_PACK(ERR_LIB_ECDH, 0, 0), "ECDH routines"},
    {ERR_PACK(ERR_LIB_SSL, 0, 0), "SSL routines"},
    {ERR_PACK(ERR_LIB_BIO, 0, 0), "BIO routines"},
    {ERR_PACK(ERR_LIB_PKCS7, 0, 0), "PKCS7 routines"},
    {ERR_PACK(ERR_LIB_X509V3, 0, 0), "X509 V3 routines"},
    {ERR_PACK(ERR_LIB_PKCS12, 0, 0), "PKCS12 routines"},
    {ERR_PACK(ERR_LIB_RAND, 0, 0), "random number generator"},
    {ERR_PACK(ERR_LIB_DSO, 0, 0), "DSO support routines"},
    {ERR_PACK(ERR_LIB_TS, 0, 0), "time stamp routines"},
    {ERR_PACK(ERR_LIB_ENGINE, 0, 0), "engine routines"},
    {ERR_PACK(ERR_LIB_OCSP, 0, 0), "OCSP routines"},
    {ERR_PACK(ERR_LIB_UI, 0, 0), "UI routines"},
    {ERR_PACK(ERR_LIB_FIPS, 0, 0), "FIPS routines"},
    {ERR_PACK(ERR_LIB_CMS, 0, 0), "CMS routines"},
    {ERR_PACK(ERR_LIB_HMAC, 0, 0), "HMAC routines"},
    {ERR_PACK(ERR_LIB_CT, 0, 0), "CT routines"},
    {ERR_PACK(ERR_LIB_ASYNC, 0, 0), "ASYNC routines"},
    {ERR_PACK(ERR_LIB_KDF, 0, 0), "KDF routines"},
    {ERR_PACK(ERR_LIB_STORE, 0, 0), "STORE routines"},
    {ERR_PACK(ERR_LIB_SM2, 0, 0), "SM2 routines"},
    {0, nullptr},
};

// Packed with library 0, so that one text serves every library: ERR_reason_error_string() tries
// these codes second.
constexpr ERR_STRING_DATA generic_reasons[] = {
    {ERR_PACK(0, 0, ERR_R_SYS_LIB), "system lib"},
    {ERR_PACK(0, 0, ERR_R_BN_LIB), "BN lib"},
    {ERR_PACK(0, 0, ERR_R_RSA_LIB), "RSA lib"},
    {ERR_PACK(0, 0, ERR_R_DH_LIB), "DH lib"},
    {ERR_PACK(0, 0, ERR_R_EVP_LIB), "EVP lib"},
    {ERR_PACK(0, 0, ERR_R_BUF_LIB), "BUF lib"},
    {ERR_PACK(0, 0, ERR_R_OBJ_LIB), "OBJ lib"},
    {ERR_PACK(0, 0, ERR_R_PEM_LIB), "PEM lib"},
    {ERR_PACK(0, 0, ERR_R_DSA_LIB), "DSA lib"},
    {ERR_PACK(0, 0, ERR_R_X509_LIB), "X509 lib"},
    {ERR_PACK(0, 0, ERR_R_ASN1_LIB), "ASN1 lib"},
    {ERR_PACK(0, 0, ERR_R_EC_LIB), "EC lib"},
    {ERR_PACK(0, 0, ERR_R_BIO_LIB), "BIO lib"},
    {ERR_PACK(0, 0, ERR_R_PKCS7_LIB), "PKCS7 lib"},
    {ERR_PACK(0, 0, ERR_R_X509V3_LIB), "X509V3 lib"},
    {ERR_PACK(0, 0, ERR_R_ENGINE_LIB), "ENGINE lib"},
    {ERR_PACK(0, 0, ERR_R_UI_LIB), "UI lib"},
    {ERR_PACK(0, 0, ERR_R_STORE_LIB), "STORE lib"},
    {ERR_PACK(0, 0, ERR_R_ECDSA_LIB), "ECDSA lib"},
    {ERR_PACK(0, 0, ERR_R_NESTED_ASN1_ERROR), "nested asn1 error"},
    {ERR_PACK(0, 0, ERR_R_MISSING_ASN1_EOS), "missing asn1 eos"},
    {ERR_PACK(0, 0, ERR_R_FATAL), "fatal"},
    {ERR_PACK(0, 0, ERR_R_MALLOC_FAILURE), "malloc failure"},
    {ERR_PACK(0, 0, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED), "called a function you should not call"},
    {ERR_PACK(0, 0, ERR_R_PASSED_NULL_PARAMETER), "passed a null parameter"},
    {ERR_PACK(0, 0, ERR_R_INTERNAL_ERROR), "internal error"},
    {ERR_PACK(0, 0, ERR_R_DISABLED), "called a function that was disabled at compile-time"},
    {ERR_PACK(0, 0, ERR_R_INIT_FAIL), "init fail"},
    {ERR_PACK(0, 0, ERR_R_OPERATION_FAIL), "operation fail"},
    {0, nullptr},
};

// Raised with the system's error number as the reason, so that the reason
// text is the system's own.
constexpr ERR_STRING_DATA system_functions[] = {
    {ERR_PACK(ERR_LIB_SYS, SYS_F_FOPEN, 0), "fopen"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_CONNECT, 0), "connect"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETSERVBYNAME, 0), "getservbyname"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_SOCKET, 0), "socket"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_IOCTLSOCKET, 0), "ioctlsocket"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_BIND, 0), "bind"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_LISTEN, 0), "listen"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_ACCEPT, 0), "accept"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_OPENDIR, 0), "opendir"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_FREAD, 0), "fread"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETADDRINFO, 0), "getaddrinfo"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETNAMEINFO, 0), "getnameinfo"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_SETSOCKOPT, 0), "setsockopt"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETSOCKOPT, 0), "getsockopt"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETSOCKNAME, 0), "getsockname"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_GETHOSTBYNAME, 0), "gethostbyname"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_FFLUSH, 0), "fflush"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_OPEN, 0), "open"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_CLOSE, 0), "close"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_IOCTL, 0), "ioctl"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_STAT, 0), "stat"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_FCNTL, 0), "fcntl"},
    {ERR_PACK(ERR_LIB_SYS, SYS_F_FSTAT, 0), "fstat"},
    {0, nullptr},
};

// Folds the upper bits of the code into the lower ones, because codes of different libraries may
// differ only high up. Code 5 gives h = 5, then 5 ^ (5 * 13) = 68. Only the code is hashed, so a
// key without a text finds its entry.
unsigned long err_string_data_hash(const void* item) {
  auto l = static_cast<std::uint32_t>(static_cast<const ERR_STRING_DATA*>(item)->error);
  std::uint32_t h = l ^ (l >> 24) ^ ((l >> 12) & 0xFFF);
  return h ^ ((h % 19) * 13);
}

// Compares instead of subtracting, since the difference of two unsigned longs may not fit the int
// result. The texts play no part: two entries with one code are the same entry to the table.
int err_string_data_cmp(const void* stored, const void* key) {
  unsigned long a = static_cast<const ERR_STRING_DATA*>(stored)->error;
  unsigned long b = static_cast<const ERR_STRING_DATA*>(key)->error;
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// Runs at most once per opener. Each early return leaves err_string_init_result at 0, and there is
// no second attempt.
void do_err_strings_init() {
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  *err_string_lock = CRYPTO_THREAD_lock_new();
  if (*err_string_lock == nullptr) return;
  *int_error_hash = TOLVANE_LH_new(err_string_data_hash, err_string_data_cmp);
  if (*int_error_hash == nullptr) {
    // Lock and table exist together or not at all, so the lock is given back when the table can't
    // be made.
    CRYPTO_THREAD_lock_free(*err_string_lock);
    *err_string_lock = nullptr;
    return;
  }
  *err_string_init_result = 1;
}

// An entry whose code is already there replaces it: the text loaded last
// wins. The entries stay in their tables.
void load_table(const ERR_STRING_DATA* table) {
  // Held for the whole array, so a reader sees either none or all of one array's texts.
  write_lock_guard hold(*err_string_lock);
  // The zero code ends the array, so code 0 itself can't be given a text.
  for (const ERR_STRING_DATA* entry = table; entry->error != 0; ++entry) {
    // The table stores this very pointer, so the array has to outlive its stay in the table. The
    // cast is there for the interface of the insert call.
    TOLVANE_LH_insert(*int_error_hash, const_cast<ERR_STRING_DATA*>(entry));
  }
}

// Returns the text of exactly this code or null. The lock covers the search only; the text
// returned still belongs to the array it was loaded from.
const char* lookup(unsigned long code) {
  ERR_STRING_DATA key{code, nullptr};
  read_lock_guard hold(*err_string_lock);
  auto* found = static_cast<const ERR_STRING_DATA*>(TOLVANE_LH_retrieve(*int_error_hash, &key));
  return found != nullptr ? found->string : nullptr;
}

// Copies the system's text for error number i into the pool, without its
// trailing white space; false when the pool is used up or there is none.
bool copy_system_text(ERR_STRING_DATA& entry, int number, std::size_t& used) {
  // Checked first, because the subtraction below would otherwise pass on a size of zero or wrap
  // around.
  if (used >= strerror_pool_size) return false;
  char* cursor = strerror_pool->data() + used;
  if (!tolvane_strerror_r(number, cursor, strerror_pool_size - used)) return false;
  entry.string = cursor;
  std::size_t length = std::strlen(cursor);
  std::size_t end = used + length;
  while (end > 0 && tolv_isspace(static_cast<unsigned char>((*strerror_pool)[end - 1]))) --end;
  (*strerror_pool)[end] = '\0';
  // The next text starts right behind this one's end mark. With used = 10 and "Denied", a space
  // and a line feed, end goes from 18 back to 16, the end mark lands on 16 and used becomes 17.
  used = end + 1;
  return true;
}

void build_sys_str_reasons() {
  // Fetching the system's texts may change errno, which the caller may still want to read for the
  // error it is about to raise.
  errno_preserver keep_errno;
  {
    // The inner block ends this lock before load_table() is called, because load_table() takes the
    // same lock itself.
    write_lock_guard hold(*err_string_lock);
    if (!*sys_str_reasons_to_build) return;
    std::size_t used = 0;
    for (int i = 1; i <= num_sys_str_reasons; ++i) {
      ERR_STRING_DATA& entry = (*sys_str_reasons)[i - 1];
      entry.error = ERR_PACK(ERR_LIB_SYS, 0, i);
      if (entry.string == nullptr) copy_system_text(entry, i, used);
      // Covers both a full pool and a number the system has no text for, so no entry is loaded
      // with a null text.
      if (entry.string == nullptr) entry.string = "unknown";
    }
    *sys_str_reasons_to_build = 0;
  }
  load_table(sys_str_reasons->data());
}

}  // namespace

// Looks at the table as well as at the result, because err_strings_cleanup() sets the table to
// null while the result stays 1. After a cleanup the texts therefore count as not ready and are
// not set up again.
bool err_strings_ready() {
  CRYPTO_THREAD_run_once(&*err_string_init, do_err_strings_init);
  return *err_string_init_result && *int_error_hash != nullptr;
}

// Takes no lock, as it frees the lock itself: no other task may be loading or looking up texts by
// then. The pointers are set to null so that err_strings_ready() turns later calls away.
void err_strings_cleanup() {
  CRYPTO_THREAD_lock_free(*err_string_lock);
  *err_string_lock = nullptr;
  TOLVANE_LH_free(*int_error_hash);
  *int_error_hash = nullptr;
}

// Releases nothing, whatever the name suggests: it runs the one-time setup if that is still due
// and returns its result. Unlike err_strings_ready() it doesn't look at the table, so its answer
// doesn't change after a cleanup.
int err_free_strings_int() {
  CRYPTO_THREAD_run_once(&*err_string_init, do_err_strings_init);
  return *err_string_init_result;
}

// Every call inserts the three fixed arrays again, and the other loaders call it first. A text
// that an application loaded under one of these codes is thus replaced at the next load; only the
// system texts are skipped once built.
extern "C" int ERR_load_ERR_strings(void) {
  if (!err_strings_ready()) return 0;
  load_table(library_names);
  load_table(generic_reasons);
  load_table(system_functions);
  build_sys_str_reasons();
  return 1;
}

extern "C" int ERR_load_strings(int lib, ERR_STRING_DATA* table) {
  if (!ERR_load_ERR_strings()) return 0;
  for (ERR_STRING_DATA* entry = table; entry->error != 0; ++entry) {
    // Written into the caller's array, which must be writable, and done before loading because the
    // hash depends on the full code. Repeating it with the same library changes nothing, but a
    // second library would be mixed in: 2 and then 4 gives 6.
    entry->error |= ERR_PACK(lib, 0, 0);
  }
  load_table(table);
  return 1;
}

// For arrays that can't be written to: their codes must carry the library already, since none is
// added here.
extern "C" int ERR_load_strings_const(const ERR_STRING_DATA* table) {
  if (!ERR_load_ERR_strings()) return 0;
  load_table(table);
  return 1;
}

// The codes must carry their library already.
extern "C" int ERR_unload_strings(int, ERR_STRING_DATA* table) {
  if (!err_strings_ready()) return 0;
  write_lock_guard hold(*err_string_lock);
  for (ERR_STRING_DATA* entry = table; entry->error != 0; ++entry) {
    // Removal goes by code, not by address, so a text that another array has since loaded under
    // the same code is removed too.
    TOLVANE_LH_delete(*int_error_hash, entry);
  }
  return 1;
}

extern "C" const char* ERR_lib_error_string(unsigned long code) {
  if (!err_strings_ready()) return nullptr;
  // Function and reason are dropped, so every code of a library leads to the one entry in
  // library_names.
  return lookup(ERR_PACK(ERR_GET_LIB(code), 0, 0));
}

extern "C" const char* ERR_func_error_string(unsigned long code) {
  if (!err_strings_ready()) return nullptr;
  // With the reason set to 0 the key matches the form used in the function arrays.
  return lookup(ERR_PACK(ERR_GET_LIB(code), ERR_GET_FUNC(code), 0));
}

// A reason without a text of its own library reads as the generic reason
// of the same number.
extern "C" const char* ERR_reason_error_string(unsigned long code) {
  if (!err_strings_ready()) return nullptr;
  const char* text = lookup(ERR_PACK(ERR_GET_LIB(code), 0, ERR_GET_REASON(code)));
  // An RSA code with ERR_R_MALLOC_FAILURE, for example, is looked up under RSA first; if nothing
  // is there, library 0 gives "malloc failure".
  if (text == nullptr) text = lookup(ERR_PACK(0, 0, ERR_GET_REASON(code)));
  return text;
}

// Returns 0 when the texts couldn't be set up. The write lock is needed because the counter is
// read and raised in one step.
extern "C" int ERR_get_next_error_library(void) {
  if (!err_strings_ready()) return 0;
  write_lock_guard hold(*err_string_lock);
  return (*next_dynamic_library)++;
}

int err_load_library_strings(const ERR_STRING_DATA* functions, const ERR_STRING_DATA* reasons) {
  // The first function's text is the mark for both arrays, so they have to be loaded together. It
  // also spares later calls the reloading of the fixed texts that each load brings with it.
  if (ERR_func_error_string(functions[0].error) == nullptr) {
    ERR_load_strings_const(functions);
    ERR_load_strings_const(reasons);
  }
  return 1;
}
