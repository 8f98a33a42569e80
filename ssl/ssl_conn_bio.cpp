// The BIOs of a connection: ownership on attach, the write buffer of the
// handshake, and socket descriptors.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"

namespace {

// Attaches, swaps and releases the BIOs a connection reads from and writes to. The connection
// holds one reference per direction, and each setter frees the chain it replaces. While the write
// buffer is in place, s->wbio points at that buffer and the application's BIO sits behind it, so
// the write getter and setter both step around it. The descriptor setters wrap a socket in a BIO
// and hand it to the same setters.
constexpr const char* source_path = "ssl/ssl_conn_bio";

int descriptor_of(BIO* chain) {
  int fd = -1;
  BIO* b = BIO_find_type(chain, BIO_TYPE_DESCRIPTOR);
  if (b != nullptr) BIO_get_fd(b, &fd);
  return fd;
}

BIO* new_socket_bio(int fd, int func) {
  BIO* bio = BIO_new(BIO_s_socket());
  if (bio == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_BUF_LIB, source_path);
    return nullptr;
  }
  // BIO_NOCLOSE leaves the descriptor with the caller: freeing the BIO does not close it.
  BIO_set_fd(bio, fd, BIO_NOCLOSE);
  return bio;
}

}  // namespace

int ssl_init_wbio_buffer(SSL* s) {
  if (s->bbio != nullptr) return 1;
  BIO* bbio = BIO_new(BIO_f_buffer());
  if (bbio == nullptr || !BIO_set_read_buffer_size(bbio, 1)) {
    // BIO_free accepts null, so both failures share this path, and s->wbio has not been touched
    // yet.
    BIO_free(bbio);
    err_raise(ERR_LIB_SSL, SSL_F_SSL_INIT_WBIO_BUFFER, ERR_R_BUF_LIB, source_path);
    return 0;
  }
  s->bbio = bbio;
  s->wbio = BIO_push(bbio, s->wbio);
  return 1;
}

int ssl_free_wbio_buffer(SSL* s) {
  if (s->bbio == nullptr) return 1;
  s->wbio = BIO_pop(s->bbio);
  BIO_free(s->bbio);
  s->bbio = nullptr;
  return 1;
}

extern "C" {

void SSL_set0_rbio(SSL* s, BIO* rbio) {
  BIO_free_all(s->rbio);
  s->rbio = rbio;
}

void SSL_set0_wbio(SSL* s, BIO* wbio) {
  // The write buffer stays in front of whatever the application attaches.
  if (s->bbio != nullptr) s->wbio = BIO_pop(s->wbio);
  // The buffer was popped off first, so this frees the application's chain and the buffer survives
  // to be pushed back.
  BIO_free_all(s->wbio);
  s->wbio = wbio;
  if (s->bbio != nullptr) s->wbio = BIO_push(s->bbio, s->wbio);
}

BIO* SSL_get_read_bio(const SSL* s) { return s->rbio; }

BIO* SSL_get_write_bio(const SSL* s) {
  if (s->bbio != nullptr) return BIO_next(s->bbio);
  return s->wbio;
}

void SSL_set_bio(SSL* s, BIO* rbio, BIO* wbio) {
  if (rbio == SSL_get_read_bio(s) && wbio == SSL_get_write_bio(s)) return;
  // One reference handed over for two uses.
  if (rbio != nullptr && rbio == wbio) BIO_up_ref(rbio);
  if (rbio == SSL_get_read_bio(s)) {
    SSL_set0_wbio(s, wbio);
    return;
  }
  // The write BIO can be left alone only if the two sides were separate. If one BIO served both,
  // wbio arrives with a reference of its own, so both sides are replaced below and both old
  // references dropped.
  if (wbio == SSL_get_write_bio(s) && SSL_get_read_bio(s) != SSL_get_write_bio(s)) {
    SSL_set0_rbio(s, rbio);
    return;
  }
  SSL_set0_rbio(s, rbio);
  SSL_set0_wbio(s, wbio);
}

int SSL_get_fd(const SSL* s) { return SSL_get_rfd(s); }
int SSL_get_rfd(const SSL* s) { return descriptor_of(SSL_get_read_bio(s)); }
int SSL_get_wfd(const SSL* s) { return descriptor_of(SSL_get_write_bio(s)); }

int SSL_set_fd(SSL* s, int fd) {
  BIO* bio = new_socket_bio(fd, SSL_F_SSL_SET_FD);
  if (bio == nullptr) return 0;
  SSL_set_bio(s, bio, bio);
  return 1;
}

int SSL_set_wfd(SSL* s, int fd) {
  BIO* rbio = SSL_get_read_bio(s);
  if (rbio != nullptr && BIO_method_type(rbio) == BIO_TYPE_SOCKET && descriptor_of(rbio) == fd) {
    // One socket BIO then serves both directions. Each side frees its own reference, so the write
    // side needs a second one.
    BIO_up_ref(rbio);
    SSL_set0_wbio(s, rbio);
    return 1;
  }
  BIO* bio = new_socket_bio(fd, SSL_F_SSL_SET_WFD);
  if (bio == nullptr) return 0;
  SSL_set0_wbio(s, bio);
  return 1;
}

int SSL_set_rfd(SSL* s, int fd) {
  BIO* wbio = SSL_get_write_bio(s);
  if (wbio != nullptr && BIO_method_type(wbio) == BIO_TYPE_SOCKET && descriptor_of(wbio) == fd) {
    BIO_up_ref(wbio);
    SSL_set0_rbio(s, wbio);
    return 1;
  }
  BIO* bio = new_socket_bio(fd, SSL_F_SSL_SET_RFD);
  if (bio == nullptr) return 0;
  SSL_set0_rbio(s, bio);
  return 1;
}

}  // extern "C"
