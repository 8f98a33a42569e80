// The digest filter: passes data through unchanged and feeds it to a digest
// context; gets finishes the digest.
#include "crypto/bio/bio_local.h"
#include "crypto/evp/bio_filter.h"
#include "tolvane/evp.h"

namespace {

// Lets a digest run over whatever moves through a BIO chain. md_new hangs an empty EVP_MD_CTX on
// b->ptr, BIO_C_SET_MD binds a digest to it, md_read and md_write feed it the bytes the next BIO
// really moved, and md_gets finishes it and hands out the raw value. BIO_CTRL_RESET then starts
// the same digest again.
EVP_MD_CTX* digest_of(BIO* b) { return static_cast<EVP_MD_CTX*>(b->ptr); }

bool feed(EVP_MD_CTX* ctx, const void* data, int n) {
  return EVP_DigestUpdate(ctx, data, static_cast<size_t>(n)) > 0;
}

// A context whose digest was never set has nothing to feed: data is
// refused before it passes the filter, so that none is lost or passed on
// twice when the caller tries again.
bool can_digest(BIO* b, EVP_MD_CTX* ctx) { return !b->init || EVP_MD_CTX_md(ctx) != nullptr; }

int md_new(BIO* b) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  // Set although no digest is bound yet, so BIO_C_SET_MD_CTX works at once; can_digest holds data
  // back until there is one.
  b->init = 1;
  b->ptr = ctx;
  return 1;
}

int md_free(BIO* b) {
  if (b == nullptr || b->ptr == nullptr) return 0;
  // Frees the context ptr holds now, so one installed with BIO_C_SET_MD_CTX is released here too.
  EVP_MD_CTX_free(digest_of(b));
  b->ptr = nullptr;
  b->init = 0;
  return 1;
}

int md_read(BIO* b, char* out, int outl) {
  EVP_MD_CTX* ctx = digest_of(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr) return 0;
  if (!can_digest(b, ctx)) {
    BIO_clear_retry_flags(b);
    return -1;
  }
  const int got = BIO_read(b->next_bio, out, outl);
  // Only bytes that arrived count: with outl 100 and 40 bytes read, 40 are digested.
  if (b->init && got > 0 && !feed(ctx, out, got)) return -1;
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return got;
}

int md_write(BIO* b, const char* in, int inl) {
  if (in == nullptr || inl <= 0) return 0;
  EVP_MD_CTX* ctx = digest_of(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  if (!can_digest(b, ctx)) {
    BIO_clear_retry_flags(b);
    return 0;
  }
  const int written = BIO_write(b->next_bio, in, inl);
  // Feeds what the next BIO accepted, not what was offered: if it takes 30 of 100 bytes, the other
  // 70 are digested when the caller writes them again.
  if (b->init && written > 0 && !feed(ctx, in, written)) {
    BIO_clear_retry_flags(b);
    return 0;
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return written;
}

int md_gets(BIO* b, char* buf, int size) {
  EVP_MD_CTX* ctx = digest_of(b);
  if (ctx == nullptr || EVP_MD_CTX_md(ctx) == nullptr) return -1;
  // Checked before the final, which wipes the state: a 32-byte digest asked for with size 31
  // returns 0 and can still be fetched with a larger buffer.
  if (size < EVP_MD_CTX_size(ctx)) return 0;
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(buf), &written) <= 0) return -1;
  return static_cast<int>(written);
}

long md_ctrl(BIO* b, int cmd, long num, void* ptr) {
  EVP_MD_CTX* ctx = digest_of(b);
  switch (cmd) {
    case BIO_CTRL_RESET: {
      if (!b->init) return 0;
      // Passing the bound record back restarts the digest without changing it; the next BIO is
      // reset only if this worked.
      const int ret = EVP_DigestInit_ex(ctx, EVP_MD_CTX_md(ctx), nullptr);
      if (ret <= 0) return ret;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    }
    case BIO_C_GET_MD:
      if (!b->init) return 0;
      *static_cast<const EVP_MD**>(ptr) = EVP_MD_CTX_md(ctx);
      return 1;
    case BIO_C_GET_MD_CTX:
      *static_cast<EVP_MD_CTX**>(ptr) = ctx;
      b->init = 1;
      return 1;
    case BIO_C_SET_MD_CTX:
      if (!b->init) return 0;
      b->ptr = ptr;
      return 1;
    case BIO_C_DO_STATE_MACHINE:
      return evp_filter_drive_next(b, cmd, num, ptr);
    case BIO_C_SET_MD: {
      const int ret = EVP_DigestInit_ex(ctx, static_cast<const EVP_MD*>(ptr), nullptr);
      if (ret > 0) b->init = 1;
      return ret;
    }
    case BIO_CTRL_DUP: {
      // ptr is the duplicate BIO, whose own context receives the running state; a source without a
      // digest makes the copy fail.
      EVP_MD_CTX* dctx = digest_of(static_cast<BIO*>(ptr));
      return dctx != nullptr && EVP_MD_CTX_copy_ex(dctx, ctx) ? 1 : 0;
    }
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD md_method = {
    BIO_TYPE_MD, "message digest", bio_write_adapter, md_write, bio_read_adapter,
    md_read,     nullptr,          md_gets,           md_ctrl,  md_new,
    md_free,     evp_filter_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_md(void) { return &md_method; }
