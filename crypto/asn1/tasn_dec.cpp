// The item decoder: BER or DER input to a value of any item, driven by the
// item and template records, with bounded recursion.
#include <climits>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// Decodes by mutual recursion. The item function dispatches on the item kind and, for sequences
// and choices, hands each field to the template functions, which strip explicit tags, loop over
// repeated elements and call the item function again. Leaves go to asn1_d2i_ex_primitive, which
// finds the content, and asn1_ex_c2i, which stores it. Results are 1 for decoded, 0 for an error
// and -1 for an optional value that is absent. The ASN1_TLC passed along caches the last header
// read, so that trying several optional fields does not parse it anew.
constexpr const char source_path[] = "crypto/asn1/tasn_dec";

// Item nesting and constructed-string nesting limits.
constexpr int asn1_max_constructed_nest = 30;
// Counted from depth 0, so a string may hold five levels of constructed segments below itself.
constexpr int asn1_max_string_nest = 5;

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

void ctx_clear(ASN1_TLC* c) {
  if (c != nullptr) c->valid = 0;
}

// Growable buffer of gathered string segments, from the library's
// allocator.
struct collect_buf {
  unsigned char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  ~collect_buf() { CRYPTO_free(data, source_path, __LINE__); }
  // Adds n bytes and keeps one spare byte beyond them for a terminating zero. False means no
  // memory or a total that would not fit an int length; the data gathered so far stays valid.
  bool append(const unsigned char* p, size_t n) {
    if (n > SIZE_MAX - 1 - length || length + n > static_cast<size_t>(INT_MAX) - 1) return false;
    if (length + n + 1 > capacity) {
      // Doubles from 64: a first segment of 100 bytes needs 101, so 128 are allocated. Where
      // doubling would overflow, the exact need is taken.
      size_t want = capacity < 64 ? 64 : capacity;
      while (want < length + n + 1) want = want > SIZE_MAX / 2 ? length + n + 1 : want * 2;
      auto* grown = static_cast<unsigned char*>(CRYPTO_realloc(data, want, source_path, __LINE__));
      if (grown == nullptr) return false;
      data = grown;
      capacity = want;
    }
    if (n != 0) std::memcpy(data + length, p, n);
    length += n;
    return true;
  }
  // Gives the memory away, so that the destructor frees null.
  unsigned char* release() {
    unsigned char* d = data;
    data = nullptr;
    return d;
  }
};

// Reads the header at *in and moves past it. A negative exptag accepts every tag; otherwise a
// mismatch gives -1 if opt is set and an error if not.
int asn1_check_tlen(long* olen, int* otag, unsigned char* oclass, char* inf, char* cst,
                    const unsigned char** in, long len, int exptag, int expclass, char opt,
                    ASN1_TLC* ctx) {
  const unsigned char* p = *in;
  const unsigned char* q = p;
  int i, ptag, pclass;
  long plen;
  // The cache describes the header at *in, so it must be cleared whenever input is consumed
  // without a tag match here.
  if (ctx != nullptr && ctx->valid) {
    i = ctx->ret;
    plen = ctx->plen;
    pclass = ctx->pclass;
    ptag = ctx->ptag;
    p += ctx->hdrlen;
  } else {
    i = ASN1_get_object(&p, &plen, &ptag, &pclass, len);
    if (ctx != nullptr) {
      ctx->ret = i;
      ctx->plen = plen;
      ctx->pclass = pclass;
      ctx->ptag = ptag;
      ctx->hdrlen = static_cast<int>(p - q);
      ctx->valid = 1;
      // For a definite length without a header error, header and content together must fit in the
      // input left.
      if (!(i & 0x81) && ((plen + ctx->hdrlen) > len)) {
        raise(ASN1_F_ASN1_CHECK_TLEN, ASN1_R_TOO_LONG);
        ctx_clear(ctx);
        return 0;
      }
    }
  }
  if (i & 0x80) {
    raise(ASN1_F_ASN1_CHECK_TLEN, ASN1_R_BAD_OBJECT_HEADER);
    ctx_clear(ctx);
    return 0;
  }
  if (exptag >= 0) {
    if (exptag != ptag || expclass != pclass) {
      // The cache is kept on purpose: the next optional field tests the same header.
      if (opt) return -1;
      ctx_clear(ctx);
      raise(ASN1_F_ASN1_CHECK_TLEN, ASN1_R_WRONG_TAG);
      return 0;
    }
    // After a match the caller consumes the element, and the cached header would be stale for the
    // next one.
    ctx_clear(ctx);
  }
  // An indefinite length gives all that is left as an upper bound, end marker included. With 20
  // bytes left and a 2-byte header, plen becomes 18.
  if (i & 1) plen = len - (p - q);
  if (inf != nullptr) *inf = static_cast<char>(i & 1);
  if (cst != nullptr) *cst = static_cast<char>(i & V_ASN1_CONSTRUCTED);
  if (olen != nullptr) *olen = plen;
  if (oclass != nullptr) *oclass = static_cast<unsigned char>(pclass);
  if (otag != nullptr) *otag = ptag;
  *in = p;
  return 1;
}

// The end marker is two zero bytes. It is skipped only when found, so callers can use this as a
// test.
bool asn1_check_eoc(const unsigned char** in, long len) {
  const unsigned char* p = *in;
  if (len >= 2 && p[0] == 0 && p[1] == 0) {
    *in += 2;
    return true;
  }
  return false;
}

// Appends the content of the primitive segments to buf in order, going into constructed ones. len
// bounds the input; with inf set, an end marker has to close it.
int asn1_collect(collect_buf* buf, const unsigned char** in, long len, char inf, int tag,
                 int aclass, int depth) {
  const unsigned char* p = *in;
  const unsigned char* q;
  long plen;
  char cst, ininf;
  // Segments of any tag are accepted.
  (void)tag;
  (void)aclass;
  inf &= 1;
  while (len > 0) {
    q = p;
    if (asn1_check_eoc(&p, len)) {
      if (!inf) {
        raise(ASN1_F_ASN1_COLLECT, ASN1_R_UNEXPECTED_EOC);
        return 0;
      }
      inf = 0;
      break;
    }
    // No cache is passed, as each segment header is read just once.
    if (!asn1_check_tlen(&plen, nullptr, nullptr, &ininf, &cst, &p, len, -1, 0, 0, nullptr)) {
      raise(ASN1_F_ASN1_COLLECT, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (cst) {
      if (depth >= asn1_max_string_nest) {
        raise(ASN1_F_ASN1_COLLECT, ASN1_R_NESTED_ASN1_STRING);
        return 0;
      }
      // The inner call moves p past the whole segment, its end marker included, so the subtraction
      // below covers it.
      if (!asn1_collect(buf, &p, plen, ininf, -1, 0, depth + 1)) return 0;
    } else if (plen != 0 && buf != nullptr) {
      if (!buf->append(p, static_cast<size_t>(plen))) {
        raise(ASN1_F_COLLECT_DATA, ERR_R_MALLOC_FAILURE);
        return 0;
      }
      p += plen;
    } else {
      p += plen;
    }
    len -= p - q;
  }
  // The input ran out before the marker that an indefinite length needs.
  if (inf) {
    raise(ASN1_F_ASN1_COLLECT, ASN1_R_MISSING_EOC);
    return 0;
  }
  *in = p;
  return 1;
}

// Finds the end of a value whose content is kept encoded. It counts open indefinite lengths
// instead of recursing, so nesting costs no stack.
int asn1_find_end(const unsigned char** in, long len, char inf) {
  if (inf == 0) {
    *in += len;
    return 1;
  }
  // Starts at 1 for the value itself. For the content 30 80 00 00 00 00 the header raises it to 2,
  // the first marker lowers it to 1 and the second to 0, which ends the scan.
  uint32_t expected_eoc = 1;
  const unsigned char* p = *in;
  while (len > 0) {
    if (asn1_check_eoc(&p, len)) {
      if (--expected_eoc == 0) break;
      len -= 2;
      continue;
    }
    const unsigned char* q = p;
    long plen;
    if (!asn1_check_tlen(&plen, nullptr, nullptr, &inf, nullptr, &p, len, -1, 0, 0, nullptr)) {
      raise(ASN1_F_ASN1_FIND_END, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (inf) {
      if (expected_eoc == UINT32_MAX) {
        raise(ASN1_F_ASN1_FIND_END, ERR_R_NESTED_ASN1_ERROR);
        return 0;
      }
      ++expected_eoc;
    } else {
      // A definite length is skipped whole, so zero bytes inside it are not taken for markers.
      p += plen;
    }
    len -= p - q;
  }
  if (expected_eoc != 0) {
    raise(ASN1_F_ASN1_FIND_END, ASN1_R_MISSING_EOC);
    return 0;
  }
  *in = p;
  return 1;
}

// Stores content bytes as a value of type utype. *free_cont set on entry says that cont is an
// allocated buffer this function may keep; it clears the flag if it does.
int asn1_ex_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int utype, char* free_cont,
                const ASN1_ITEM* it) {
  // An item with its own content reader bypasses everything below.
  if (it->funcs != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
    if (pf->prim_c2i != nullptr) return frame::invoke_callback(pf->prim_c2i, pval, cont, len, utype, free_cont, it);
  }
  ASN1_VALUE** opval = nullptr;
  ASN1_TYPE* typ = nullptr;
  int ret = 0;
  if (it->utype == V_ASN1_ANY) {
    if (*pval == nullptr) {
      typ = ASN1_TYPE_new();
      if (typ == nullptr) goto err;
      *pval = reinterpret_cast<ASN1_VALUE*>(typ);
    } else {
      typ = reinterpret_cast<ASN1_TYPE*>(*pval);
    }
    if (utype != typ->type) {
      auto* held = reinterpret_cast<ASN1_VALUE*>(typ);
      asn1_primitive_free(&held, nullptr, 0);
      typ->type = utype;
    }
    // For an ANY, the switch writes into the value inside the wrapper, while opval remembers the
    // wrapper's own slot for the error path.
    opval = pval;
    pval = &typ->value.asn1_value;
  }
  switch (utype) {
    case V_ASN1_OBJECT:
      if (c2i_ASN1_OBJECT(reinterpret_cast<ASN1_OBJECT**>(pval), &cont, len) == nullptr) goto err;
      break;
    case V_ASN1_NULL:
      if (len != 0) {
        raise(ASN1_F_ASN1_EX_C2I, ASN1_R_NULL_IS_WRONG_LENGTH);
        goto err;
      }
      *pval = reinterpret_cast<ASN1_VALUE*>(1);
      break;
    case V_ASN1_BOOLEAN:
      if (len != 1) {
        raise(ASN1_F_ASN1_EX_C2I, ASN1_R_BOOLEAN_IS_WRONG_LENGTH);
        goto err;
      }
      // A boolean is narrower than the pointer it shares the union with, so the whole slot is
      // cleared first.
      if (typ != nullptr) typ->value.ptr = nullptr;
      *reinterpret_cast<ASN1_BOOLEAN*>(pval) = *cont;
      break;
    case V_ASN1_BIT_STRING:
      if (c2i_ASN1_BIT_STRING(reinterpret_cast<ASN1_BIT_STRING**>(pval), &cont, len) == nullptr) goto err;
      break;
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED: {
      // The sign is kept as V_ASN1_NEG in the type, so setting the type to INTEGER or ENUMERATED
      // has to carry that bit over.
      auto** tint = reinterpret_cast<ASN1_INTEGER**>(pval);
      if (c2i_ASN1_INTEGER(tint, &cont, len) == nullptr) goto err;
      (*tint)->type = utype | ((*tint)->type & V_ASN1_NEG);
      break;
    }
    default: {
      // BMPString characters take 2 bytes and UniversalString characters 4, so a length such as 5
      // is refused for both.
      if (utype == V_ASN1_BMPSTRING && (len & 1)) {
        raise(ASN1_F_ASN1_EX_C2I, ASN1_R_BMPSTRING_IS_WRONG_LENGTH);
        goto err;
      }
      if (utype == V_ASN1_UNIVERSALSTRING && (len & 3)) {
        raise(ASN1_F_ASN1_EX_C2I, ASN1_R_UNIVERSALSTRING_IS_WRONG_LENGTH);
        goto err;
      }
      ASN1_STRING* stmp;
      if (*pval == nullptr) {
        stmp = ASN1_STRING_type_new(utype);
        if (stmp == nullptr) {
          raise(ASN1_F_ASN1_EX_C2I, ERR_R_MALLOC_FAILURE);
          goto err;
        }
        *pval = reinterpret_cast<ASN1_VALUE*>(stmp);
      } else {
        stmp = reinterpret_cast<ASN1_STRING*>(*pval);
        stmp->type = utype;
      }
      // The gathered buffer becomes the string's data without a copy; the old data goes first.
      if (*free_cont) {
        CRYPTO_free(stmp->data, source_path, __LINE__);
        stmp->data = const_cast<unsigned char*>(cont);
        stmp->length = len;
        *free_cont = 0;
      } else if (!ASN1_STRING_set(stmp, cont, len)) {
        raise(ASN1_F_ASN1_EX_C2I, ERR_R_MALLOC_FAILURE);
        // Clearing *pval after the free keeps the caller from freeing the string again.
        ASN1_STRING_free(stmp);
        *pval = nullptr;
        goto err;
      }
      break;
    }
  }
  // A NULL inside an ANY holds nothing.
  if (typ != nullptr && utype == V_ASN1_NULL) typ->value.ptr = nullptr;
  ret = 1;
err:
  if (!ret) {
    // For an ANY the wrapper is freed even if the caller supplied it, and its slot is nulled. For
    // other items typ is null and nothing happens here.
    ASN1_TYPE_free(typ);
    if (opval != nullptr) *opval = nullptr;
  }
  return ret;
}

// Locates the content of one leaf value and passes it to asn1_ex_c2i. Depending on the form, the
// content is the input itself, a gathered copy of its segments or the whole encoding.
int asn1_d2i_ex_primitive(ASN1_VALUE** pval, const unsigned char** in, long inlen,
                          const ASN1_ITEM* it, int tag, int aclass, char opt, ASN1_TLC* ctx) {
  if (pval == nullptr) {
    raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_ILLEGAL_NULL);
    return 0;
  }
  int utype;
  // The caller has already read the actual tag of a multi-type string and passes it as tag. It
  // becomes the type, and -1 then makes the normal universal check apply.
  if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = tag;
    tag = -1;
  } else {
    utype = it->utype;
  }
  const unsigned char* p = *in;
  long plen;
  char inf, cst;
  if (utype == V_ASN1_ANY) {
    // An ANY takes its type from the tag it meets, so an implicit tag would hide the type, and as
    // an optional field it could never be found absent.
    if (tag >= 0) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_ILLEGAL_TAGGED_ANY);
      return 0;
    }
    if (opt) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_ILLEGAL_OPTIONAL_ANY);
      return 0;
    }
    unsigned char oclass;
    // Only peeks: with no expected tag the header stays cached, and the real check below reads it
    // from there.
    if (!asn1_check_tlen(nullptr, &utype, &oclass, nullptr, nullptr, &p, inlen, -1, 0, 0, ctx)) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (oclass != V_ASN1_UNIVERSAL) {
      utype = V_ASN1_OTHER;
    } else if (utype == V_ASN1_EOC) {
      // Universal tag 0 marks the end of contents and is never a value: a
      // value of type 0 would encode as that marker.
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_UNEXPECTED_EOC);
      return 0;
    }
  }
  if (tag == -1) {
    tag = utype;
    aclass = V_ASN1_UNIVERSAL;
  }
  // Back to the start of the element, since the peek moved p past the header.
  p = *in;
  int ret = asn1_check_tlen(&plen, nullptr, nullptr, &inf, &cst, &p, inlen, tag, aclass, opt, ctx);
  if (!ret) {
    raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ERR_R_NESTED_ASN1_ERROR);
    return 0;
  }
  if (ret == -1) return -1;
  ret = 0;
  const unsigned char* cont;
  long len;
  char free_cont = 0;
  collect_buf buf;
  if (utype == V_ASN1_SEQUENCE || utype == V_ASN1_SET || utype == V_ASN1_OTHER) {
    // The value is the whole encoding, header included.
    if (utype == V_ASN1_OTHER) {
      // V_ASN1_OTHER is negative, so the check above matched no tag and did not clear the cache.
      // Left valid, it would be used for the element that follows.
      ctx_clear(ctx);
    } else if (!cst) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_TYPE_NOT_CONSTRUCTED);
      return 0;
    }
    cont = *in;
    if (inf) {
      // With an indefinite length, plen is only the upper bound, so the end has to be searched
      // for.
      if (!asn1_find_end(&p, plen, inf)) return 0;
    } else {
      p += plen;
    }
    len = p - cont;
  } else if (cst) {
    // These types exist in primitive form only; other types may be split into segments.
    if (utype == V_ASN1_NULL || utype == V_ASN1_BOOLEAN || utype == V_ASN1_OBJECT ||
        utype == V_ASN1_INTEGER || utype == V_ASN1_ENUMERATED) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ASN1_R_TYPE_NOT_PRIMITIVE);
      return 0;
    }
    if (!asn1_collect(&buf, &p, plen, inf, -1, V_ASN1_UNIVERSAL, 0)) return 0;
    // Adds no bytes but makes room for the terminating zero, also when every segment was empty.
    if (!buf.append(nullptr, 0)) {
      raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    if (buf.data == nullptr) {
      buf.data = static_cast<unsigned char*>(CRYPTO_malloc(1, source_path, __LINE__));
      if (buf.data == nullptr) {
        raise(ASN1_F_ASN1_D2I_EX_PRIMITIVE, ERR_R_MALLOC_FAILURE);
        return 0;
      }
      buf.capacity = 1;
    }
    buf.data[buf.length] = 0;
    len = static_cast<long>(buf.length);
    cont = buf.data;
    // Offers the buffer to asn1_ex_c2i. If it is not taken, as for a BIT STRING, which is parsed
    // from it, buf frees it on return.
    free_cont = 1;
  } else {
    cont = p;
    len = plen;
    p += plen;
  }
  if (!asn1_ex_c2i(pval, cont, static_cast<int>(len), utype, &free_cont, it)) return 0;
  // A value that took the gathered buffer over owns it now.
  if (!free_cont) buf.release();
  *in = p;
  return 1;
}

// Declared early because templates and items call each other.
int asn1_item_embed_d2i(ASN1_VALUE** pval, const unsigned char** in, long len,
                        const ASN1_ITEM* it, int tag, int aclass, char opt, ASN1_TLC* ctx,
                        int depth);

// Decodes a field whose explicit tag, if it has one, is already stripped: a SET OF or SEQUENCE OF,
// an implicitly tagged item or a plain one.
int asn1_template_noexp_d2i(ASN1_VALUE** val, const unsigned char** in, long len,
                            const ASN1_TEMPLATE* tt, char opt, ASN1_TLC* ctx, int depth) {
  if (val == nullptr) return 0;
  uint32_t flags = tt->flags;
  int aclass = flags & ASN1_TFLG_TAG_CLASS;
  const unsigned char* p = *in;
  ASN1_VALUE* tval;
  // An embedded field is the structure itself, not a pointer to it. A local pointer to it gives
  // the code below the usual extra level.
  if (flags & ASN1_TFLG_EMBED) {
    tval = reinterpret_cast<ASN1_VALUE*>(val);
    val = &tval;
  }
  int ret;
  if (flags & ASN1_TFLG_SK_MASK) {
    int sktag, skaclass;
    char sk_eoc;
    // An implicit tag replaces the SET or SEQUENCE tag of the container; the elements keep their
    // own tags.
    if (flags & ASN1_TFLG_IMPTAG) {
      sktag = tt->tag;
      skaclass = aclass;
    } else {
      skaclass = V_ASN1_UNIVERSAL;
      sktag = (flags & ASN1_TFLG_SET_OF) ? V_ASN1_SET : V_ASN1_SEQUENCE;
    }
    ret = asn1_check_tlen(&len, nullptr, nullptr, &sk_eoc, nullptr, &p, len, sktag, skaclass, opt, ctx);
    if (!ret) {
      raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (ret == -1) return -1;
    const ASN1_ITEM* item = asn1_template_item(tt);
    if (*val == nullptr) {
      *val = reinterpret_cast<ASN1_VALUE*>(TOLVANE_sk_new_null());
    } else {
      auto* sktmp = reinterpret_cast<TOLVANE_STACK*>(*val);
      // A reused stack is emptied but kept, so that old elements do not mix with the new ones.
      while (TOLVANE_sk_num(sktmp) > 0) {
        auto* vtmp = static_cast<ASN1_VALUE*>(TOLVANE_sk_pop(sktmp));
        ASN1_item_ex_free(&vtmp, item);
      }
    }
    if (*val == nullptr) {
      raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    while (len > 0) {
      const unsigned char* q = p;
      if (asn1_check_eoc(&p, len)) {
        if (!sk_eoc) {
          raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ASN1_R_UNEXPECTED_EOC);
          return 0;
        }
        len -= p - q;
        // Marks the end marker as seen; if it is still set after the loop, the marker is missing.
        sk_eoc = 0;
        break;
      }
      ASN1_VALUE* skfield = nullptr;
      if (asn1_item_embed_d2i(&skfield, &p, len, item, -1, 0, 0, ctx, depth) <= 0) {
        raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_NESTED_ASN1_ERROR);
        // A failed decode can leave an element partly built, and it is not in the stack yet, so it
        // is freed here.
        ASN1_item_ex_free(&skfield, item);
        return 0;
      }
      len -= p - q;
      if (!TOLVANE_sk_push(reinterpret_cast<TOLVANE_STACK*>(*val), skfield)) {
        raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_MALLOC_FAILURE);
        // A failed push leaves the element with this function, so it has to free it.
        ASN1_item_ex_free(&skfield, item);
        return 0;
      }
    }
    if (sk_eoc) {
      raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ASN1_R_MISSING_EOC);
      return 0;
    }
  } else if (flags & ASN1_TFLG_IMPTAG) {
    ret = asn1_item_embed_d2i(val, &p, len, asn1_template_item(tt), tt->tag, aclass, opt, ctx, depth);
    if (!ret) {
      raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (ret == -1) return -1;
  } else {
    ret = asn1_item_embed_d2i(val, &p, len, asn1_template_item(tt), -1, 0, opt, ctx, depth);
    if (!ret) {
      raise(ASN1_F_ASN1_TEMPLATE_NOEXP_D2I, ERR_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (ret == -1) return -1;
  }
  *in = p;
  return 1;
}

// Strips the explicit tag, if the template has one, and decodes the field inside it.
int asn1_template_ex_d2i(ASN1_VALUE** val, const unsigned char** in, long inlen,
                         const ASN1_TEMPLATE* tt, char opt, ASN1_TLC* ctx, int depth) {
  if (val == nullptr) return 0;
  uint32_t flags = tt->flags;
  if (!(flags & ASN1_TFLG_EXPTAG)) return asn1_template_noexp_d2i(val, in, inlen, tt, opt, ctx, depth);
  int aclass = flags & ASN1_TFLG_TAG_CLASS;
  const unsigned char* p = *in;
  long len;
  char exp_eoc, cst;
  int ret = asn1_check_tlen(&len, nullptr, nullptr, &exp_eoc, &cst, &p, inlen, tt->tag, aclass, opt, ctx);
  const unsigned char* q = p;
  if (!ret) {
    raise(ASN1_F_ASN1_TEMPLATE_EX_D2I, ERR_R_NESTED_ASN1_ERROR);
    return 0;
  }
  if (ret == -1) return -1;
  if (!cst) {
    // An explicit tag wraps a complete element, so its own encoding has to be constructed.
    raise(ASN1_F_ASN1_TEMPLATE_EX_D2I, ASN1_R_EXPLICIT_TAG_NOT_CONSTRUCTED);
    return 0;
  }
  // opt is 0 here: once the outer tag has matched, the field is present and its content must
  // decode.
  ret = asn1_template_noexp_d2i(val, &p, len, tt, 0, ctx, depth);
  if (!ret) {
    raise(ASN1_F_ASN1_TEMPLATE_EX_D2I, ERR_R_NESTED_ASN1_ERROR);
    return 0;
  }
  // What remains of the wrapper: exactly the end marker for an indefinite length, nothing for a
  // definite one.
  len -= p - q;
  if (exp_eoc) {
    if (!asn1_check_eoc(&p, len)) {
      raise(ASN1_F_ASN1_TEMPLATE_EX_D2I, ASN1_R_MISSING_EOC);
      return 0;
    }
  } else if (len != 0) {
    raise(ASN1_F_ASN1_TEMPLATE_EX_D2I, ASN1_R_EXPLICIT_LENGTH_MISMATCH);
    return 0;
  }
  *in = p;
  return 1;
}

void add_field_data(const ASN1_TEMPLATE* tt, const ASN1_ITEM* it) {
  ERR_add_error_data(4, "Field=", tt->field_name, ", Type=", it->sname);
}

// Errors jump to err with a reason, or with reason 0 if a callee has already raised one.
int asn1_item_embed_d2i(ASN1_VALUE** pval, const unsigned char** in, long len,
                        const ASN1_ITEM* it, int tag, int aclass, char opt, ASN1_TLC* ctx,
                        int depth) {
  if (pval == nullptr) return 0;
  const ASN1_TEMPLATE* errtt = nullptr;
  const unsigned char* p = *in;
  if (len <= 0) len = 0;
  int reason = 0;
  // Each item counts one level and templates pass depth on unchanged, so with a start of 0 the
  // 31st nested item is refused. This bounds the stack that hostile or broken input can use.
  if (++depth > asn1_max_constructed_nest) {
    reason = ASN1_R_NESTED_TOO_DEEP;
    goto err;
  }
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        // An item template takes no tag and is never optional itself.
        if (tag != -1 || opt) {
          reason = ASN1_R_ILLEGAL_OPTIONS_ON_ITEM_TEMPLATE;
          goto err;
        }
        return asn1_template_ex_d2i(pval, in, len, it->templates, opt, ctx, depth);
      }
      {
        int ret = asn1_d2i_ex_primitive(pval, in, len, it, tag, aclass, opt, ctx);
        if (ret != 0) return ret;
        goto err;
      }
    case ASN1_ITYPE_MSTRING: {
      if (tag != -1) {
        reason = ASN1_R_BAD_TEMPLATE;
        goto err;
      }
      int otag;
      unsigned char oclass;
      p = *in;
      // Reads the tag without expecting one, so the header stays cached for the primitive decoder,
      // which starts again from *in.
      int ret = asn1_check_tlen(nullptr, &otag, &oclass, nullptr, nullptr, &p, len, -1, 0, 1, ctx);
      if (!ret) {
        reason = ERR_R_NESTED_ASN1_ERROR;
        goto err;
      }
      if (oclass != V_ASN1_UNIVERSAL) {
        if (opt) return -1;
        reason = ASN1_R_MSTRING_NOT_UNIVERSAL;
        goto err;
      }
      // For a multi-type string, utype is a bit mask of permitted types, not a tag.
      if (!(ASN1_tag2bit(otag) & static_cast<unsigned long>(it->utype))) {
        if (opt) return -1;
        reason = ASN1_R_MSTRING_WRONG_TAG;
        goto err;
      }
      // opt is passed as 0 because the tag was already accepted above.
      if (asn1_d2i_ex_primitive(pval, in, len, it, otag, 0, 0, ctx) == 1) return 1;
      goto err;
    }
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
      int ret = frame::invoke_callback(ef->asn1_ex_d2i, pval, in, len, it, tag, aclass, opt, ctx);
      if (ret != 0) return ret;
      goto err;
    }
    case ASN1_ITYPE_CHOICE: {
      // A choice has no tag of its own that an implicit one could replace.
      if (tag != -1) {
        reason = ASN1_R_BAD_TEMPLATE;
        goto err;
      }
      // Runs before the value is allocated, so *pval can still be null here, unlike in the
      // sequence case.
      if (!asn1_item_callback(it, ASN1_OP_D2I_PRE, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      if (*pval != nullptr) {
        // A reused value drops its old alternative while the selector still tells which one it is.
        int i = asn1_get_choice_selector(pval, it);
        if (i >= 0 && i < it->tcount) {
          const ASN1_TEMPLATE* tt = &it->templates[i];
          asn1_template_free(asn1_get_field_ptr(pval, tt), tt);
          asn1_set_choice_selector(pval, -1, it);
        }
      } else if (!ASN1_item_ex_new(pval, it)) {
        reason = ERR_R_NESTED_ASN1_ERROR;
        goto err;
      }
      int i;
      for (i = 0; i < it->tcount; ++i) {
        const ASN1_TEMPLATE* tt = &it->templates[i];
        ASN1_VALUE** pchptr = asn1_get_field_ptr(pval, tt);
        // Each alternative is tried as optional, so a wrong tag gives -1 and the next one is
        // tested on the same header.
        int ret = asn1_template_ex_d2i(pchptr, &p, len, tt, 1, ctx, depth);
        if (ret == -1) continue;
        if (ret > 0) break;
        // The selector does not name this alternative yet, so freeing the whole value would miss
        // what was partly built.
        asn1_template_free(pchptr, tt);
        errtt = tt;
        reason = ERR_R_NESTED_ASN1_ERROR;
        goto err;
      }
      if (i == it->tcount) {
        if (opt) {
          ASN1_item_ex_free(pval, it);
          return -1;
        }
        reason = ASN1_R_NO_MATCHING_CHOICE_TYPE;
        goto err;
      }
      asn1_set_choice_selector(pval, i, it);
      if (!asn1_item_callback(it, ASN1_OP_D2I_POST, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      *in = p;
      return 1;
    }
    case ASN1_ITYPE_NDEF_SEQUENCE:
    case ASN1_ITYPE_SEQUENCE: {
      // Without an implicit tag the normal SEQUENCE tag is expected.
      if (tag == -1) {
        tag = V_ASN1_SEQUENCE;
        aclass = V_ASN1_UNIVERSAL;
      }
      char seq_eoc, cst;
      int ret = asn1_check_tlen(&len, nullptr, nullptr, &seq_eoc, &cst, &p, len, tag, aclass, opt, ctx);
      if (!ret) {
        reason = ERR_R_NESTED_ASN1_ERROR;
        goto err;
      }
      if (ret == -1) return -1;
      // Kept apart from seq_eoc, which is cleared once the marker is found, while the length test
      // after the loop still needs to know the form.
      char seq_nolen = seq_eoc;
      const ASN1_AUX* aux = asn1_item_aux(it);
      if (aux != nullptr && (aux->flags & ASN1_AFLG_BROKEN)) {
        len = len - (p - *in);
        seq_nolen = 1;
      }
      if (!cst) {
        reason = ASN1_R_SEQUENCE_NOT_CONSTRUCTED;
        goto err;
      }
      if (*pval == nullptr && !ASN1_item_ex_new(pval, it)) {
        reason = ERR_R_NESTED_ASN1_ERROR;
        goto err;
      }
      if (!asn1_item_callback(it, ASN1_OP_D2I_PRE, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      // A reused value must not keep a field typed by an old selector.
      for (int i = 0; i < it->tcount; ++i) {
        const ASN1_TEMPLATE* tt = &it->templates[i];
        if (tt->flags & ASN1_TFLG_ADB_MASK) {
          // With 0 as last argument, an unset or unknown selector is no error at this point.
          const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, tt, 0);
          if (seqtt == nullptr) continue;
          asn1_template_free(asn1_get_field_ptr(pval, seqtt), seqtt);
        }
      }
      int i;
      for (i = 0; i < it->tcount; ++i) {
        // Picks the template by the selector field, which therefore has to stand before the field
        // it types.
        const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, &it->templates[i], 1);
        if (seqtt == nullptr) goto err;
        ASN1_VALUE** pseqval = asn1_get_field_ptr(pval, seqtt);
        // Leaves i at the first field not read; the loop further down starts from there.
        if (len == 0) break;
        const unsigned char* q = p;
        if (asn1_check_eoc(&p, len)) {
          if (!seq_eoc) {
            reason = ASN1_R_UNEXPECTED_EOC;
            goto err;
          }
          len -= p - q;
          seq_eoc = 0;
          break;
        }
        // The last field is never optional, so input left after the
        // optional trailing fields meets its tag check.
        char isopt = (i == it->tcount - 1) ? 0 : static_cast<char>(seqtt->flags & ASN1_TFLG_OPTIONAL);
        ret = asn1_template_ex_d2i(pseqval, &p, len, seqtt, isopt, ctx, depth);
        if (!ret) {
          // The template call has raised its own error, so only the field name is recorded.
          errtt = seqtt;
          goto err;
        }
        if (ret == -1) {
          // An absent optional field is cleared, so that a reused value does not keep old content.
          // p has not moved, and len stays as it is.
          asn1_template_free(pseqval, seqtt);
          continue;
        }
        len -= p - q;
      }
      // seq_eoc is still set when all fields were read without meeting the marker, which must then
      // come next.
      if (seq_eoc && !asn1_check_eoc(&p, len)) {
        reason = ASN1_R_MISSING_EOC;
        goto err;
      }
      // With a definite length, bytes left after the last field are an error. With an indefinite
      // one, len also counts what follows the sequence.
      if (!seq_nolen && len != 0) {
        reason = ASN1_R_SEQUENCE_LENGTH_MISMATCH;
        goto err;
      }
      // The input ended early. Optional fields are cleared, and the first required one fails the
      // decode.
      for (; i < it->tcount; ++i) {
        const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, &it->templates[i], 1);
        if (seqtt == nullptr) goto err;
        if (seqtt->flags & ASN1_TFLG_OPTIONAL) {
          asn1_template_free(asn1_get_field_ptr(pval, seqtt), seqtt);
        } else {
          errtt = seqtt;
          reason = ASN1_R_FIELD_MISSING;
          goto err;
        }
      }
      // Offers the exact input bytes, header included, to items that keep their encoding, since
      // encoding again need not give the same bytes. It is done before the callback, which may
      // read them.
      if (!asn1_enc_save(pval, *in, static_cast<int>(p - *in), it)) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      if (!asn1_item_callback(it, ASN1_OP_D2I_POST, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      *in = p;
      return 1;
    }
    default:
      return 0;
  }
err:
  // Adds the type name, and the field name where known, so nested failures show the path to the
  // bad element.
  if (reason != 0) raise(ASN1_F_ASN1_ITEM_EMBED_D2I, reason);
  if (errtt != nullptr)
    add_field_data(errtt, it);
  else
    ERR_add_error_data(2, "Type=", it->sname);
  return 0;
}

}  // namespace

// Frees *pval on failure and also on -1, even if the caller supplied the value, so a reused value
// must not be used after such a result.
extern "C" int ASN1_item_ex_d2i(ASN1_VALUE** pval, const unsigned char** in, long len,
                                const ASN1_ITEM* it, int tag, int aclass, char opt,
                                ASN1_TLC* ctx) {
  int rv = asn1_item_embed_d2i(pval, in, len, it, tag, aclass, opt, ctx, 0);
  if (rv <= 0) ASN1_item_ex_free(pval, it);
  return rv;
}

// Decodes one value with a fresh header cache. A null pval asks for a new value, given by the
// return alone. Input after the value is no error, so a caller that needs an exact fit compares
// *in with the end.
extern "C" ASN1_VALUE* ASN1_item_d2i(ASN1_VALUE** pval, const unsigned char** in, long len,
                                     const ASN1_ITEM* it) {
  ASN1_TLC c{};
  ASN1_VALUE* ptmpval = nullptr;
  if (pval == nullptr) pval = &ptmpval;
  if (ASN1_item_ex_d2i(pval, in, len, it, -1, 0, 0, &c) > 0) return *pval;
  return nullptr;
}
