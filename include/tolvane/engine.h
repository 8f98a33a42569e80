/* Engines. */
#ifndef TOLVANE_ENGINE_H
#define TOLVANE_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the built-in engines exist. */
void ENGINE_load_builtin_engines(void);

#ifdef __cplusplus
}
#endif

#endif
