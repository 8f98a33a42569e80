// The software engine "tolvane": the library's own RSA, DSA, DH, EC key and
// random methods, and RC4 and SHA-1 records of its own, built on first
// request.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "crypto/engine/eng_local.h"
#include "tolvane/dsa.h"
#include "tolvane/rc4.h"
#include "tolvane/sha.h"

namespace {

// Fills an engine record with the library's default and built-in key and random methods, plus a
// cipher and a digest selector defined here. Each selector has two uses: with a null record
// pointer it lists its identifiers, otherwise it looks up the record for one identifier. Records
// are made on first request, kept in per-opener values and shared by later requests. The destroy
// callback frees them and nulls the pointers, after which a new request builds them again.
constexpr int nid_rc4 = 5;
constexpr int nid_rc4_40 = 97;
constexpr int nid_sha1 = 64;
constexpr int nid_sha1_with_rsa = 65;

// The RC4 state: a copy of the key, then the key schedule.
constexpr int rc4_key_copy_size = 16;
// Lives in the context's cipher data, whose size make_rc4_record sets from this type. No
// constructor runs on it, so it must stay plain data.
struct tolvane_rc4_key {
  unsigned char key[rc4_key_copy_size];
  RC4_KEY ks;
};

// A selector's identifiers, built on the first list request and kept.
struct nid_list {
  bool built;
  int count;
  // Room for the two ciphers and the closing 0; a third cipher needs a larger array.
  int nids[3];  // the identifiers, then 0
};

OPENER_GLOBAL(EVP_CIPHER*, rc4_record, nullptr);
OPENER_GLOBAL(EVP_CIPHER*, rc4_40_record, nullptr);
OPENER_GLOBAL(EVP_MD*, sha1_record, nullptr);
OPENER_GLOBAL(nid_list, cipher_nids, {});
OPENER_GLOBAL(nid_list, digest_nids, {});

int tolvane_rc4_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  // The records are flagged variable-length, so the length comes from the context: the 40-bit
  // record defaults to 5 bytes but may be given up to 16.
  const int key_length = EVP_CIPHER_CTX_key_length(ctx);
  // The key copy holds 16 bytes: a longer key is refused.
  if (key_length <= 0 || key_length > rc4_key_copy_size) return 0;
  auto* state = static_cast<tolvane_rc4_key*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
  std::memcpy(state->key, key, static_cast<size_t>(key_length));
  RC4_set_key(&state->ks, key_length, state->key);
  return 1;
}

int tolvane_rc4_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl) {
  // RC4 advances the schedule in ks, so successive calls continue one key stream. Encrypting and
  // decrypting are the same operation, hence no direction is looked at.
  RC4(&static_cast<tolvane_rc4_key*>(EVP_CIPHER_CTX_get_cipher_data(ctx))->ks, inl, in, out);
  return 1;
}

EVP_CIPHER* make_rc4_record(int nid, int key_length) {
  EVP_CIPHER* cipher = EVP_CIPHER_meth_new(nid, 1, key_length);
  // The setters run in order until one fails; the partial record is then freed, so callers get a
  // complete record or null.
  if (cipher == nullptr || !EVP_CIPHER_meth_set_iv_length(cipher, 0) ||
      !EVP_CIPHER_meth_set_flags(cipher, EVP_CIPH_VARIABLE_LENGTH) ||
      !EVP_CIPHER_meth_set_init(cipher, tolvane_rc4_init_key) ||
      !EVP_CIPHER_meth_set_do_cipher(cipher, tolvane_rc4_cipher) ||
      !EVP_CIPHER_meth_set_impl_ctx_size(cipher, sizeof(tolvane_rc4_key))) {
    EVP_CIPHER_meth_free(cipher);
    return nullptr;
  }
  return cipher;
}

const EVP_CIPHER* rc4_128() {
  // A failed build leaves the pointer null, so the next request tries again.
  if (*rc4_record == nullptr) *rc4_record = make_rc4_record(nid_rc4, 16);
  return *rc4_record;
}

const EVP_CIPHER* rc4_40() {
  if (*rc4_40_record == nullptr) *rc4_40_record = make_rc4_record(nid_rc4_40, 5);
  return *rc4_40_record;
}

// The hash state is the context's md_data, whose size sha1() sets to that of SHA_CTX.
int tolvane_sha1_init(EVP_MD_CTX* ctx) { return SHA1_Init(static_cast<SHA_CTX*>(EVP_MD_CTX_md_data(ctx))); }

int tolvane_sha1_update(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return SHA1_Update(static_cast<SHA_CTX*>(EVP_MD_CTX_md_data(ctx)), data, count);
}

int tolvane_sha1_final(EVP_MD_CTX* ctx, unsigned char* md) {
  return SHA1_Final(md, static_cast<SHA_CTX*>(EVP_MD_CTX_md_data(ctx)));
}

// The record is stored only after each setter has succeeded, so a half-made one is not seen by
// later calls.
const EVP_MD* sha1() {
  if (*sha1_record != nullptr) return *sha1_record;
  EVP_MD* md = EVP_MD_meth_new(nid_sha1, nid_sha1_with_rsa);
  if (md == nullptr || !EVP_MD_meth_set_result_size(md, SHA_DIGEST_LENGTH) ||
      !EVP_MD_meth_set_input_blocksize(md, SHA_CBLOCK) ||
      !EVP_MD_meth_set_app_datasize(md, sizeof(SHA_CTX)) ||
      !EVP_MD_meth_set_flags(md, 0) || !EVP_MD_meth_set_init(md, tolvane_sha1_init) ||
      !EVP_MD_meth_set_update(md, tolvane_sha1_update) || !EVP_MD_meth_set_final(md, tolvane_sha1_final)) {
    EVP_MD_meth_free(md);
    return nullptr;
  }
  *sha1_record = md;
  return md;
}

// Lists just the records that could be made: {5, 97, 0} with count 2 when both ciphers exist, {5,
// 0} with count 1 when the 40-bit one is null. Once built, the list stays as it is, even if it
// came out short.
void build_list(nid_list& list, std::initializer_list<std::pair<int, const void*>> records) {
  if (list.built) return;
  list.count = 0;
  for (const auto& [nid, record] : records) {
    if (record != nullptr) list.nids[list.count++] = nid;
  }
  list.nids[list.count] = 0;
  list.built = true;
}

int tolvane_ciphers(ENGINE*, const EVP_CIPHER** cipher, const int** nids, int nid) {
  if (cipher == nullptr) {
    build_list(*cipher_nids, {{nid_rc4, rc4_128()}, {nid_rc4_40, rc4_40()}});
    *nids = cipher_nids->nids;
    return cipher_nids->count;
  }
  if (nid == nid_rc4) {
    *cipher = rc4_128();
  } else if (nid == nid_rc4_40) {
    *cipher = rc4_40();
  } else {
    *cipher = nullptr;
    return 0;
  }
  return 1;
}

int tolvane_digests(ENGINE*, const EVP_MD** digest, const int** nids, int nid) {
  if (digest == nullptr) {
    build_list(*digest_nids, {{nid_sha1, sha1()}});
    *nids = digest_nids->nids;
    return digest_nids->count;
  }
  if (nid != nid_sha1) {
    *digest = nullptr;
    return 0;
  }
  *digest = sha1();
  return 1;
}

// The identifier lists stay built, which is harmless to later requests because they hold numbers
// and no pointers to the freed records.
int tolvane_destroy(ENGINE*) {
  EVP_MD_meth_free(*sha1_record);
  *sha1_record = nullptr;
  EVP_CIPHER_meth_free(*rc4_record);
  *rc4_record = nullptr;
  EVP_CIPHER_meth_free(*rc4_40_record);
  *rc4_40_record = nullptr;
  return 1;
}

// The chain stops at the first setter that fails. The default RSA, DSA and DH methods are read at
// this moment, so a later change of default does not reach the engine.
bool tolvane_engine_fill(ENGINE* e) {
  return ENGINE_set_id(e, "tolvane") && ENGINE_set_name(e, "Software engine support") &&
         ENGINE_set_destroy_function(e, tolvane_destroy) && ENGINE_set_RSA(e, RSA_get_default_method()) &&
         ENGINE_set_DSA(e, DSA_get_default_method()) &&
         ENGINE_set_EC(e, EC_KEY_builtin_method()) && ENGINE_set_DH(e, DH_get_default_method()) &&
         ENGINE_set_RAND(e, RAND_builtin_method()) && ENGINE_set_ciphers(e, tolvane_ciphers) &&
         ENGINE_set_digests(e, tolvane_digests);
}

}  // namespace

void engine_load_tolvane_int() { engine_add_builtin(tolvane_engine_fill); }
