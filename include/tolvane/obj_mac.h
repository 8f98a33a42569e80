/* Numeric identifiers of the built-in object table. */
#ifndef TOLVANE_OBJ_MAC_H
#define TOLVANE_OBJ_MAC_H

#define SN_undef "UNDEF"
#define LN_undef "undefined"
#define NID_undef 0

#endif
