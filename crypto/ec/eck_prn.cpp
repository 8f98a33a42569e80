// Text forms of EC keys and domain parameters: the key's scalar and point
// as hexadecimal bytes, and the parameters as the curve's name or as their
// numbers.
#include "crypto/ec/ec_ameth_local.h"

#include "tolvane/bio.h"
#include "tolvane/objects.h"

namespace {

// Prints a key as a header line, then the private scalar and public point where asked for and
// present, and last the domain parameters. The key printers all go through do_EC_KEY_print, which
// ends in ECPKParameters_print; that one picks the curve's name or its explicit numbers by the
// group's ASN.1 flag. Results are 1 or 0, with an error raised on failure, and whatever was
// written before a failure stays in the BIO.
constexpr const char source_path[] = "crypto/ec/eck_prn";

constexpr int max_indent = 128;
constexpr int seed_bytes_per_line = 15;

// The line comes from the caller, since __LINE__ taken here would be the same for every failure.
// The constant 0 lets callers fail in one return statement.
int print_failure(int reason, int line) {
  ec_raise(EC_F_ECPKPARAMETERS_PRINT, reason, source_path, line);
  return 0;
}

const char* generator_label(point_conversion_form_t form) {
  switch (form) {
    case POINT_CONVERSION_COMPRESSED:
      return "Generator (compressed):";
    case POINT_CONVERSION_UNCOMPRESSED:
      return "Generator (uncompressed):";
    default:
      return "Generator (hybrid):";
  }
}

bool print_seed(BIO* bp, const unsigned char* seed, size_t len, int off) {
  // BIO_printf takes this as a field width, so it is held to 0..128: an off of -3 gives 0, and 200
  // gives 128.
  const int indent = off < 0 ? 0 : (off > max_indent ? max_indent : off);
  if (BIO_printf(bp, "%*sSeed:", indent, "") <= 0) return false;
  for (size_t i = 0; i < len; ++i) {
    // True at i = 0 too, which ends the "Seed:" line. A 20-byte seed gives one line of 15 bytes
    // and one of 5, four columns deeper than the label.
    if (i % seed_bytes_per_line == 0 && BIO_printf(bp, "\n%*s", indent + 4, "") <= 0) return false;
    if (BIO_printf(bp, "%02x%s", seed[i], i + 1 == len ? "" : ":") <= 0) return false;
  }
  return BIO_write(bp, "\n", 1) > 0;
}

int print_named(BIO* bp, const EC_GROUP* group, int off) {
  if (!BIO_indent(bp, off, max_indent)) return print_failure(ERR_R_BIO_LIB, __LINE__);
  const int nid = EC_GROUP_get_curve_name(group);
  if (nid == NID_undef) return print_failure(ERR_R_BIO_LIB, __LINE__);
  if (BIO_printf(bp, "ASN1 OID: %s", OBJ_nid2sn(nid)) <= 0 || BIO_printf(bp, "\n") <= 0)
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  // Not every named curve has a NIST name; without one the OID line stands alone and the call
  // still succeeds.
  const char* nist = EC_curve_nid2nist(nid);
  if (nist != nullptr &&
      (!BIO_indent(bp, off, max_indent) || BIO_printf(bp, "NIST CURVE: %s\n", nist) <= 0))
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  return 1;
}

// The numbers of explicit parameters.
int print_explicit(BIO* bp, const EC_GROUP* group, int off, BN_CTX* ctx) {
  ec_frame frame(ctx);
  BIGNUM* p = frame.get();
  BIGNUM* a = frame.get();
  BIGNUM* b = frame.get();
  BIGNUM* gen = frame.get();
  // Testing only the last number relies on the BN_CTX rule that once a get fails, the later ones
  // fail too.
  if (gen == nullptr) return print_failure(ERR_R_MALLOC_FAILURE, __LINE__);
  const int field_type = EC_METHOD_get_field_type(EC_GROUP_method_of(group));
  if (!EC_GROUP_get_curve(group, p, a, b, ctx)) return print_failure(ERR_R_EC_LIB, __LINE__);
  const EC_POINT* point = EC_GROUP_get0_generator(group);
  const BIGNUM* order = EC_GROUP_get0_order(group);
  if (point == nullptr || order == nullptr) return print_failure(ERR_R_EC_LIB, __LINE__);
  // Read once, for both the encoding and its label, so the text names the form in which the
  // generator's bytes are written.
  const point_conversion_form_t form = EC_GROUP_get_point_conversion_form(group);
  if (EC_POINT_point2bn(group, point, form, gen, ctx) == nullptr) return print_failure(ERR_R_EC_LIB, __LINE__);

  if (!BIO_indent(bp, off, max_indent) || BIO_printf(bp, "Field Type: %s\n", OBJ_nid2sn(field_type)) <= 0)
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  // For a characteristic-two field p holds the reduction polynomial rather than a prime, hence the
  // other label.
  if (field_type == NID_X9_62_characteristic_two_field) {
    const int basis = EC_GROUP_get_basis_type(group);
    if (basis == 0) return print_failure(ERR_R_BIO_LIB, __LINE__);
    if (!BIO_indent(bp, off, max_indent) || BIO_printf(bp, "Basis Type: %s\n", OBJ_nid2sn(basis)) <= 0)
      return print_failure(ERR_R_BIO_LIB, __LINE__);
    if (!ASN1_bn_print(bp, "Polynomial:", p, nullptr, off)) return print_failure(ERR_R_BIO_LIB, __LINE__);
  } else if (!ASN1_bn_print(bp, "Prime:", p, nullptr, off)) {
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  }
  const BIGNUM* cofactor = EC_GROUP_get0_cofactor(group);
  if (!ASN1_bn_print(bp, "A:   ", a, nullptr, off) || !ASN1_bn_print(bp, "B:   ", b, nullptr, off) ||
      !ASN1_bn_print(bp, generator_label(form), gen, nullptr, off) ||
      !ASN1_bn_print(bp, "Order: ", order, nullptr, off) ||
      (cofactor != nullptr && !ASN1_bn_print(bp, "Cofactor: ", cofactor, nullptr, off)))
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  const unsigned char* seed = EC_GROUP_get0_seed(group);
  if (seed != nullptr && !print_seed(bp, seed, EC_GROUP_get_seed_len(group), off))
    return print_failure(ERR_R_BIO_LIB, __LINE__);
  return 1;
}

}  // namespace

extern "C" int ECPKParameters_print(BIO* bp, const EC_GROUP* group, int off) {
  if (group == nullptr) return print_failure(ERR_R_PASSED_NULL_PARAMETER, __LINE__);
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return print_failure(ERR_R_MALLOC_FAILURE, __LINE__);
  const int ret = EC_GROUP_get_asn1_flag(group) ? print_named(bp, group, off) : print_explicit(bp, group, off, ctx);
  BN_CTX_free(ctx);
  return ret;
}

// Runs as a chain on ok: after the first failure the later steps are skipped, but control still
// reaches the frees at the end.
int do_EC_KEY_print(BIO* bp, const EC_KEY* ec, int off, ec_print_kind kind) {
  constexpr int func = EC_F_DO_EC_KEY_PRINT;
  const EC_GROUP* group = ec == nullptr ? nullptr : EC_KEY_get0_group(ec);
  if (group == nullptr) {
    ec_raise(func, ERR_R_PASSED_NULL_PARAMETER, source_path, __LINE__);
    return 0;
  }
  unsigned char* pub = nullptr;
  size_t publen = 0;
  unsigned char* priv = nullptr;
  size_t privlen = 0;
  int ok = 1;
  // A missing public point is no error; pub stays null and its section is left out. The private
  // kind prints the point as well.
  if (kind != ec_print_kind::parameters && EC_KEY_get0_public_key(ec) != nullptr) {
    publen = EC_KEY_key2buf(ec, EC_KEY_get_conv_form(ec), &pub, nullptr);
    ok = publen != 0;
  }
  if (ok && kind == ec_print_kind::private_key && EC_KEY_get0_private_key(ec) != nullptr) {
    privlen = EC_KEY_priv2buf(ec, &priv);
    ok = privlen != 0;
  }
  const char* label = kind == ec_print_kind::private_key  ? "Private-Key"
                      : kind == ec_print_kind::public_key ? "Public-Key"
                                                          : "ECDSA-Parameters";
  // The bit count is that of the group's order, not of the field.
  ok = ok && BIO_indent(bp, off, max_indent) && BIO_printf(bp, "%s: (%d bit)\n", label, EC_GROUP_order_bits(group)) > 0;
  if (ok && priv != nullptr)
    ok = BIO_printf(bp, "%*spriv:\n", off, "") > 0 && ASN1_buf_print(bp, priv, privlen, off + 4);
  if (ok && pub != nullptr)
    ok = BIO_printf(bp, "%*spub:\n", off, "") > 0 && ASN1_buf_print(bp, pub, publen, off + 4);
  ok = ok && ECPKParameters_print(bp, group, off);
  // Comes on top of any error ECPKParameters_print has already raised.
  if (!ok) ec_raise(func, ERR_R_EC_LIB, source_path, __LINE__);
  // The scalar's bytes are wiped before release; the point is public and needs only a plain free.
  // Both pointers are still null for the parameters kind.
  CRYPTO_clear_free(priv, privlen, source_path, __LINE__);
  CRYPTO_free(pub, source_path, __LINE__);
  return ok ? 1 : 0;
}

extern "C" int EC_KEY_print(BIO* bp, const EC_KEY* key, int off) {
  // Prints the private scalar whenever the key holds one. A null key counts as public here and is
  // refused in do_EC_KEY_print.
  const bool has_private = key != nullptr && EC_KEY_get0_private_key(key) != nullptr;
  return do_EC_KEY_print(bp, key, off, has_private ? ec_print_kind::private_key : ec_print_kind::public_key);
}

extern "C" int ECParameters_print(BIO* bp, const EC_KEY* key) {
  return do_EC_KEY_print(bp, key, 4, ec_print_kind::parameters);
}
