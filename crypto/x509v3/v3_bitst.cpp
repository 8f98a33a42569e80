// Bit-string extensions (key usage, Netscape certificate type): the set
// bits by name and a bit string from names, through the method's bit table.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Turns bit strings into names and back for two extensions that share this code. Their method
// records at the end differ in the NID and in the table held by usr_data, which both conversions
// walk until they meet a row without a long name. The i2v_bits and v2i_bits wrappers only adapt
// the pointer types to the method's slots.
constexpr const char source_path[] = "crypto/x509v3/v3_bitst";

// A row holds the bit number, the long name used in output and the short name; input accepts
// either name. The last row ends the walks and must stay last.
constexpr BIT_STRING_BITNAME ns_cert_type_table[] = {
    {0, "SSL Client", "client"},   {1, "SSL Server", "server"}, {2, "S/MIME", "email"},
    {3, "Object Signing", "objsign"}, {4, "Unused", "reserved"}, {5, "SSL CA", "sslCA"},
    {6, "S/MIME CA", "emailCA"},   {7, "Object Signing CA", "objCA"}, {-1, nullptr, nullptr},
};

// Bit 0 is the top bit of the first octet, so digitalSignature is stored as 0x80 there, and
// decipherOnly, bit 8, needs a second octet.
constexpr BIT_STRING_BITNAME key_usage_type_table[] = {
    {0, "Digital Signature", "digitalSignature"},
    {1, "Non Repudiation", "nonRepudiation"},
    {2, "Key Encipherment", "keyEncipherment"},
    {3, "Data Encipherment", "dataEncipherment"},
    {4, "Key Agreement", "keyAgreement"},
    {5, "Certificate Sign", "keyCertSign"},
    {6, "CRL Sign", "cRLSign"},
    {7, "Encipher Only", "encipherOnly"},
    {8, "Decipher Only", "decipherOnly"},
    {-1, nullptr, nullptr},
};

const BIT_STRING_BITNAME* bit_table(const X509V3_EXT_METHOD* method) {
  return static_cast<const BIT_STRING_BITNAME*>(method->usr_data);
}

STACK_OF(CONF_VALUE)* i2v_bits(const X509V3_EXT_METHOD* method, void* ext, STACK_OF(CONF_VALUE)* extlist) {
  // The cast only meets the public signature; the method is read and not changed.
  return i2v_ASN1_BIT_STRING(const_cast<X509V3_EXT_METHOD*>(method), static_cast<ASN1_BIT_STRING*>(ext),
                             extlist);
}

void* v2i_bits(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* values) {
  return v2i_ASN1_BIT_STRING(const_cast<X509V3_EXT_METHOD*>(method), ctx, values);
}

}  // namespace

extern "C" STACK_OF(CONF_VALUE)* i2v_ASN1_BIT_STRING(X509V3_EXT_METHOD* method, ASN1_BIT_STRING* bits,
                                                    STACK_OF(CONF_VALUE)* ret) {
  // Names come out in table order, and a set bit that has no row is left out.
  for (const BIT_STRING_BITNAME* bnam = bit_table(method); bnam->lname != nullptr; ++bnam) {
    if (ASN1_BIT_STRING_get_bit(bits, bnam->bitnum)) X509V3_add_value(bnam->lname, nullptr, &ret);
  }
  return ret;
}

extern "C" ASN1_BIT_STRING* v2i_ASN1_BIT_STRING(X509V3_EXT_METHOD* method, X509V3_CTX* /*ctx*/,
                                                STACK_OF(CONF_VALUE)* nval) {
  ASN1_BIT_STRING* bs = ASN1_BIT_STRING_new();
  if (bs == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_ASN1_BIT_STRING, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(nval, i);
    const BIT_STRING_BITNAME* bnam = bit_table(method);
    for (; bnam->lname != nullptr; ++bnam) {
      // "keyCertSign" and "Certificate Sign" both stop at bit 5; the comparison is exact, case
      // included.
      if (std::strcmp(bnam->sname, val->name) == 0 || std::strcmp(bnam->lname, val->name) == 0) break;
    }
    // The search ran into the end row, so the name is unknown, and the bits set so far are dropped
    // with the string.
    if (bnam->lname == nullptr) {
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_ASN1_BIT_STRING, X509V3_R_UNKNOWN_BIT_STRING_ARGUMENT, source_path);
      x509v3_conf_err(val);
      ASN1_BIT_STRING_free(bs);
      return nullptr;
    }
    // Setting a bit may have to lengthen the string, which is why it can fail. A name given twice
    // sets the same bit again and does no harm.
    if (!ASN1_BIT_STRING_set_bit(bs, bnam->bitnum, 1)) {
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_ASN1_BIT_STRING, ERR_R_MALLOC_FAILURE, source_path);
      ASN1_BIT_STRING_free(bs);
      return nullptr;
    }
  }
  return bs;
}

// usr_data is not a pointer to const, hence the cast; bit_table restores the const before the
// table is read.
extern "C" const X509V3_EXT_METHOD v3_nscert = {
    NID_Netscape_Cert_Type, 0, ASN1_BIT_STRING_item, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    i2v_bits, v2i_bits, nullptr, nullptr, const_cast<BIT_STRING_BITNAME*>(ns_cert_type_table),
};

extern "C" const X509V3_EXT_METHOD v3_key_usage = {
    NID_X509v3_Key_Usage, 0, ASN1_BIT_STRING_item, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    i2v_bits, v2i_bits, nullptr, nullptr, const_cast<BIT_STRING_BITNAME*>(key_usage_type_table),
};
