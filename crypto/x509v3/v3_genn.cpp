// General names: the GeneralName choice, its list, the other-name and EDI
// party records, copying, comparison and the typed accessors.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Describes general names to the ASN.1 engine as constant tables and wraps that engine in the
// public C functions. The tables nest: a list is a SEQUENCE OF the choice, and the choice refers
// to the other-name and EDI party records. New, free, encode, decode and copy hand the matching
// table to shared helpers, so a change in a table changes all of them at once. The comparison
// functions and the get0/set0 accessors work on the structs directly, switching on the type field
// that says which union member is in use.
constexpr ASN1_TEMPLATE othername_fields[] = {
    asn1::field(offsetof(OTHERNAME, type_id), "type_id", ASN1_OBJECT_item),
    asn1::field(offsetof(OTHERNAME, value), "value", ASN1_ANY_item).explicit_tag(0),
};
constexpr ASN1_ITEM othername_item = asn1::sequence<OTHERNAME>("OTHERNAME", othername_fields);

// Both members are DirectoryStrings, which are a CHOICE, so their tags must be explicit: an
// implicit tag would replace the one that tells the string kinds apart.
constexpr ASN1_TEMPLATE edipartyname_fields[] = {
    asn1::field(offsetof(EDIPARTYNAME, nameAssigner), "nameAssigner", DIRECTORYSTRING_item).explicit_tag(0).optional(),
    asn1::field(offsetof(EDIPARTYNAME, partyName), "partyName", DIRECTORYSTRING_item).explicit_tag(1),
};
constexpr ASN1_ITEM edipartyname_item = asn1::sequence<EDIPARTYNAME>("EDIPARTYNAME", edipartyname_fields);

// The members of the union d share one address, so a single offset serves all the alternatives
// below.
constexpr std::size_t d_offset = offsetof(GENERAL_NAME, d);

// A template names its nested item through a function that returns it, so these two tables need
// small accessors before the choice can refer to them.
const ASN1_ITEM* othername_accessor() { return &othername_item; }
const ASN1_ITEM* edipartyname_accessor() { return &edipartyname_item; }

// The GEN_ constants are the context tag numbers as well as the values kept in the type field. A
// DNS name "a.b", with tag 2, is therefore encoded as 82 03 61 2E 62.
constexpr ASN1_TEMPLATE general_name_alternatives[] = {
    asn1::field(d_offset, "d.otherName", othername_accessor).implicit_tag(GEN_OTHERNAME),
    asn1::field(d_offset, "d.rfc822Name", ASN1_IA5STRING_item).implicit_tag(GEN_EMAIL),
    asn1::field(d_offset, "d.dNSName", ASN1_IA5STRING_item).implicit_tag(GEN_DNS),
    asn1::field(d_offset, "d.x400Address", ASN1_SEQUENCE_item).implicit_tag(GEN_X400),
    // A Name is a CHOICE, so its tag cannot be implicit.
    asn1::field(d_offset, "d.directoryName", X509_NAME_item).explicit_tag(GEN_DIRNAME),
    asn1::field(d_offset, "d.ediPartyName", edipartyname_accessor).implicit_tag(GEN_EDIPARTY),
    asn1::field(d_offset, "d.uniformResourceIdentifier", ASN1_IA5STRING_item).implicit_tag(GEN_URI),
    asn1::field(d_offset, "d.iPAddress", ASN1_OCTET_STRING_item).implicit_tag(GEN_IPADD),
    asn1::field(d_offset, "d.registeredID", ASN1_OBJECT_item).implicit_tag(GEN_RID),
};
// The selector is the struct's own type field, so the engine and the hand-written switches read
// the same value. Whoever fills the union by hand must set type to match.
constexpr ASN1_ITEM general_name_item =
    asn1::choice<GENERAL_NAME>("GENERAL_NAME", offsetof(GENERAL_NAME, type), general_name_alternatives);

// Offset 0 with sequence_of makes the list itself the value, with no struct around it.
constexpr ASN1_TEMPLATE general_names_field = asn1::field(0, "GeneralNames", GENERAL_NAME_item).sequence_of();
constexpr ASN1_ITEM general_names_item = asn1::item_template("GENERAL_NAMES", &general_names_field);

// Compares the optional assigner first, an absent one sorting before a present one, then the party
// name. If both assigners are absent, the party name decides alone.
int edipartyname_cmp(const EDIPARTYNAME* a, const EDIPARTYNAME* b) {
  if (a == nullptr || b == nullptr) return -1;
  if (a->nameAssigner == nullptr && b->nameAssigner != nullptr) return -1;
  if (a->nameAssigner != nullptr && b->nameAssigner == nullptr) return 1;
  if (a->nameAssigner != nullptr) {
    const int res = ASN1_STRING_cmp(a->nameAssigner, b->nameAssigner);
    if (res != 0) return res;
  }
  // A missing party name never compares equal, even when it is missing on both sides.
  if (a->partyName == nullptr || b->partyName == nullptr) return -1;
  return ASN1_STRING_cmp(a->partyName, b->partyName);
}

}  // namespace

extern "C" const ASN1_ITEM* OTHERNAME_item(void) { return &othername_item; }
extern "C" OTHERNAME* OTHERNAME_new(void) { return asn1::make<OTHERNAME>(&othername_item); }
extern "C" void OTHERNAME_free(OTHERNAME* a) { asn1::release(a, &othername_item); }
extern "C" OTHERNAME* d2i_OTHERNAME(OTHERNAME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &othername_item);
}
extern "C" int i2d_OTHERNAME(OTHERNAME* a, unsigned char** out) { return asn1::i2d(a, out, &othername_item); }

extern "C" const ASN1_ITEM* EDIPARTYNAME_item(void) { return &edipartyname_item; }
extern "C" EDIPARTYNAME* EDIPARTYNAME_new(void) { return asn1::make<EDIPARTYNAME>(&edipartyname_item); }
extern "C" void EDIPARTYNAME_free(EDIPARTYNAME* a) { asn1::release(a, &edipartyname_item); }
extern "C" EDIPARTYNAME* d2i_EDIPARTYNAME(EDIPARTYNAME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &edipartyname_item);
}
extern "C" int i2d_EDIPARTYNAME(EDIPARTYNAME* a, unsigned char** out) {
  return asn1::i2d(a, out, &edipartyname_item);
}

extern "C" const ASN1_ITEM* GENERAL_NAME_item(void) { return &general_name_item; }
extern "C" GENERAL_NAME* GENERAL_NAME_new(void) { return asn1::make<GENERAL_NAME>(&general_name_item); }
extern "C" void GENERAL_NAME_free(GENERAL_NAME* a) { asn1::release(a, &general_name_item); }
extern "C" GENERAL_NAME* d2i_GENERAL_NAME(GENERAL_NAME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &general_name_item);
}
extern "C" int i2d_GENERAL_NAME(GENERAL_NAME* a, unsigned char** out) {
  return asn1::i2d(a, out, &general_name_item);
}
// Copies through the item table. A plain struct assignment would leave two names holding the same
// payload pointer, and both would free it.
extern "C" GENERAL_NAME* GENERAL_NAME_dup(GENERAL_NAME* a) {
  return static_cast<GENERAL_NAME*>(ASN1_item_dup(&general_name_item, a));
}

extern "C" const ASN1_ITEM* GENERAL_NAMES_item(void) { return &general_names_item; }
extern "C" GENERAL_NAMES* GENERAL_NAMES_new(void) { return asn1::make<GENERAL_NAMES>(&general_names_item); }
extern "C" void GENERAL_NAMES_free(GENERAL_NAMES* a) { asn1::release(a, &general_names_item); }
extern "C" GENERAL_NAMES* d2i_GENERAL_NAMES(GENERAL_NAMES** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &general_names_item);
}
extern "C" int i2d_GENERAL_NAMES(GENERAL_NAMES* a, unsigned char** out) {
  return asn1::i2d(a, out, &general_names_item);
}

// The type id decides first; the values are compared only when the ids agree. A null on either
// side gives -1, also when both are null.
extern "C" int OTHERNAME_cmp(OTHERNAME* a, OTHERNAME* b) {
  if (a == nullptr || b == nullptr) return -1;
  const int result = OBJ_cmp(a->type_id, b->type_id);
  if (result != 0) return result;
  return ASN1_TYPE_cmp(a->value, b->value);
}

// Zero means equal, but the sign of other results is not an ordering. A DNS name against a URI
// gives -1 in both directions, so this must not be used as a sort callback.
extern "C" int GENERAL_NAME_cmp(GENERAL_NAME* a, GENERAL_NAME* b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return -1;
  switch (a->type) {
    case GEN_OTHERNAME:
      return OTHERNAME_cmp(a->d.otherName, b->d.otherName);
    case GEN_EMAIL:
    case GEN_DNS:
    case GEN_URI:
    // An X.400 address is described as a raw SEQUENCE, which is held as an ASN1_STRING like the
    // IA5 kinds, so it can be read through the same union member and compared by its bytes.
    case GEN_X400:
      return ASN1_STRING_cmp(a->d.ia5, b->d.ia5);
    case GEN_DIRNAME:
      return X509_NAME_cmp(a->d.dirn, b->d.dirn);
    case GEN_EDIPARTY:
      return edipartyname_cmp(a->d.ediPartyName, b->d.ediPartyName);
    case GEN_IPADD:
      return ASN1_OCTET_STRING_cmp(a->d.ip, b->d.ip);
    case GEN_RID:
      return OBJ_cmp(a->d.rid, b->d.rid);
    default:
      return -1;
  }
}

// Stores the pointer without copying, so the name owns value from here on. The payload it held
// before is not released; a caller that reuses a name has to deal with it first.
extern "C" void GENERAL_NAME_set0_value(GENERAL_NAME* a, int type, void* value) {
  // The payloads are all pointers in one union, so writing ptr sets whichever member type selects.
  if (type >= GEN_OTHERNAME && type <= GEN_RID) a->d.ptr = static_cast<char*>(value);
  a->type = type;
}

// The pointer returned still belongs to the name and must not be freed. The type is reported even
// when it is out of range and the result is null, so a caller can tell why.
extern "C" void* GENERAL_NAME_get0_value(const GENERAL_NAME* a, int* ptype) {
  if (ptype != nullptr) *ptype = a->type;
  if (a->type < GEN_OTHERNAME || a->type > GEN_RID) return nullptr;
  return a->d.ptr;
}

// Takes over oid and value only on success. When 0 is returned neither has been stored, and both
// still belong to the caller.
extern "C" int GENERAL_NAME_set0_othername(GENERAL_NAME* gen, ASN1_OBJECT* oid, ASN1_TYPE* value) {
  OTHERNAME* oth = OTHERNAME_new();
  if (oth == nullptr) return 0;
  // The new record may come with members already filled in, so these are released before their
  // pointers are overwritten.
  ASN1_OBJECT_free(oth->type_id);
  ASN1_TYPE_free(oth->value);
  oth->type_id = oid;
  oth->value = value;
  GENERAL_NAME_set0_value(gen, GEN_OTHERNAME, oth);
  return 1;
}

// Returns 0 and leaves the outputs alone for any other kind of name. Either output may be null if
// not wanted; what is handed out stays owned by the name.
extern "C" int GENERAL_NAME_get0_otherName(const GENERAL_NAME* gen, ASN1_OBJECT** poid, ASN1_TYPE** pvalue) {
  if (gen->type != GEN_OTHERNAME) return 0;
  if (poid != nullptr) *poid = gen->d.otherName->type_id;
  if (pvalue != nullptr) *pvalue = gen->d.otherName->value;
  return 1;
}
