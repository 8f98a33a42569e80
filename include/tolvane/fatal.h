/* The internal-error report: a requester, after which the calling task
 * does not go on. */
#ifndef TOLVANE_FATAL_H
#define TOLVANE_FATAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Reports "file:line: Tolvane internal error: message" and stops the
 * calling task for good. */
__attribute__((noreturn)) void TOLVANE_die(const char* message, const char* file, int line);
int TOLVANE_always_zero(void);

#ifdef __cplusplus
}
#endif

#endif
