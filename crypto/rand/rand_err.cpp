// Error texts of the random library (36).
#include "crypto/err/err_local.h"
#include "tolvane/rand.h"

namespace {

// Turns the numeric codes raised by the random library into readable text, using two constant
// tables and one loading call. Each table entry pairs a packed code with its string: one table
// names the function that raised the error, the other gives the reason. The two packing helpers
// build the keys at compile time, and ERR_load_RAND_strings hands both tables to the error
// library. A code that is raised but has no entry here gets no text from these tables, so a new
// function or reason code needs its line added.
constexpr unsigned long rand_function(int func) { return ERR_PACK(ERR_LIB_RAND, func, 0); }
// Leaves the function part at 0, so one reason text serves whichever function raised it.
// RAND_R_IN_ERROR_STATE, for example, is raised by instantiate, reseed and generate alike and
// needs a single entry.
constexpr unsigned long rand_reason(int reason) { return ERR_PACK(ERR_LIB_RAND, 0, reason); }

// The first function (RAND_bytes) tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {rand_function(RAND_F_RAND_BYTES), "RAND_bytes"},
    {rand_function(RAND_F_DRBG_BYTES), "drbg_bytes"},
    {rand_function(RAND_F_RAND_DRBG_RESTART), "rand_drbg_restart"},
    {rand_function(RAND_F_RAND_POOL_ADD), "rand_pool_add"},
    {rand_function(RAND_F_RAND_DRBG_SET), "RAND_DRBG_set"},
    {rand_function(RAND_F_DRBG_GET_ENTROPY), "drbg_get_entropy"},
    {rand_function(RAND_F_GET_ENTROPY), "get_entropy"},
    {rand_function(RAND_F_RAND_DRBG_GENERATE), "RAND_DRBG_generate"},
    {rand_function(RAND_F_RAND_DRBG_INSTANTIATE), "RAND_DRBG_instantiate"},
    {rand_function(RAND_F_RAND_DRBG_NEW), "RAND_DRBG_new"},
    {rand_function(RAND_F_RAND_DRBG_RESEED), "RAND_DRBG_reseed"},
    {rand_function(RAND_F_RAND_LOAD_FILE), "RAND_load_file"},
    {rand_function(RAND_F_RAND_WRITE_FILE), "RAND_write_file"},
    {rand_function(RAND_F_RAND_POOL_ADD_BEGIN), "rand_pool_add_begin"},
    {rand_function(RAND_F_RAND_POOL_ADD_END), "rand_pool_add_end"},
    {rand_function(RAND_F_RAND_POOL_BYTES_NEEDED), "rand_pool_bytes_needed"},
    {rand_function(RAND_F_RAND_POOL_NEW), "rand_pool_new"},
    {rand_function(RAND_F_DRBG_SETUP), "drbg_setup"},
    {rand_function(RAND_F_RAND_DRBG_UNINSTANTIATE), "RAND_DRBG_uninstantiate"},
    {rand_function(RAND_F_RAND_DRBG_ENABLE_LOCKING), "rand_drbg_enable_locking"},
    {rand_function(RAND_F_RAND_DRBG_GET_ENTROPY), "rand_drbg_get_entropy"},
    {rand_function(RAND_F_RAND_DRBG_SET_DEFAULTS), "RAND_DRBG_set_defaults"},
    {rand_function(RAND_F_RAND_POOL_ACQUIRE_ENTROPY), "rand_pool_acquire_entropy"},
    {rand_function(RAND_F_RAND_DRBG_GET_NONCE), "rand_drbg_get_nonce"},
    {rand_function(RAND_F_RAND_POOL_ATTACH), "rand_pool_attach"},
    {rand_function(RAND_F_RAND_POOL_GROW), "rand_pool_grow"},
    {rand_function(RAND_F_RAND_PSEUDO_BYTES), "RAND_pseudo_bytes"},
    {rand_function(RAND_F_DATA_COLLECT_METHOD), "data_collect_method"},
    {0, nullptr},
};

// Holds only the random library's own reasons. General ones such as ERR_R_MALLOC_FAILURE, which
// rand_drbg_new raises, aren't listed. The closing entry of zero and null marks the end of the
// table, as in the function table, so new reasons go above it.
constexpr ERR_STRING_DATA reason_texts[] = {
    {rand_reason(RAND_R_PRNG_NOT_SEEDED), "PRNG not seeded"},
    {rand_reason(RAND_R_FUNC_NOT_IMPLEMENTED), "Function not implemented"},
    {rand_reason(RAND_R_ADDITIONAL_INPUT_TOO_LONG), "additional input too long"},
    {rand_reason(RAND_R_ALREADY_INSTANTIATED), "already instantiated"},
    {rand_reason(RAND_R_DRBG_NOT_INITIALISED), "drbg not initialised"},
    {rand_reason(RAND_R_ARGUMENT_OUT_OF_RANGE), "argument out of range"},
    {rand_reason(RAND_R_ENTROPY_INPUT_TOO_LONG), "entropy input too long"},
    {rand_reason(RAND_R_ERROR_INITIALISING_DRBG), "error initialising drbg"},
    {rand_reason(RAND_R_ERROR_INSTANTIATING_DRBG), "error instantiating drbg"},
    {rand_reason(RAND_R_ERROR_RETRIEVING_ADDITIONAL_INPUT), "error retrieving additional input"},
    {rand_reason(RAND_R_ERROR_RETRIEVING_ENTROPY), "error retrieving entropy"},
    {rand_reason(RAND_R_ERROR_RETRIEVING_NONCE), "error retrieving nonce"},
    {rand_reason(RAND_R_GENERATE_ERROR), "generate error"},
    {rand_reason(RAND_R_INTERNAL_ERROR), "internal error"},
    {rand_reason(RAND_R_IN_ERROR_STATE), "in error state"},
    {rand_reason(RAND_R_NOT_INSTANTIATED), "not instantiated"},
    {rand_reason(RAND_R_PERSONALISATION_STRING_TOO_LONG), "personalisation string too long"},
    {rand_reason(RAND_R_REQUEST_TOO_LARGE_FOR_DRBG), "request too large for drbg"},
    {rand_reason(RAND_R_RESEED_ERROR), "reseed error"},
    {rand_reason(RAND_R_SELFTEST_FAILURE), "selftest failure"},
    {rand_reason(RAND_R_UNSUPPORTED_DRBG_TYPE), "unsupported drbg type"},
    {rand_reason(RAND_R_CANNOT_OPEN_FILE), "Cannot open file"},
    {rand_reason(RAND_R_NOT_A_REGULAR_FILE), "Not a regular file"},
    {rand_reason(RAND_R_ERROR_WRITING_FILE), "Error writing file"},
    {rand_reason(RAND_R_ENTROPY_OUT_OF_RANGE), "entropy out of range"},
    {rand_reason(RAND_R_RANDOM_POOL_OVERFLOW), "random pool overflow"},
    {rand_reason(RAND_R_FAILED_TO_CREATE_LOCK), "failed to create lock"},
    {rand_reason(RAND_R_ERROR_ENTROPY_POOL_WAS_IGNORED), "error entropy pool was ignored"},
    {rand_reason(RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED), "no drbg implementation selected"},
    {rand_reason(RAND_R_DRBG_ALREADY_INITIALIZED), "drbg already initialized"},
    {rand_reason(RAND_R_PARENT_LOCKING_NOT_ENABLED), "parent locking not enabled"},
    {rand_reason(RAND_R_PARENT_STRENGTH_TOO_WEAK), "parent strength too weak"},
    {rand_reason(RAND_R_UNSUPPORTED_DRBG_FLAGS), "unsupported drbg flags"},
    {rand_reason(RAND_R_PREDICTION_RESISTANCE_NOT_SUPPORTED), "prediction resistance not supported"},
    {rand_reason(RAND_R_RANDOM_POOL_UNDERFLOW), "random pool underflow"},
    {rand_reason(RAND_R_TOO_LITTLE_NONCE_REQUESTED), "too little nonce requested"},
    {rand_reason(RAND_R_TOO_MUCH_NONCE_REQUESTED), "too much nonce requested"},
    {0, nullptr},
};

}  // namespace

// Passes on the result of the shared loader. The order of the arguments matters, since both tables
// have the same element type and swapping them would still compile; the function table comes first
// because its leading entry is the one checked for an earlier load.
extern "C" int ERR_load_RAND_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
