// Method records made by applications, their slots, the size adapters of
// the built-in records and the kind numbers handed to applications.
#include <climits>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

constexpr const char* source_path = "crypto/bio/bio_meth";

OPENER_GLOBAL(CRYPTO_RWLOCK*, bio_type_lock, nullptr);
OPENER_GLOBAL(CRYPTO_ONCE, bio_type_init, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(int, bio_type_count, BIO_TYPE_START);
OPENER_GLOBAL(int, bio_type_ready, 0);

void do_bio_type_init() {
  *bio_type_lock = CRYPTO_THREAD_lock_new();
  *bio_type_ready = *bio_type_lock != nullptr;
}

}  // namespace

void bio_type_index_cleanup() {
  CRYPTO_THREAD_lock_free(*bio_type_lock);
  *bio_type_lock = nullptr;
  *bio_type_ready = 0;
}

extern "C" int BIO_get_new_index(void) {
  // The library's clean-up, which frees the lock, runs only once the
  // library was initialised.
  if (!TOLVANE_init_crypto(0, nullptr) || !CRYPTO_THREAD_run_once(&*bio_type_init, do_bio_type_init) || !*bio_type_ready) {
    err_raise(ERR_LIB_BIO, BIO_F_BIO_GET_NEW_INDEX, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  int newval;
  if (!CRYPTO_atomic_add(&*bio_type_count, 1, &newval, *bio_type_lock)) return -1;
  return newval;
}

extern "C" BIO_METHOD* BIO_meth_new(int type, const char* name) {
  auto* biom = static_cast<BIO_METHOD*>(CRYPTO_zalloc(sizeof(BIO_METHOD), source_path, __LINE__));
  char* copy = biom == nullptr ? nullptr : CRYPTO_strdup(name, source_path, __LINE__);
  if (copy == nullptr) {
    CRYPTO_free(biom, source_path, __LINE__);
    err_raise(ERR_LIB_BIO, BIO_F_BIO_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  biom->type = type;
  biom->name = copy;
  return biom;
}

extern "C" void BIO_meth_free(BIO_METHOD* biom) {
  if (biom == nullptr) return;
  CRYPTO_free(const_cast<char*>(biom->name), source_path, __LINE__);
  CRYPTO_free(biom, source_path, __LINE__);
}

int bio_write_adapter(BIO* b, const char* data, std::size_t size, std::size_t* written) {
  if (size > INT_MAX) size = INT_MAX;
  int ret = frame::invoke_callback(b->method->bwrite_old, b, data, static_cast<int>(size));
  *written = ret > 0 ? static_cast<std::size_t>(ret) : 0;
  return ret > 0 ? 1 : ret;
}

int bio_read_adapter(BIO* b, char* buffer, std::size_t size, std::size_t* readbytes) {
  if (size > INT_MAX) size = INT_MAX;
  int ret = frame::invoke_callback(b->method->bread_old, b, buffer, static_cast<int>(size));
  *readbytes = ret > 0 ? static_cast<std::size_t>(ret) : 0;
  return ret > 0 ? 1 : ret;
}

extern "C" int BIO_meth_set_write(BIO_METHOD* biom, BIO_write_old_fn* write) {
  biom->bwrite_old = write;
  biom->bwrite = bio_write_adapter;
  return 1;
}
extern "C" BIO_write_old_fn* BIO_meth_get_write(const BIO_METHOD* biom) { return biom->bwrite_old; }

extern "C" int BIO_meth_set_write_ex(BIO_METHOD* biom, BIO_write_fn* bwrite) {
  biom->bwrite_old = nullptr;
  biom->bwrite = bwrite;
  return 1;
}
extern "C" BIO_write_fn* BIO_meth_get_write_ex(const BIO_METHOD* biom) { return biom->bwrite; }

extern "C" int BIO_meth_set_read(BIO_METHOD* biom, BIO_read_old_fn* read) {
  biom->bread_old = read;
  biom->bread = bio_read_adapter;
  return 1;
}
extern "C" BIO_read_old_fn* BIO_meth_get_read(const BIO_METHOD* biom) { return biom->bread_old; }

extern "C" int BIO_meth_set_read_ex(BIO_METHOD* biom, BIO_read_fn* bread) {
  biom->bread_old = nullptr;
  biom->bread = bread;
  return 1;
}
extern "C" BIO_read_fn* BIO_meth_get_read_ex(const BIO_METHOD* biom) { return biom->bread; }

extern "C" int BIO_meth_set_puts(BIO_METHOD* biom, BIO_puts_fn* puts) {
  biom->bputs = puts;
  return 1;
}
extern "C" BIO_puts_fn* BIO_meth_get_puts(const BIO_METHOD* biom) { return biom->bputs; }

extern "C" int BIO_meth_set_gets(BIO_METHOD* biom, BIO_gets_fn* gets) {
  biom->bgets = gets;
  return 1;
}
extern "C" BIO_gets_fn* BIO_meth_get_gets(const BIO_METHOD* biom) { return biom->bgets; }

extern "C" int BIO_meth_set_ctrl(BIO_METHOD* biom, BIO_ctrl_fn* ctrl) {
  biom->ctrl = ctrl;
  return 1;
}
extern "C" BIO_ctrl_fn* BIO_meth_get_ctrl(const BIO_METHOD* biom) { return biom->ctrl; }

extern "C" int BIO_meth_set_create(BIO_METHOD* biom, BIO_create_fn* create) {
  biom->create = create;
  return 1;
}
extern "C" BIO_create_fn* BIO_meth_get_create(const BIO_METHOD* biom) { return biom->create; }

extern "C" int BIO_meth_set_destroy(BIO_METHOD* biom, BIO_destroy_fn* destroy) {
  biom->destroy = destroy;
  return 1;
}
extern "C" BIO_destroy_fn* BIO_meth_get_destroy(const BIO_METHOD* biom) { return biom->destroy; }

extern "C" int BIO_meth_set_callback_ctrl(BIO_METHOD* biom, BIO_callback_ctrl_fn* callback_ctrl) {
  biom->callback_ctrl = callback_ctrl;
  return 1;
}
extern "C" BIO_callback_ctrl_fn* BIO_meth_get_callback_ctrl(const BIO_METHOD* biom) {
  return biom->callback_ctrl;
}
