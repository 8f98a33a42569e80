/* Basic records of the platform: nodes and lists, libraries, interfaces and
   tag lists. Usable from C and C++: the application headers of libraries
   build on it. Pointers and tag values are as wide as the target's
   pointers. */
#ifndef PLATFORM_TYPES_H
#define PLATFORM_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef uint64_t uint64;
typedef int64_t int64;
typedef void* APTR;
typedef const void* CONST_APTR;
typedef char* STRPTR;
typedef const char* CONST_STRPTR;
typedef int16 BOOL;
typedef uintptr_t BPTR; /* segment lists and file handles */

/* The platform lays out its records with 2-byte alignment: 32-bit fields
   on 2-byte boundaries, bytes packed. The ppc target is the platform's own
   ABI and follows it; the host keeps its natural layout. A member of such a
   record may sit off its natural alignment: read and write it by value,
   never through a pointer to it. */
#if defined(__powerpc__) && !defined(__powerpc64__)
#define PLATFORM_RECORDS_BEGIN _Pragma("pack(push, 2)")
#define PLATFORM_RECORDS_END _Pragma("pack(pop)")
#else
#define PLATFORM_RECORDS_BEGIN
#define PLATFORM_RECORDS_END
#endif

PLATFORM_RECORDS_BEGIN

typedef struct Node {
  struct Node* ln_Succ;
  struct Node* ln_Pred;
  uint8 ln_Type;
  int8 ln_Pri;
  const char* ln_Name;
} Node;

typedef struct List {
  struct Node* lh_Head;
  struct Node* lh_Tail;
  struct Node* lh_TailPred;
  uint8 lh_Type;
  uint8 l_pad;
} List;

/* Nodes and lists without type, priority and name. */
typedef struct MinNode {
  struct MinNode* mln_Succ;
  struct MinNode* mln_Pred;
} MinNode;

typedef struct MinList {
  struct MinNode* mlh_Head;
  struct MinNode* mlh_Tail;
  struct MinNode* mlh_TailPred;
} MinList;

/* Node types. */
#define NT_TASK 1
#define NT_INTERFACE 8
#define NT_LIBRARY 9

/* Library flags. */
#define LIBF_CHANGED 2
#define LIBF_SUMUSED 4
#define LIBF_DELEXP 8

typedef struct Library {
  struct Node lib_Node;
  uint8 lib_Flags;
  uint8 lib_ABIVersion;
  uint16 lib_NegSize;
  uint16 lib_PosSize;
  uint16 lib_Version;
  uint16 lib_Revision;
  const char* lib_IdString;
  uint32 lib_Sum;
  uint16 lib_OpenCnt;
} Library;

/* Tag lists: pairs of tag and value ended by TAG_DONE; TAG_MORE continues
   in the list its value points to. */
typedef uint32 Tag;
typedef struct TagItem {
  Tag ti_Tag;
  uintptr_t ti_Data;
} TagItem;
#define TAG_DONE 0u
#define TAG_END 0u
#define TAG_IGNORE 1u
#define TAG_MORE 2u
#define TAG_SKIP 3u
#define TAG_USER 0x80000000u

/* Every interface begins with this record, followed by its method vector,
   whose first four entries are Obtain, Release, Expunge and Clone. */
typedef struct InterfaceData {
  struct Node Link;
  /* Puts the 32-bit words that follow on 4-byte boundaries, the method
     vector at 0x3C and so operation slot n at 0x4C + 4n: RefCount is
     changed by atomic adds, which need a naturally aligned word. */
  uint16 Reserved0;
  struct Library* LibBase;
  uint32 RefCount;
  uint32 Version;
  uint32 Flags;
  uint32 CheckSum;
  uint32 PositiveSize;
  uint32 NegativeSize;
  APTR IExecPrivate;
  APTR EnvironmentVector; /* the base value of the data the methods work on */
  uint32 Reserved3;
  uint32 Reserved4;
} InterfaceData;

PLATFORM_RECORDS_END

/* Interface records keep the alignment of their method pointers, so that
   every interface record lies on a 4-byte boundary. */
typedef struct Interface {
  struct InterfaceData Data;
  uint32 (*Obtain)(struct Interface* self);
  uint32 (*Release)(struct Interface* self);
  void (*Expunge)(struct Interface* self);
  struct Interface* (*Clone)(struct Interface* self);
} Interface;

/* A method vector given to the system ends with this entry. */
#define VECTOR_END ((APTR)(intptr_t)-1)

#endif
