// The verifier base of an SRP server: users with salt, verifier and group,
// loaded from a verifier file; substitute records for unknown users when
// the base has a seed key; new salts and verifiers as numbers or texts.
#include <cstring>

#include "crypto/srp/srp_local.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"
#include "tolvane/sha.h"
#include "tolvane/srp.h"
#include "tolvane/txt_db.h"

namespace {

constexpr const char source_path[] = "crypto/srp/srp_vfy";

// 2500 bytes hold 833 groups of three, so a text of more than 3332 characters does not decode.
constexpr size_t largest_number_bytes = 2500;
constexpr int salt_bytes = 20;

// Verifier file fields.
enum { field_type, field_number, field_salt_or_g, field_name, field_group, field_info, fields };

char* copy_text(const char* text) {
  return text != nullptr ? CRYPTO_strdup(text, source_path, __LINE__) : nullptr;
}

// Wipes the characters before freeing; the length comes from the terminator, so the text must
// still be intact.
void clear_free_text(char* text) {
  if (text != nullptr) CRYPTO_clear_free(text, std::strlen(text), source_path, __LINE__);
}

// The number of an SRP base64 text; null when it does not decode (or, when
// asked, when it is empty).
BIGNUM* decoded_number(const char* text, bool refuse_empty = false) {
  auto* bytes =
      static_cast<unsigned char*>(CRYPTO_malloc(largest_number_bytes, source_path, __LINE__));
  if (bytes == nullptr) return nullptr;
  const int len = srp_b64_decode(bytes, largest_number_bytes, text);
  // The decoder returns -1 on failure. A bound of -1 therefore lets an empty result through as the
  // number zero, while a bound of 0 turns it down.
  BIGNUM* n = len > (refuse_empty ? 0 : -1) ? BN_bin2bn(bytes, len, nullptr) : nullptr;
  CRYPTO_free(bytes, source_path, __LINE__);
  return n;
}

// A new text of a number's minimal big-endian bytes.
char* encoded_number(const BIGNUM* n) {
  // A 20-byte number gets 22 / 3 * 4 + 1 = 29 characters, which includes the terminator. The
  // caller owns the returned text.
  const int len = (BN_num_bits(n) + 7) / 8;
  auto* bytes = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<size_t>(len > 0 ? len : 1), source_path, __LINE__));
  auto* text = static_cast<char*>(
      CRYPTO_malloc(static_cast<size_t>(len + 2) / 3 * 4 + 1, source_path, __LINE__));
  bool ok = bytes != nullptr && text != nullptr;
  ok = ok && BN_bn2bin(n, bytes) == len && srp_b64_encode(text, bytes, len);
  CRYPTO_free(bytes, source_path, __LINE__);
  if (ok) return text;
  CRYPTO_free(text, source_path, __LINE__);
  return nullptr;
}

// The record starts zeroed, so SRP_user_pwd_free can take it at any stage of filling.
SRP_user_pwd* new_user() {
  return static_cast<SRP_user_pwd*>(CRYPTO_zalloc(sizeof(SRP_user_pwd), source_path, __LINE__));
}

// The cache's number of a text, decoding and adding it when new.
const BIGNUM* place_number(STACK_OF(SRP_gN_cache)* cache, const char* text) {
  if (cache == nullptr) return nullptr;
  for (int i = 0; i < sk_SRP_gN_cache_num(cache); ++i) {
    auto* entry = sk_SRP_gN_cache_value(cache, i);
    // Entries are matched by text, not by value: the same number spelled differently gets a second
    // entry. The number returned belongs to the cache, so callers must not free it.
    if (std::strcmp(entry->b64_bn, text) == 0) return entry->bn;
  }
  auto* entry =
      static_cast<SRP_gN_cache*>(CRYPTO_zalloc(sizeof(SRP_gN_cache), source_path, __LINE__));
  if (entry == nullptr) return nullptr;
  entry->bn = decoded_number(text);
  entry->b64_bn = copy_text(text);
  // The cache takes over the entry only if the insert succeeds; on any failure the entry and both
  // its parts are released below.
  if (entry->bn != nullptr && entry->b64_bn != nullptr && sk_SRP_gN_cache_insert(cache, entry, 0) > 0)
    return entry->bn;
  BN_free(entry->bn);
  CRYPTO_free(entry->b64_bn, source_path, __LINE__);
  CRYPTO_free(entry, source_path, __LINE__);
  return nullptr;
}

// Leaves N and g alone, because the cache owns them and users go on pointing to them after the
// groups are gone.
void free_group(void* p) {
  auto* group = static_cast<SRP_gN*>(p);
  CRYPTO_free(group->id, source_path, __LINE__);
  CRYPTO_free(group, source_path, __LINE__);
}

// A group named in the file (newest first), else a built-in one.
const SRP_gN* find_group(TOLVANE_STACK* groups, const char* id) {
  // add_group inserts at the front, so when two lines define the same id the later one is found. A
  // group from the file also hides a built-in one of the same name.
  for (int i = 0; i < TOLVANE_sk_num(groups); ++i) {
    auto* group = static_cast<const SRP_gN*>(TOLVANE_sk_value(groups, i));
    if (std::strcmp(group->id, id) == 0) return group;
  }
  return SRP_get_default_gN(id);
}

// On a group line the number field holds N, the salt field holds g and the name field holds the
// id.
bool add_group(SRP_VBASE* vb, TOLVANE_STACK* groups, char** row) {
  auto* group = static_cast<SRP_gN*>(CRYPTO_zalloc(sizeof(SRP_gN), source_path, __LINE__));
  if (group == nullptr) return false;
  group->id = copy_text(row[field_name]);
  group->N = const_cast<BIGNUM*>(place_number(vb->gN_cache, row[field_number]));
  group->g = const_cast<BIGNUM*>(place_number(vb->gN_cache, row[field_salt_or_g]));
  if (group->id != nullptr && group->N != nullptr && group->g != nullptr &&
      TOLVANE_sk_insert(groups, group, 0) > 0)
    return true;
  // Numbers already placed in the cache stay there; only the group record and its id go.
  free_group(group);
  return false;
}

// 0 when added or skipped, else the load's result.
int add_user(SRP_VBASE* vb, TOLVANE_STACK* groups, char** row) {
  const SRP_gN* group = find_group(groups, row[field_group]);
  // A user whose group is not known is skipped without an error. Only group lines above the user's
  // line count, as the rows are handled in file order.
  if (group == nullptr) return SRP_NO_ERROR;
  SRP_user_pwd* user = new_user();
  if (user == nullptr) return SRP_ERR_MEMORY;
  // g and N are borrowed from the cache or the built-in group; v and s below are the user's own.
  user->g = group->g;
  user->N = group->N;
  user->id = copy_text(row[field_name]);
  user->info = copy_text(row[field_info]);
  // The result names the stage that failed: copying texts is a memory error, while decoding or
  // inserting is a bignum library error.
  int result = SRP_ERR_MEMORY;
  if (user->id != nullptr && user->info != nullptr) {
    result = SRP_ERR_VBASE_BN_LIB;
    user->v = decoded_number(row[field_number]);
    user->s = decoded_number(row[field_salt_or_g]);
    if (user->v != nullptr && user->s != nullptr && sk_SRP_user_pwd_insert(vb->users_pwd, user, 0) > 0)
      return SRP_NO_ERROR;
  }
  SRP_user_pwd_free(user);
  return result;
}

int load(SRP_VBASE* vb, TXT_DB* db, TOLVANE_STACK* groups) {
  const char* default_id = nullptr;
  // Defaults matter only for substitute records, so they are set only with a seed key. The
  // built-in default group holds until a group line replaces it.
  if (vb->seed_key != nullptr) default_id = SRP_get_default_gN(nullptr)->id;
  // Returned only when a group line fails: SRP_ERR_MEMORY until a user has been added,
  // SRP_ERR_VBASE_BN_LIB from then on.
  int failure = SRP_ERR_MEMORY;
  for (int i = 0; i < sk_TOLVANE_PSTRING_num(db->data); ++i) {
    char** row = sk_TOLVANE_PSTRING_value(db->data, i);
    if (row[field_type][0] == 'I') {
      if (!add_group(vb, groups, row)) return failure;
      // The last group line wins. The pointer leads into the row, which lives until SRP_VBASE_init
      // frees the db after this call.
      if (vb->seed_key != nullptr) default_id = row[field_name];
    } else if (row[field_type][0] == 'V') {
      const int before = sk_SRP_user_pwd_num(vb->users_pwd);
      const int result = add_user(vb, groups, row);
      if (result != SRP_NO_ERROR) return result;
      // add_user reports success for a skipped user too, so the count shows whether one was really
      // added.
      if (sk_SRP_user_pwd_num(vb->users_pwd) > before) failure = SRP_ERR_VBASE_BN_LIB;
    }
  }
  if (default_id != nullptr) {
    const SRP_gN* group = find_group(groups, default_id);
    if (group == nullptr) return SRP_ERR_VBASE_BN_LIB;
    vb->default_g = group->g;
    vb->default_N = group->N;
  }
  return SRP_NO_ERROR;
}

SRP_user_pwd* copy_user(const SRP_user_pwd* src) {
  SRP_user_pwd* user = new_user();
  if (user == nullptr) return nullptr;
  // The copy shares g and N with the base and owns everything else, which matches what
  // SRP_user_pwd_free releases.
  user->g = src->g;
  user->N = src->N;
  user->s = BN_dup(src->s);
  user->v = BN_dup(src->v);
  user->id = copy_text(src->id);
  user->info = copy_text(src->info);
  // A text missing in the source may be missing in the copy; a null here counts as failure only
  // when there was something to copy.
  if (user->s != nullptr && user->v != nullptr && (src->id == nullptr || user->id != nullptr) &&
      (src->info == nullptr || user->info != nullptr))
    return user;
  SRP_user_pwd_free(user);
  return nullptr;
}

// An unknown user gets a salt that is the same on every request (a digest
// of the seed key and the name) and a fresh random verifier, so that the
// answer does not tell which names exist.
SRP_user_pwd* substitute_user(const SRP_VBASE* vb, const char* username) {
  SRP_user_pwd* user = new_user();
  if (user == nullptr) return nullptr;
  user->g = vb->default_g;
  user->N = vb->default_N;
  user->id = copy_text(username);
  unsigned char random[salt_bytes];
  unsigned char digest[EVP_MAX_MD_SIZE];
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  // v and s are assigned inside the chain, so whatever was made before a failing step is already
  // in the record and is freed with it. The name is hashed directly after the seed key, with no
  // separator.
  bool ok = user->id != nullptr && mctx != nullptr && RAND_priv_bytes(random, salt_bytes) > 0 &&
            (user->v = BN_bin2bn(random, salt_bytes, nullptr)) != nullptr &&
            EVP_DigestInit_ex(mctx, EVP_sha1(), nullptr) &&
            EVP_DigestUpdate(mctx, vb->seed_key, std::strlen(vb->seed_key)) &&
            EVP_DigestUpdate(mctx, username, std::strlen(username)) &&
            EVP_DigestFinal_ex(mctx, digest, nullptr) &&
            (user->s = BN_bin2bn(digest, SHA_DIGEST_LENGTH, nullptr)) != nullptr;
  EVP_MD_CTX_free(mctx);
  TOLVANE_cleanse(random, sizeof(random));
  if (ok) return user;
  SRP_user_pwd_free(user);
  return nullptr;
}

}  // namespace

extern "C" {

// The base keeps its own copy of the seed key; a null key means that unknown users get no
// substitute record.
SRP_VBASE* SRP_VBASE_new(char* seed_key) {
  auto* vb = static_cast<SRP_VBASE*>(CRYPTO_zalloc(sizeof(SRP_VBASE), source_path, __LINE__));
  if (vb == nullptr) return nullptr;
  vb->users_pwd = sk_SRP_user_pwd_new_null();
  vb->gN_cache = sk_SRP_gN_cache_new_null();
  bool ok = vb->users_pwd != nullptr && vb->gN_cache != nullptr;
  if (ok && seed_key != nullptr) ok = (vb->seed_key = copy_text(seed_key)) != nullptr;
  if (ok) return vb;
  // Both lists are still empty here, and a seed key that failed to copy is null, so nothing else
  // needs freeing.
  sk_SRP_user_pwd_free(vb->users_pwd);
  sk_SRP_gN_cache_free(vb->gN_cache);
  CRYPTO_free(vb, source_path, __LINE__);
  return nullptr;
}

// The cache entries stay: copies handed out earlier borrow their numbers.
void SRP_VBASE_free(SRP_VBASE* vb) {
  if (vb == nullptr) return;
  // Frees the users as well as their list, so pointers from SRP_VBASE_get_by_user end here.
  sk_SRP_user_pwd_pop_free(vb->users_pwd, SRP_user_pwd_free);
  sk_SRP_gN_cache_free(vb->gN_cache);
  clear_free_text(vb->seed_key);
  CRYPTO_free(vb, source_path, __LINE__);
}

// g and N are not freed, as a user record only borrows them. The verifier is wiped first.
void SRP_user_pwd_free(SRP_user_pwd* user_pwd) {
  if (user_pwd == nullptr) return;
  BN_free(user_pwd->s);
  BN_clear_free(user_pwd->v);
  CRYPTO_free(user_pwd->id, source_path, __LINE__);
  CRYPTO_free(user_pwd->info, source_path, __LINE__);
  CRYPTO_free(user_pwd, source_path, __LINE__);
}

// Adds the file's users to the base. When a later line fails, the users loaded before it remain.
int SRP_VBASE_init(SRP_VBASE* vb, char* verifier_file) {
  TOLVANE_STACK* groups = TOLVANE_sk_new_null();
  BIO* in = BIO_new(BIO_s_file());
  // Also the result when the group list or the BIO cannot be allocated.
  int result = SRP_ERR_OPEN_FILE;
  TXT_DB* db = nullptr;
  if (groups != nullptr && in != nullptr && BIO_read_filename(in, verifier_file) > 0) {
    // The last enumerator, fields, is the number of columns: 6.
    db = TXT_DB_read(in, fields);
    result = db != nullptr ? load(vb, db, groups) : SRP_ERR_VBASE_INCOMPLETE_FILE;
  }
  TXT_DB_free(db);
  BIO_free_all(in);
  // The group records are needed only during the load, since users hold N and g directly.
  TOLVANE_sk_pop_free(groups, free_group);
  return result;
}

// Returns the base's own record, which the caller must not free. Users are inserted at the front,
// so of two lines with one name the later is found.
SRP_user_pwd* SRP_VBASE_get_by_user(SRP_VBASE* vb, char* username) {
  if (vb == nullptr || username == nullptr) return nullptr;
  for (int i = 0; i < sk_SRP_user_pwd_num(vb->users_pwd); ++i) {
    auto* user = sk_SRP_user_pwd_value(vb->users_pwd, i);
    if (user->id != nullptr && std::strcmp(user->id, username) == 0) return user;
  }
  return nullptr;
}

// Returns a record the caller owns and frees with SRP_user_pwd_free, for known and substitute
// users alike.
SRP_user_pwd* SRP_VBASE_get1_by_user(SRP_VBASE* vb, char* username) {
  if (vb == nullptr || username == nullptr) return nullptr;
  if (const SRP_user_pwd* user = SRP_VBASE_get_by_user(vb, username)) return copy_user(user);
  // Without a seed key or default group an unknown user gives null. The defaults are set at the
  // end of a successful load.
  if (vb->seed_key == nullptr || vb->default_g == nullptr || vb->default_N == nullptr)
    return nullptr;
  return substitute_user(vb, username);
}

int SRP_create_verifier_BN(const char* user, const char* pass, BIGNUM** salt, BIGNUM** verifier,
                           const BIGNUM* N, const BIGNUM* g) {
  if (user == nullptr || pass == nullptr || salt == nullptr || verifier == nullptr ||
      N == nullptr || g == nullptr)
    return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  // A salt passed in is used as it is and stays the caller's; only a null one is replaced by 20
  // random bytes.
  BIGNUM* s = *salt;
  if (s == nullptr) {
    unsigned char random[salt_bytes];
    if (RAND_bytes(random, salt_bytes) > 0) s = BN_bin2bn(random, salt_bytes, nullptr);
  }
  BIGNUM* x = s != nullptr ? SRP_Calc_x(s, user, pass) : nullptr;
  BIGNUM* v = x != nullptr ? BN_new() : nullptr;
  // The verifier is g^x mod N. x is as good as the password for logging in, so it is wiped at
  // once.
  const bool ok = v != nullptr && BN_mod_exp(v, g, x, N, ctx);
  BN_clear_free(x);
  BN_CTX_free(ctx);
  if (ok) {
    *salt = s;
    *verifier = v;
    return 1;
  }
  BN_clear_free(v);
  // s differs from *salt only when it was made here, so the caller's salt survives a failure. Both
  // output pointers are written only on success.
  if (s != *salt) BN_clear_free(s);
  return 0;
}

// With N given, N and g are both texts of numbers. Without N, g is the name of a built-in group,
// or null for the default one. The returned id is a literal or part of the built-in group, so the
// caller must not free it.
char* SRP_create_verifier(const char* user, const char* pass, char** salt, char** verifier,
                          const char* N, const char* g) {
  if (user == nullptr || pass == nullptr || salt == nullptr || verifier == nullptr) return nullptr;
  BIGNUM* N_bn = nullptr;
  BIGNUM* g_bn = nullptr;
  const BIGNUM* N_use = nullptr;
  const BIGNUM* g_use = nullptr;
  const char* id = nullptr;
  if (N != nullptr) {
    if (g == nullptr) return nullptr;
    N_bn = decoded_number(N, true);
    g_bn = decoded_number(g, true);
    N_use = N_bn;
    g_use = g_bn;
    // A group given by its numbers has no name; "*" stands in for the id.
    id = "*";
  } else if (const SRP_gN* group = SRP_get_default_gN(g)) {
    N_use = group->N;
    g_use = group->g;
    id = group->id;
  }
  BIGNUM* s = nullptr;
  BIGNUM* v = nullptr;
  char* salt_text = nullptr;
  char* verifier_text = nullptr;
  bool ok = N_use != nullptr && g_use != nullptr;
  // s stays null when the caller gave no salt text, which makes SRP_create_verifier_BN draw one.
  if (ok && *salt != nullptr) ok = (s = decoded_number(*salt, true)) != nullptr;
  ok = ok && SRP_create_verifier_BN(user, pass, &s, &v, N_use, g_use);
  ok = ok && (verifier_text = encoded_number(v)) != nullptr;
  if (ok && *salt == nullptr) {
    unsigned char bytes[salt_bytes];
    salt_text = static_cast<char*>(
        CRYPTO_malloc((salt_bytes + 2) / 3 * 4 + 1, source_path, __LINE__));
    // The new salt is written at its full 20 bytes, not its minimal length, so a random salt that
    // starts with a zero byte still gives a 27-character text.
    ok = salt_text != nullptr && BN_bn2binpad(s, bytes, salt_bytes) == salt_bytes &&
         srp_b64_encode(salt_text, bytes, salt_bytes);
  }
  // s and v are local numbers here whether decoded or new. N_bn and g_bn are null for a built-in
  // group, whose own numbers are not freed.
  BN_clear_free(s);
  BN_clear_free(v);
  BN_free(N_bn);
  BN_free(g_bn);
  if (!ok) {
    CRYPTO_free(salt_text, source_path, __LINE__);
    CRYPTO_free(verifier_text, source_path, __LINE__);
    return nullptr;
  }
  *verifier = verifier_text;
  // A salt text from the caller is left in place; only a null *salt receives a new one, which the
  // caller then owns.
  if (salt_text != nullptr) *salt = salt_text;
  return const_cast<char*>(id);
}

}  // extern "C"
