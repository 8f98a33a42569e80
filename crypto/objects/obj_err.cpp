// Error texts of the object identifier library (8).
#include "crypto/err/err_local.h"
#include "tolvane/objects.h"

namespace {

// Builds two constant tables of error texts, one keyed by function code and one by reason code,
// and hands both to the shared error loader in a single call. A function key leaves the reason
// part 0.
constexpr unsigned long obj_function(int func) { return ERR_PACK(ERR_LIB_OBJ, func, 0); }
// The function part stays 0, so one text serves a reason whichever function raised it.
constexpr unsigned long obj_reason(int reason) { return ERR_PACK(ERR_LIB_OBJ, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {obj_function(OBJ_F_OBJ_ADD_OBJECT), "OBJ_add_object"},
    {obj_function(OBJ_F_OBJ_ADD_SIGID), "OBJ_add_sigid"},
    {obj_function(OBJ_F_OBJ_CREATE), "OBJ_create"},
    {obj_function(OBJ_F_OBJ_DUP), "OBJ_dup"},
    {obj_function(OBJ_F_OBJ_NAME_NEW_INDEX), "OBJ_NAME_new_index"},
    {obj_function(OBJ_F_OBJ_NID2LN), "OBJ_nid2ln"},
    {obj_function(OBJ_F_OBJ_NID2OBJ), "OBJ_nid2obj"},
    {obj_function(OBJ_F_OBJ_NID2SN), "OBJ_nid2sn"},
    {obj_function(OBJ_F_OBJ_TXT2OBJ), "OBJ_txt2obj"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {obj_reason(OBJ_R_OID_EXISTS), "oid exists"},
    {obj_reason(OBJ_R_UNKNOWN_NID), "unknown nid"},
    {0, nullptr},
};

}  // namespace

// The loader's result is passed on unchanged. Both tables have static storage, so pointers into
// them outlive the call.
extern "C" int ERR_load_OBJ_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
