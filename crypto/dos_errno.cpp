// The C error numbers that stand for DOS errors in system errors.
#include "crypto/dos_errno.h"

// Maps a DOS error code to a C error number with one switch and no state. Several codes can share
// a result, so the mapping cannot be reversed: 204 and 205 both give 2. A code without a case,
// zero included, gives 5, so the result is never zero.
int tolv_errno_from_dos(int32 error) {
  switch (error) {
    case 103: case 105: return 12;
    case 114: case 115: case 116: case 117: case 118: case 119: return 22;
    case 120: return 63;
    case 121: return 8;
    case 202: return 16;
    case 203: return 17;
    case 204: case 205: return 2;
    case 206: return 22;
    case 207: return 27;
    case 209: return 78;
    case 210: return 22;
    case 211: return 9;
    case 212: return 79;
    case 213: case 214: return 30;
    case 215: return 18;
    case 216: return 66;
    case 217: return 63;
    case 218: return 6;
    case 220: return 63;
    case 221: return 28;
    case 222: case 223: case 224: return 13;
    case 225: return 79;
    case 226: return 13;
    case 233: return 79;
    case 235: return 8;
    case 236: return 78;
    case 241: return 13;
    case 304: return 4;
    case 305: return 8;
    default: return 5;
  }
}
