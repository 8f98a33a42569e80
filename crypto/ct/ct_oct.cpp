// The TLS encoding of one SCT, of its signature part and of an SCT list.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"

namespace {

// Converts SCTs between their structs and the big-endian TLS form, singly or as a length-prefixed
// list, and wraps such a list in a DER OCTET STRING. Decoders copy the bytes they keep and move
// the input pointer forward only on success. i2o_SCT and i2o_SCT_LIST take three kinds of output:
// a null out asks for the length alone, a null *out gets a new buffer that the caller then owns,
// and any other *out is written to and advanced past the data.
constexpr const char source_path[] = "crypto/ct/ct_oct";

void raise(int func, int reason,
           int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(func, reason, source_path, line);
}

// Big-endian: the bytes 0x01 0x2c give (1 << 8) | 0x2c = 300. n may be at most 8, or the leading
// bytes shift out.
uint64_t read_be(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

void write_be(unsigned char* p, uint64_t v, size_t n) {
  // Filling backwards puts the low byte last: 300 in 2 bytes becomes 0x01 0x2c. Bits that don't
  // fit in n bytes are dropped, so lengths need a range check elsewhere.
  for (size_t i = n; i > 0; --i) {
    p[i - 1] = static_cast<unsigned char>(v & 0xff);
    v >>= 8;
  }
}

// A v1 length is the sum of its fields: without extensions and with a 72-byte signature it is 43 +
// 0 + 4 + 72 = 119. An SCT of another version is stored as raw bytes, whose count is the length.
int i2o_sct_length(const SCT* sct) {
  if (sct->version == SCT_VERSION_V1)
    return static_cast<int>(sct_min_v1_length + sct->ext_len + sct_signature_header_length +
                            sct->sig_len);
  return static_cast<int>(sct->sct_len);
}

// Fills the list from the entries; false at the first bad one.
bool decode_entries(STACK_OF(SCT)* list, const unsigned char* p, size_t remaining) {
  while (remaining > 0) {
    if (remaining < 2) return false;
    const size_t sct_len = static_cast<size_t>(read_be(p, 2));
    p += 2;
    remaining -= 2;
    // An empty entry ends the decode, and so does one that claims more than is left, such as a
    // length of 6 with 5 bytes remaining.
    if (sct_len == 0 || sct_len > remaining) return false;
    const unsigned char* cursor = p;
    SCT* sct = o2i_SCT(nullptr, &cursor, sct_len);
    if (sct == nullptr) return false;
    // The list owns the SCT only after a successful push.
    if (!sk_SCT_push(list, sct)) {
      SCT_free(sct);
      return false;
    }
    p += sct_len;
    remaining -= sct_len;
  }
  return true;
}

// The list's total length, or -1; with out, writes it there.
int encode_list(const STACK_OF(SCT)* a, unsigned char* out) {
  // The first 2 bytes are left for the list's own length, known only after the loop. Two SCTs of
  // 119 bytes have their prefixes at offsets 2 and 123 and give a total of 244, with 242 written
  // in front.
  size_t total = 2;
  for (int i = 0; i < sk_SCT_num(a); ++i) {
    // Pointing past the 2-byte prefix makes i2o_SCT write in place; it advances this local pointer
    // and leaves out alone.
    unsigned char* entry = out != nullptr ? out + total + 2 : nullptr;
    const int sct_len = i2o_SCT(sk_SCT_value(a, i), out != nullptr ? &entry : nullptr);
    if (sct_len < 0) return -1;
    if (out != nullptr) write_be(out + total, static_cast<uint64_t>(sct_len), 2);
    total += 2 + static_cast<size_t>(sct_len);
    if (total > ct_list_max_length) return -1;
  }
  if (out != nullptr) write_be(out, total - 2, 2);
  return static_cast<int>(total);
}

}  // namespace

int o2i_SCT_signature(SCT* sct, const unsigned char** in, size_t len) {
  if (sct->version != SCT_VERSION_V1) {
    raise(CT_F_O2I_SCT_SIGNATURE, CT_R_UNSUPPORTED_VERSION);
    return -1;
  }
  // Hash and signature bytes, the length and at least one signature byte.
  if (len <= sct_signature_header_length) {
    raise(CT_F_O2I_SCT_SIGNATURE, CT_R_SCT_INVALID_SIGNATURE);
    return -1;
  }
  const unsigned char* p = *in;
  sct->hash_alg = p[0];
  sct->sig_alg = p[1];
  // The lookup reads the two algorithm bytes just stored, so they must be set first. A pair
  // without a NID is refused.
  if (SCT_get_signature_nid(sct) == NID_undef) {
    raise(CT_F_O2I_SCT_SIGNATURE, CT_R_SCT_INVALID_SIGNATURE);
    return -1;
  }
  const size_t sig_len = static_cast<size_t>(read_be(p + 2, 2));
  // The subtraction can't wrap, because len was found to be larger than the header above. A
  // signature shorter than the space left is accepted, and the return value tells how many bytes
  // were used.
  if (sig_len > len - sct_signature_header_length) {
    raise(CT_F_O2I_SCT_SIGNATURE, CT_R_SCT_INVALID_SIGNATURE);
    return -1;
  }
  if (!SCT_set1_signature(sct, p + sct_signature_header_length, sig_len)) return -1;
  *in = p + sct_signature_header_length + sig_len;
  return static_cast<int>(sct_signature_header_length + sig_len);
}

int i2o_SCT_signature(const SCT* sct, unsigned char** out) {
  if (!SCT_signature_is_complete(sct)) {
    raise(CT_F_I2O_SCT_SIGNATURE, CT_R_SCT_INVALID_SIGNATURE);
    return -1;
  }
  if (sct->version != SCT_VERSION_V1) {
    raise(CT_F_I2O_SCT_SIGNATURE, CT_R_UNSUPPORTED_VERSION);
    return -1;
  }
  if (sct->sig_len > ct_list_max_length) {
    raise(CT_F_I2O_SCT_SIGNATURE, CT_R_SCT_INVALID_SIGNATURE);
    return -1;
  }
  const size_t len = sct_signature_header_length + sct->sig_len;
  if (out != nullptr) {
    unsigned char* p = *out;
    p[0] = sct->hash_alg;
    p[1] = sct->sig_alg;
    write_be(p + 2, sct->sig_len, 2);
    std::memcpy(p + sct_signature_header_length, sct->sig, sct->sig_len);
    *out = p + len;
  }
  return static_cast<int>(len);
}

extern "C" {

SCT* o2i_SCT(SCT** psct, const unsigned char** in, size_t len) {
  if (len == 0 || len > ct_list_max_length) {
    raise(CT_F_O2I_SCT, CT_R_SCT_INVALID);
    return nullptr;
  }
  SCT* sct = SCT_new();
  if (sct == nullptr) return nullptr;
  const unsigned char* p = *in;
  // The first byte picks the branch. The layout of other versions is unknown here, so their bytes
  // are kept whole, version byte included, and i2o_SCT writes them back unchanged.
  sct->version = p[0];
  if (sct->version != SCT_VERSION_V1) {
    sct->sct = static_cast<unsigned char*>(CRYPTO_memdup(p, len, source_path, __LINE__));
    if (sct->sct == nullptr) {
      raise(CT_F_O2I_SCT, ERR_R_MALLOC_FAILURE);
      SCT_free(sct);
      return nullptr;
    }
    sct->sct_len = len;
  } else {
    // The steps chain through ok so that no field is read from an input shorter than the fixed
    // part. The log id starts at offset 1, the timestamp at 33, the extension length at 41 and the
    // extensions after that.
    bool ok = len >= sct_min_v1_length;
    ok = ok && SCT_set1_log_id(sct, p + 1, CT_V1_HASHLEN);
    size_t ext_len = 0;
    if (ok) {
      sct->timestamp = read_be(p + 1 + CT_V1_HASHLEN, 8);
      ext_len = static_cast<size_t>(read_be(p + 41, 2));
      ok = ext_len <= len - sct_min_v1_length;
    }
    if (!ok) {
      raise(CT_F_O2I_SCT, CT_R_SCT_INVALID);
      SCT_free(sct);
      return nullptr;
    }
    if (ext_len > 0 && !SCT_set1_extensions(sct, p + sct_min_v1_length, ext_len)) {
      SCT_free(sct);
      return nullptr;
    }
    const unsigned char* sig = p + sct_min_v1_length + ext_len;
    // The signature decoder gets just the bytes the extensions leave: an SCT of 129 bytes with 10
    // of extensions leaves 129 - 43 - 10 = 76.
    if (o2i_SCT_signature(sct, &sig, len - sct_min_v1_length - ext_len) <= 0) {
      raise(CT_F_O2I_SCT, CT_R_SCT_INVALID);
      SCT_free(sct);
      return nullptr;
    }
  }
  // Bytes after the signature belong to no field and are skipped.
  *in = p + len;
  // The SCT that *psct held is freed only now, so a failed decode leaves it untouched. The
  // returned pointer and *psct are then the same object, to be freed once.
  if (psct != nullptr) {
    SCT_free(*psct);
    *psct = sct;
  }
  return sct;
}

int i2o_SCT(const SCT* sct, unsigned char** out) {
  if (!SCT_is_complete(sct)) {
    raise(CT_F_I2O_SCT, CT_R_SCT_NOT_SET);
    return -1;
  }
  // The setters take a log id of any length before the version is set and
  // extensions of any length: neither fits the fixed fields of v1.
  if (sct->version == SCT_VERSION_V1 &&
      (sct->log_id_len != CT_V1_HASHLEN || sct->ext_len > ct_list_max_length ||
       sct->sig_len > ct_list_max_length)) {
    raise(CT_F_I2O_SCT, CT_R_SCT_INVALID);
    return -1;
  }
  const int len = i2o_sct_length(sct);
  if (out == nullptr) return len;
  unsigned char* allocated = nullptr;
  unsigned char* p = *out;
  if (p == nullptr) {
    p = allocated =
        static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
    if (p == nullptr) {
      raise(CT_F_I2O_SCT, ERR_R_MALLOC_FAILURE);
      return -1;
    }
  }
  // p moves on as the fields are written; start keeps the beginning, which is what the caller gets
  // for a new buffer.
  unsigned char* start = p;
  if (sct->version == SCT_VERSION_V1) {
    p[0] = static_cast<unsigned char>(sct->version);
    std::memcpy(p + 1, sct->log_id, CT_V1_HASHLEN);
    write_be(p + 1 + CT_V1_HASHLEN, sct->timestamp, 8);
    write_be(p + 41, sct->ext_len, 2);
    if (sct->ext_len > 0) std::memcpy(p + sct_min_v1_length, sct->ext, sct->ext_len);
    p += sct_min_v1_length + sct->ext_len;
    if (i2o_SCT_signature(sct, &p) <= 0) {
      // allocated is null when the caller supplied the buffer, so that buffer is not freed here.
      CRYPTO_free(allocated, source_path, __LINE__);
      return -1;
    }
  } else {
    std::memcpy(p, sct->sct, sct->sct_len);
    p += sct->sct_len;
  }
  *out = allocated != nullptr ? start : p;
  return len;
}

STACK_OF(SCT)* o2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, size_t len) {
  // The length test comes first so that the prefix can be read. The prefix must match the rest of
  // the input exactly: 244 bytes have to begin with 242.
  if (len < 2 || len > ct_list_max_length || read_be(*pp, 2) != len - 2) {
    raise(CT_F_O2I_SCT_LIST, CT_R_SCT_LIST_INVALID);
    return nullptr;
  }
  STACK_OF(SCT)* list = a != nullptr ? *a : nullptr;
  // A list the caller passed in is emptied and refilled, and stays the caller's even on failure,
  // when it holds the entries decoded before the bad one. A new list is freed on failure and
  // stored in *a only on success.
  const bool supplied = list != nullptr;
  if (supplied) {
    while (SCT* old = sk_SCT_pop(list)) SCT_free(old);
  } else if ((list = sk_SCT_new_null()) == nullptr) {
    return nullptr;
  }
  if (!decode_entries(list, *pp + 2, len - 2)) {
    raise(CT_F_O2I_SCT_LIST, CT_R_SCT_LIST_INVALID);
    if (!supplied) SCT_LIST_free(list);
    return nullptr;
  }
  *pp += len;
  if (a != nullptr && !supplied) *a = list;
  return list;
}

int i2o_SCT_LIST(const STACK_OF(SCT)* a, unsigned char** pp) {
  // This first pass only measures; the second one writes into a buffer of that size and must
  // arrive at the same length.
  const int len = encode_list(a, nullptr);
  if (pp == nullptr) return len;
  if (len < 0) {
    if (*pp == nullptr) raise(CT_F_I2O_SCT_LIST, CT_R_SCT_LIST_INVALID);
    return -1;
  }
  unsigned char* allocated = nullptr;
  unsigned char* p = *pp;
  if (p == nullptr) {
    p = allocated =
        static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
    if (p == nullptr) {
      raise(CT_F_I2O_SCT_LIST, ERR_R_MALLOC_FAILURE);
      return -1;
    }
  }
  if (encode_list(a, p) != len) {
    CRYPTO_free(allocated, source_path, __LINE__);
    if (allocated != nullptr) *pp = nullptr;
    return -1;
  }
  *pp = allocated != nullptr ? allocated : p + len;
  return len;
}

STACK_OF(SCT)* d2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, long len) {
  const unsigned char* p = *pp;
  ASN1_OCTET_STRING* oct = d2i_ASN1_OCTET_STRING(nullptr, &p, len);
  if (oct == nullptr) return nullptr;
  // o2i_SCT_LIST advances the pointer it is given, so it gets a copy and oct->data stays intact
  // for the free. The SCTs hold their own bytes and outlive oct.
  const unsigned char* content = oct->data;
  STACK_OF(SCT)* list = o2i_SCT_LIST(a, &content, static_cast<size_t>(oct->length));
  ASN1_OCTET_STRING_free(oct);
  if (list != nullptr) *pp += len;
  return list;
}

int i2d_SCT_LIST(const STACK_OF(SCT)* a, unsigned char** pp) {
  unsigned char* encoding = nullptr;
  const int len = i2o_SCT_LIST(a, &encoding);
  if (len < 0) return -1;
  // The octet string is on the stack and only borrows the encoding, so the encoding is freed
  // separately and the struct itself needs no free.
  ASN1_OCTET_STRING oct{};
  oct.type = V_ASN1_OCTET_STRING;
  oct.length = len;
  oct.data = encoding;
  const int der_len = i2d_ASN1_OCTET_STRING(&oct, pp);
  CRYPTO_free(encoding, source_path, __LINE__);
  return der_len;
}

}  // extern "C"
