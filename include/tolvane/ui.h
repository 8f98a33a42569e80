/* UI: one dialogue with the user (prompts, verification prompts, yes/no
 * questions, informative and error texts) run by a back end, the
 * UI_METHOD. */
#ifndef TOLVANE_UI_H
#define TOLVANE_UI_H

#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A caller makes a UI, queues entries on it, runs them with UI_process and then reads the answers
   by entry index or from its own result buffers. The back end is a UI_METHOD, a set of callbacks
   that receive the UI and, for writing and reading, one UI_STRING. Such callbacks inspect the
   entry through the accessors and hand an answer back with UI_set_result or UI_set_result_ex. All
   three types are opaque here, so users hold pointers only. */
typedef struct ui_st UI;
typedef struct ui_method_st UI_METHOD;
typedef struct ui_string_st UI_STRING;

/* Kinds of entry. */
enum UI_string_types { UIT_NONE = 0, UIT_PROMPT, UIT_VERIFY, UIT_BOOLEAN, UIT_INFO, UIT_ERROR };

/* Input flags of an entry. */
#define UI_INPUT_FLAG_ECHO 0x01
/* Input flags are separate bits and can be combined: echo together with this one is 0x03. */
#define UI_INPUT_FLAG_DEFAULT_PWD 0x02

/* UI_ctrl commands. */
#define UI_CTRL_PRINT_ERRORS 1
/* Commands are plain numbers, not bits, so one UI_ctrl call carries one command. */
#define UI_CTRL_IS_REDOABLE 2

UI* UI_new(void);
UI* UI_new_method(const UI_METHOD* method);
void UI_free(UI* ui);

/* Each returns the new number of entries, or -1. */
int UI_add_input_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize);
int UI_dup_input_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize);
/* test_buf is read-only, unlike result_buf: it holds the text to compare with, which a back end
   gets through UI_get0_test_string. */
int UI_add_verify_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize,
                         const char* test_buf);
int UI_dup_verify_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize,
                         const char* test_buf);
/* The two character sets should not overlap, for example "yY" and "nN"; a shared character has its
   own reason code, UI_R_COMMON_OK_AND_CANCEL_CHARACTERS. No sizes are passed for result_buf here. */
int UI_add_input_boolean(UI* ui, const char* prompt, const char* action_desc, const char* ok_chars,
                         const char* cancel_chars, int flags, char* result_buf);
int UI_dup_input_boolean(UI* ui, const char* prompt, const char* action_desc, const char* ok_chars,
                         const char* cancel_chars, int flags, char* result_buf);
/* Informative and error entries take text alone: there is no buffer, so they yield no answer. */
int UI_add_info_string(UI* ui, const char* text);
int UI_dup_info_string(UI* ui, const char* text);
int UI_add_error_string(UI* ui, const char* text);
int UI_dup_error_string(UI* ui, const char* text);

/* "Please enter <description>[ for <name>]", allocated; the caller frees it. */
char* UI_construct_prompt(UI* ui, const char* object_desc, const char* object_name);

void* UI_add_user_data(UI* ui, void* user_data);
int UI_dup_user_data(UI* ui, void* user_data);
void* UI_get0_user_data(UI* ui);
const char* UI_get0_result(UI* ui, int i);
int UI_get_result_length(UI* ui, int i);

/* 0 done, -1 failed, -2 interrupted. */
int UI_process(UI* ui);
/* f has a generic function type; C requires converting it back to its real type before it is
   called. */
int UI_ctrl(UI* ui, int cmd, long i, void* p, void (*f)(void));

/* Application data is simply slot 0 of the extra data, so storing through UI_set_ex_data with
   index 0 replaces it. */
#define UI_set_app_data(s, arg) UI_set_ex_data(s, 0, arg)
#define UI_get_app_data(s) UI_get_ex_data(s, 0)
int UI_set_ex_data(UI* r, int idx, void* arg);
void* UI_get_ex_data(UI* r, int idx);

/* No UI is passed, so this choice belongs to no single dialogue; UI_set_method changes the method
   of one UI. */
void UI_set_default_method(const UI_METHOD* meth);
const UI_METHOD* UI_get_default_method(void);
const UI_METHOD* UI_get_method(UI* ui);
const UI_METHOD* UI_set_method(UI* ui, const UI_METHOD* meth);

/* The platform requester method, and the method that does nothing. */
UI_METHOD* UI_builtin_method(void);
const UI_METHOD* UI_null(void);

/* The result is not const, so it can go straight to the setters below, which the const result of
   UI_null cannot without a cast. */
UI_METHOD* UI_create_method(const char* name);
void UI_destroy_method(UI_METHOD* ui_method);
int UI_method_set_opener(UI_METHOD* method, int (*opener)(UI* ui));
int UI_method_set_writer(UI_METHOD* method, int (*writer)(UI* ui, UI_STRING* uis));
int UI_method_set_flusher(UI_METHOD* method, int (*flusher)(UI* ui));
int UI_method_set_reader(UI_METHOD* method, int (*reader)(UI* ui, UI_STRING* uis));
int UI_method_set_closer(UI_METHOD* method, int (*closer)(UI* ui));
/* Duplicator and destructor are set in one call because they form a pair: what the first
   allocates, the second must know how to release. */
int UI_method_set_data_duplicator(UI_METHOD* method, void* (*duplicator)(UI* ui, void* ui_data),
                                  void (*destructor)(UI* ui, void* ui_data));
int UI_method_set_prompt_constructor(UI_METHOD* method,
                                     char* (*prompt_constructor)(UI* ui, const char* object_desc,
                                                                 const char* object_name));
int UI_method_set_ex_data(UI_METHOD* method, int idx, void* data);
/* Read these getters from the inside out: each is a function that takes a method and returns a
   pointer to the callback. */
int (*UI_method_get_opener(const UI_METHOD* method))(UI*);
int (*UI_method_get_writer(const UI_METHOD* method))(UI*, UI_STRING*);
int (*UI_method_get_flusher(const UI_METHOD* method))(UI*);
int (*UI_method_get_reader(const UI_METHOD* method))(UI*, UI_STRING*);
int (*UI_method_get_closer(const UI_METHOD* method))(UI*);
char* (*UI_method_get_prompt_constructor(const UI_METHOD* method))(UI*, const char*, const char*);
void* (*UI_method_get_data_duplicator(const UI_METHOD* method))(UI*, void*);
void (*UI_method_get_data_destructor(const UI_METHOD* method))(UI*, void*);
const void* UI_method_get_ex_data(const UI_METHOD* method, int idx);

/* Entry accessors for back ends. */
enum UI_string_types UI_get_string_type(UI_STRING* uis);
int UI_get_input_flags(UI_STRING* uis);
const char* UI_get0_output_string(UI_STRING* uis);
const char* UI_get0_action_string(UI_STRING* uis);
const char* UI_get0_result_string(UI_STRING* uis);
int UI_get_result_string_length(UI_STRING* uis);
const char* UI_get0_test_string(UI_STRING* uis);
int UI_get_result_minsize(UI_STRING* uis);
int UI_get_result_maxsize(UI_STRING* uis);
int UI_set_result(UI* ui, UI_STRING* uis, const char* result);
/* The explicit length lets the answer be given without relying on a terminator, whereas
   UI_set_result receives only the pointer. */
int UI_set_result_ex(UI* ui, UI_STRING* uis, const char* result, int len);

/* Utilities: 0 on success, negative on failure. */
int UI_UTIL_read_pw_string(char* buf, int length, const char* prompt, int verify);
/* size is the only length given, so it has to describe buf and buff alike. */
int UI_UTIL_read_pw(char* buf, char* buff, int size, const char* prompt, int verify);
/* rwflag is fixed when wrapping, since the method's callbacks have no parameter that could carry
   it to cb. */
UI_METHOD* UI_UTIL_wrap_read_pem_callback(int (*cb)(char* buf, int size, int rwflag, void* u), int rwflag);

int ERR_load_UI_strings(void);

/* Function codes. */
#define UI_F_CLOSE_CONSOLE 115
/* Codes are listed by name, not number; 101 to 121 are all taken, so a new function needs 122 or
   above. */
#define UI_F_ECHO_CONSOLE 116
#define UI_F_GENERAL_ALLOCATE_BOOLEAN 108
#define UI_F_GENERAL_ALLOCATE_PROMPT 109
#define UI_F_NOECHO_CONSOLE 117
#define UI_F_OPEN_CONSOLE 114
#define UI_F_UI_CONSTRUCT_PROMPT 121
#define UI_F_UI_CREATE_METHOD 112
#define UI_F_UI_CTRL 111
#define UI_F_UI_DUP_ERROR_STRING 101
#define UI_F_UI_DUP_INFO_STRING 102
#define UI_F_UI_DUP_INPUT_BOOLEAN 110
#define UI_F_UI_DUP_INPUT_STRING 103
#define UI_F_UI_DUP_USER_DATA 118
#define UI_F_UI_DUP_VERIFY_STRING 106
#define UI_F_UI_GET0_RESULT 107
#define UI_F_UI_GET_RESULT_LENGTH 119
#define UI_F_UI_NEW_METHOD 104
#define UI_F_UI_PROCESS 113
#define UI_F_UI_SET_RESULT 105
#define UI_F_UI_SET_RESULT_EX 120

/* Reason codes. */
#define UI_R_COMMON_OK_AND_CANCEL_CHARACTERS 104
/* Reason codes fill 100 to 112 and overlap the function codes: 104 is also UI_F_UI_NEW_METHOD, so
   a bare number means nothing without its kind. */
#define UI_R_INDEX_TOO_LARGE 102
#define UI_R_INDEX_TOO_SMALL 103
#define UI_R_NO_RESULT_BUFFER 105
#define UI_R_PROCESSING_ERROR 107
#define UI_R_RESULT_TOO_LARGE 100
#define UI_R_RESULT_TOO_SMALL 101
#define UI_R_SYSASSIGN_ERROR 109
#define UI_R_SYSDASSGN_ERROR 110
#define UI_R_SYSQIOW_ERROR 111
#define UI_R_UNKNOWN_CONTROL_COMMAND 106
#define UI_R_UNKNOWN_TTYGET_ERRNO_VALUE 108
#define UI_R_USER_DATA_DUPLICATION_UNSUPPORTED 112

#ifdef __cplusplus
}
#endif

#endif
