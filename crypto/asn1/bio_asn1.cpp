// The "asn1" filter: every block written through it goes out as one
// definite-length primitive value (an OCTET STRING), after a prefix that a
// callback produces before the first block; a suffix follows on flush.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

// A write filter built as a state machine that can stop at a partial write and resume on the next
// call, since its position is kept in the context. Writing goes from START through any prefix
// bytes to HEADER, then cycles through HEADER_COPY and DATA_COPY block by block. A flush between
// blocks moves on through any suffix bytes to DONE, after which writes return 0. Reads and
// controls it does not handle go straight to the next BIO.
constexpr const char source_path[] = "crypto/asn1/bio_asn1";

// Room for one tag and length: an OCTET STRING header needs one tag byte and at most five length
// bytes for an int-sized block.
constexpr int default_bufsize = 20;

enum asn1_bio_state {
  ASN1_BIO_START = 0,
  ASN1_BIO_PREFIX_COPY,
  // Also the resting state between blocks, and the one from which a flush starts the suffix.
  ASN1_BIO_HEADER,
  ASN1_BIO_HEADER_COPY,
  ASN1_BIO_DATA_COPY,
  ASN1_BIO_SUFFIX_COPY,
  ASN1_BIO_DONE
};

struct BIO_ASN1_BUF_CTX {
  int state;
  unsigned char* buf;
  int bufsize;
  // Offset of the first unsent header byte; buflen counts the header bytes still to send.
  int bufpos;
  int buflen;
  // Content bytes that the header already sent has announced and that are still owed.
  int copylen;
  int asn1_class;
  int asn1_tag;
  asn1_ps_func* prefix;
  asn1_ps_func* prefix_free;
  asn1_ps_func* suffix;
  asn1_ps_func* suffix_free;
  // Prefix or suffix bytes, whichever is current. The buffer belongs to the callbacks; the filter
  // itself does not free it.
  unsigned char* ex_buf;
  int ex_len;
  int ex_pos;
  void* ex_arg;
};

// Carries a pair of callbacks through the single pointer argument of BIO_ctrl.
struct BIO_ASN1_EX_FUNCS {
  asn1_ps_func* ex_func;
  asn1_ps_func* ex_free_func;
};

// The callback receives the addresses of ex_buf, ex_len and ex_arg, so it can replace or clear
// them.
int call(asn1_ps_func* cb, BIO* b, BIO_ASN1_BUF_CTX* ctx) {
  return frame::invoke_callback(cb, b, &ctx->ex_buf, &ctx->ex_len, static_cast<void*>(&ctx->ex_arg));
}

// Runs the prefix or suffix callback and picks the state that writes its
// bytes, or the one after when there are none.
bool setup_ex(BIO* b, BIO_ASN1_BUF_CTX* ctx, asn1_ps_func* setup, int ex_state, int other_state) {
  if (setup != nullptr && call(setup, b, ctx) == 0) {
    BIO_clear_retry_flags(b);
    return false;
  }
  ctx->state = ctx->ex_len > 0 ? ex_state : other_state;
  return true;
}

// Writes the pending prefix or suffix bytes; the last write's result.
int flush_ex(BIO* b, BIO_ASN1_BUF_CTX* ctx, asn1_ps_func* cleanup, int next) {
  // Having nothing to write counts as success, since callers take 0 or less as a failure.
  if (ctx->ex_len <= 0) return 1;
  for (;;) {
    const int ret = BIO_write(b->next_bio, ctx->ex_buf + ctx->ex_pos, ctx->ex_len);
    // The state and the remaining range stay as they are, so a later call resumes at the same
    // byte.
    if (ret <= 0) return ret;
    ctx->ex_len -= ret;
    if (ctx->ex_len > 0) {
      ctx->ex_pos += ret;
      continue;
    }
    // Must wait until the last byte is out, because the cleanup may free ex_buf.
    if (cleanup != nullptr) call(cleanup, b, ctx);
    ctx->state = next;
    ctx->ex_pos = 0;
    return ret;
  }
}

// Returns the number of content bytes taken, not counting prefix or header bytes. After a short
// count the caller has to offer the rest again, as the filter keeps no copy of it.
int asn1_bio_write(BIO* b, const char* in, int inl) {
  auto* ctx = static_cast<BIO_ASN1_BUF_CTX*>(BIO_get_data(b));
  // An empty write has no block to frame; taking it would leave the filter
  // waiting for content bytes that never come.
  if (in == nullptr || inl <= 0 || ctx == nullptr || b->next_bio == nullptr) return 0;
  int wrmax = 0;
  int ret = 0;
  for (;;) {
    switch (ctx->state) {
      case ASN1_BIO_START:
        if (!setup_ex(b, ctx, ctx->prefix, ASN1_BIO_PREFIX_COPY, ASN1_BIO_HEADER)) return 0;
        break;
      case ASN1_BIO_PREFIX_COPY:
        ret = flush_ex(b, ctx, ctx->prefix_free, ASN1_BIO_HEADER);
        if (ret <= 0) goto done;
        break;
      case ASN1_BIO_HEADER: {
        // The total minus the content is the header size: for inl 200 the size is 203 and the
        // header is the three bytes 04 81 C8.
        const int size = ASN1_object_size(0, inl, ctx->asn1_tag);
        if (size < 0) return 0;
        ctx->buflen = size - inl;
        if (ctx->buflen > ctx->bufsize) return 0;
        unsigned char* p = ctx->buf;
        ASN1_put_object(&p, 0, inl, ctx->asn1_tag, ctx->asn1_class);
        // The announced length is fixed from here on, even if the block is completed by later
        // calls of another size.
        ctx->copylen = inl;
        ctx->state = ASN1_BIO_HEADER_COPY;
        break;
      }
      case ASN1_BIO_HEADER_COPY:
        ret = BIO_write(b->next_bio, ctx->buf + ctx->bufpos, ctx->buflen);
        if (ret <= 0) goto done;
        ctx->buflen -= ret;
        if (ctx->buflen != 0) {
          ctx->bufpos += ret;
        } else {
          ctx->bufpos = 0;
          ctx->state = ASN1_BIO_DATA_COPY;
        }
        break;
      case ASN1_BIO_DATA_COPY:
        // Sends no more than the current header still covers: with copylen 40 and inl 100, 40
        // bytes end the block and the other 60 get a header of their own.
        ret = BIO_write(b->next_bio, in, inl < ctx->copylen ? inl : ctx->copylen);
        if (ret <= 0) goto done;
        wrmax += ret;
        inl -= ret;
        ctx->copylen -= ret;
        in += ret;
        if (ctx->copylen == 0) ctx->state = ASN1_BIO_HEADER;
        if (inl == 0) goto done;
        break;
      // Once a flush has begun the suffix or finished, no more content is accepted.
      default:
        BIO_clear_retry_flags(b);
        return 0;
    }
  }
done:
  BIO_clear_retry_flags(b);
  // Passes on the next BIO's retry state, so the caller can tell a retry from an error on this
  // filter.
  BIO_copy_next_retry(b);
  // Content already taken is reported ahead of a later failure; otherwise the caller would send
  // those bytes twice.
  return wrmax > 0 ? wrmax : ret;
}

int asn1_bio_puts(BIO* b, const char* str) { return asn1_bio_write(b, str, static_cast<int>(std::strlen(str))); }

int asn1_bio_read(BIO* b, char* in, int inl) {
  return b->next_bio == nullptr ? 0 : BIO_read(b->next_bio, in, inl);
}

int asn1_bio_gets(BIO* b, char* str, int size) {
  return b->next_bio == nullptr ? 0 : BIO_gets(b->next_bio, str, size);
}

long asn1_bio_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

// Gives 0 before the first block and while a block is incomplete, because a suffix there would be
// counted as announced content. Once DONE is reached, further flushes just go to the next BIO.
long asn1_bio_flush(BIO* b, BIO_ASN1_BUF_CTX* ctx, int cmd, long arg1, void* arg2) {
  if (b->next_bio == nullptr) return 0;
  if (ctx->state == ASN1_BIO_HEADER &&
      !setup_ex(b, ctx, ctx->suffix, ASN1_BIO_SUFFIX_COPY, ASN1_BIO_DONE))
    return 0;
  if (ctx->state == ASN1_BIO_SUFFIX_COPY) {
    const int ret = flush_ex(b, ctx, ctx->suffix_free, ASN1_BIO_DONE);
    if (ret <= 0) return ret;
  }
  if (ctx->state == ASN1_BIO_DONE) return BIO_ctrl(b->next_bio, cmd, arg1, arg2);
  BIO_clear_retry_flags(b);
  return 0;
}

long asn1_bio_ctrl(BIO* b, int cmd, long arg1, void* arg2) {
  auto* ctx = static_cast<BIO_ASN1_BUF_CTX*>(BIO_get_data(b));
  if (ctx == nullptr) return 0;
  // Meaningful for the prefix and suffix commands; the others use arg2 as it came.
  auto* ex = static_cast<BIO_ASN1_EX_FUNCS*>(arg2);
  switch (cmd) {
    case BIO_C_SET_PREFIX:
      ctx->prefix = ex->ex_func;
      ctx->prefix_free = ex->ex_free_func;
      return 1;
    case BIO_C_GET_PREFIX:
      ex->ex_func = ctx->prefix;
      ex->ex_free_func = ctx->prefix_free;
      return 1;
    case BIO_C_SET_SUFFIX:
      ctx->suffix = ex->ex_func;
      ctx->suffix_free = ex->ex_free_func;
      return 1;
    case BIO_C_GET_SUFFIX:
      ex->ex_func = ctx->suffix;
      ex->ex_free_func = ctx->suffix_free;
      return 1;
    case BIO_C_SET_EX_ARG:
      ctx->ex_arg = arg2;
      return 1;
    case BIO_C_GET_EX_ARG:
      *static_cast<void**>(arg2) = ctx->ex_arg;
      return 1;
    case BIO_CTRL_FLUSH:
      return asn1_bio_flush(b, ctx, cmd, arg1, arg2);
    default:
      return b->next_bio == nullptr ? 0 : BIO_ctrl(b->next_bio, cmd, arg1, arg2);
  }
}

// The zeroed context starts without callbacks and with empty ranges, so an unconfigured filter
// goes from START straight to HEADER.
int asn1_bio_new(BIO* b) {
  auto* ctx = static_cast<BIO_ASN1_BUF_CTX*>(CRYPTO_zalloc(sizeof(BIO_ASN1_BUF_CTX), source_path, __LINE__));
  if (ctx == nullptr) return 0;
  ctx->buf = static_cast<unsigned char*>(CRYPTO_malloc(default_bufsize, source_path, __LINE__));
  if (ctx->buf == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_BIO_INIT, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  ctx->bufsize = default_bufsize;
  ctx->asn1_class = V_ASN1_UNIVERSAL;
  ctx->asn1_tag = V_ASN1_OCTET_STRING;
  ctx->state = ASN1_BIO_START;
  BIO_set_data(b, ctx);
  BIO_set_init(b, 1);
  return 1;
}

// Both free callbacks run whatever state was reached, even if flush_ex has already run them, so
// they must cope with a second call. The prefix one goes first, since the suffix one may release
// state that both use.
int asn1_bio_free(BIO* b) {
  if (b == nullptr) return 0;
  auto* ctx = static_cast<BIO_ASN1_BUF_CTX*>(BIO_get_data(b));
  if (ctx == nullptr) return 0;
  if (ctx->prefix_free != nullptr) call(ctx->prefix_free, b, ctx);
  if (ctx->suffix_free != nullptr) call(ctx->suffix_free, b, ctx);
  CRYPTO_free(ctx->buf, source_path, __LINE__);
  CRYPTO_free(ctx, source_path, __LINE__);
  BIO_set_data(b, nullptr);
  BIO_set_init(b, 0);
  return 1;
}

constexpr BIO_METHOD asn1_filter_method = {
    BIO_TYPE_ASN1,  "asn1",        bio_write_adapter, asn1_bio_write, bio_read_adapter, asn1_bio_read,
    asn1_bio_puts,  asn1_bio_gets, asn1_bio_ctrl,     asn1_bio_new,   asn1_bio_free,    asn1_bio_callback_ctrl,
};

int set_ex(BIO* b, int cmd, asn1_ps_func* ex_func, asn1_ps_func* ex_free_func) {
  BIO_ASN1_EX_FUNCS extmp = {ex_func, ex_free_func};
  return static_cast<int>(BIO_ctrl(b, cmd, 0, &extmp));
}

// The caller's pointers are written only when the control succeeds.
int get_ex(BIO* b, int cmd, asn1_ps_func** ex_func, asn1_ps_func** ex_free_func) {
  BIO_ASN1_EX_FUNCS extmp = {};
  const int ret = static_cast<int>(BIO_ctrl(b, cmd, 0, &extmp));
  if (ret > 0) {
    *ex_func = extmp.ex_func;
    *ex_free_func = extmp.ex_free_func;
  }
  return ret;
}

}  // namespace

extern "C" const BIO_METHOD* BIO_f_asn1(void) { return &asn1_filter_method; }

extern "C" int BIO_asn1_set_prefix(BIO* b, asn1_ps_func* prefix, asn1_ps_func* prefix_free) {
  return set_ex(b, BIO_C_SET_PREFIX, prefix, prefix_free);
}

extern "C" int BIO_asn1_get_prefix(BIO* b, asn1_ps_func** pprefix, asn1_ps_func** pprefix_free) {
  return get_ex(b, BIO_C_GET_PREFIX, pprefix, pprefix_free);
}

extern "C" int BIO_asn1_set_suffix(BIO* b, asn1_ps_func* suffix, asn1_ps_func* suffix_free) {
  return set_ex(b, BIO_C_SET_SUFFIX, suffix, suffix_free);
}

extern "C" int BIO_asn1_get_suffix(BIO* b, asn1_ps_func** psuffix, asn1_ps_func** psuffix_free) {
  return get_ex(b, BIO_C_GET_SUFFIX, psuffix, psuffix_free);
}
