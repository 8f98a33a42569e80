// Error texts of the engine library (38).
#include "crypto/err/err_local.h"
#include "tolvane/engine.h"

namespace {

constexpr unsigned long engine_function(int func) { return ERR_PACK(ERR_LIB_ENGINE, func, 0); }
constexpr unsigned long engine_reason(int reason) { return ERR_PACK(ERR_LIB_ENGINE, 0, reason); }

// The first function ("digest_update") tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {engine_function(198), "digest_update"},
    {engine_function(105), "ENGINE_add"},
    {engine_function(106), "ENGINE_by_id"},
    {engine_function(107), "ENGINE_finish"},
    {engine_function(115), "ENGINE_get_next"},
    {engine_function(116), "ENGINE_get_prev"},
    {engine_function(119), "ENGINE_init"},
    {engine_function(120), "engine_list_add"},
    {engine_function(121), "engine_list_remove"},
    {engine_function(122), "ENGINE_new"},
    {engine_function(123), "ENGINE_remove"},
    {engine_function(129), "ENGINE_set_id"},
    {engine_function(130), "ENGINE_set_name"},
    {engine_function(142), "ENGINE_ctrl"},
    {engine_function(150), "ENGINE_load_private_key"},
    {engine_function(151), "ENGINE_load_public_key"},
    {engine_function(170), "ENGINE_cmd_is_executable"},
    {engine_function(171), "ENGINE_ctrl_cmd_string"},
    {engine_function(172), "int_ctrl_helper"},
    {engine_function(178), "ENGINE_ctrl_cmd"},
    {engine_function(180), "dynamic_ctrl"},
    {engine_function(181), "dynamic_get_data_ctx"},
    {engine_function(182), "dynamic_load"},
    {engine_function(183), "dynamic_set_data_ctx"},
    {engine_function(184), "engine_table_register"},
    {engine_function(185), "ENGINE_get_cipher"},
    {engine_function(186), "ENGINE_get_digest"},
    {engine_function(187), "int_engine_module_init"},
    {engine_function(188), "int_engine_configure"},
    {engine_function(189), "ENGINE_set_default_string"},
    {engine_function(190), "ENGINE_up_ref"},
    {engine_function(191), "engine_unlocked_finish"},
    {engine_function(192), "ENGINE_get_pkey_meth"},
    {engine_function(193), "ENGINE_get_pkey_asn1_meth"},
    {engine_function(194), "ENGINE_load_ssl_client_cert"},
    {engine_function(195), "ENGINE_get_first"},
    {engine_function(196), "ENGINE_get_last"},
    {engine_function(197), "ENGINE_pkey_asn1_find_str"},
    {engine_function(199), "int_cleanup_item"},
    {engine_function(200), "tolv_hmac_init"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {engine_reason(100), "already loaded"},
    {engine_reason(101), "unimplemented public key method"},
    {engine_reason(102), "engine configuration error"},
    {engine_reason(103), "conflicting engine id"},
    {engine_reason(104), "DSO failure"},
    {engine_reason(105), "engine is not in the list"},
    {engine_reason(106), "finish failed"},
    {engine_reason(108), "'id' or 'name' missing"},
    {engine_reason(109), "init failed"},
    {engine_reason(110), "internal list error"},
    {engine_reason(112), "not loaded"},
    {engine_reason(116), "no such engine"},
    {engine_reason(117), "not initialised"},
    {engine_reason(119), "ctrl command not implemented"},
    {engine_reason(120), "no control function"},
    {engine_reason(125), "no load function"},
    {engine_reason(128), "failed loading private key"},
    {engine_reason(129), "failed loading public key"},
    {engine_reason(130), "no reference"},
    {engine_reason(132), "dso not found"},
    {engine_reason(133), "argument is not a number"},
    {engine_reason(134), "cmd not executable"},
    {engine_reason(135), "command takes input"},
    {engine_reason(136), "command takes no input"},
    {engine_reason(137), "invalid cmd name"},
    {engine_reason(138), "invalid cmd number"},
    {engine_reason(143), "invalid argument"},
    {engine_reason(144), "no index"},
    {engine_reason(145), "version incompatibility"},
    {engine_reason(146), "unimplemented cipher"},
    {engine_reason(147), "unimplemented digest"},
    {engine_reason(148), "engines section error"},
    {engine_reason(149), "engine section error"},
    {engine_reason(150), "invalid string"},
    {engine_reason(151), "invalid init value"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_ENGINE_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
