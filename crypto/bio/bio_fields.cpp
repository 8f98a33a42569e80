// Accessors of a BIO's fields.
#include "crypto/bio/bio_local.h"

extern "C" void BIO_set_data(BIO* b, void* ptr) { b->ptr = ptr; }
extern "C" void* BIO_get_data(BIO* b) { return b->ptr; }
extern "C" void BIO_set_init(BIO* b, int init) { b->init = init; }
extern "C" int BIO_get_init(BIO* b) { return b->init; }
extern "C" void BIO_set_shutdown(BIO* b, int shut) { b->shutdown = shut; }
extern "C" int BIO_get_shutdown(BIO* b) { return b->shutdown; }
extern "C" void BIO_set_flags(BIO* b, int flags) { b->flags |= flags; }
extern "C" void BIO_clear_flags(BIO* b, int flags) { b->flags &= ~flags; }
extern "C" int BIO_test_flags(const BIO* b, int flags) { return b->flags & flags; }
extern "C" void BIO_set_callback(BIO* b, BIO_callback_fn callback) { b->callback = callback; }
extern "C" BIO_callback_fn BIO_get_callback(const BIO* b) { return b->callback; }
extern "C" void BIO_set_callback_ex(BIO* b, BIO_callback_fn_ex callback) { b->callback_ex = callback; }
extern "C" BIO_callback_fn_ex BIO_get_callback_ex(const BIO* b) { return b->callback_ex; }
extern "C" void BIO_set_callback_arg(BIO* b, char* arg) { b->cb_arg = arg; }
extern "C" char* BIO_get_callback_arg(const BIO* b) { return b->cb_arg; }
extern "C" void BIO_set_retry_reason(BIO* b, int reason) { b->retry_reason = reason; }
extern "C" int BIO_get_retry_reason(BIO* b) { return b->retry_reason; }
extern "C" void BIO_set_next(BIO* b, BIO* next) { b->next_bio = next; }
extern "C" BIO* BIO_next(BIO* b) { return b == nullptr ? nullptr : b->next_bio; }

extern "C" int BIO_set_ex_data(BIO* b, int index, void* data) {
  return CRYPTO_set_ex_data(&b->ex_data, index, data);
}

extern "C" void* BIO_get_ex_data(BIO* b, int index) { return CRYPTO_get_ex_data(&b->ex_data, index); }

extern "C" uint64_t BIO_number_read(BIO* b) { return b == nullptr ? 0 : b->num_read; }
extern "C" uint64_t BIO_number_written(BIO* b) { return b == nullptr ? 0 : b->num_write; }
extern "C" int BIO_method_type(const BIO* b) { return b->method->type; }
extern "C" const char* BIO_method_name(const BIO* b) { return b->method->name; }
