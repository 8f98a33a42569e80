// Basic records of the platform: nodes and lists, libraries, interfaces and
// tag lists. Records use the C compiler's natural alignment; pointers and
// tag values are as wide as the target's pointers.
#pragma once

#include <cstddef>
#include <cstdint>

using uint8 = std::uint8_t;
using int8 = std::int8_t;
using uint16 = std::uint16_t;
using int16 = std::int16_t;
using uint32 = std::uint32_t;
using int32 = std::int32_t;
using uint64 = std::uint64_t;
using int64 = std::int64_t;
using APTR = void*;
using CONST_APTR = const void*;
using STRPTR = char*;
using CONST_STRPTR = const char*;
using BOOL = int16;
using BPTR = std::uintptr_t;  // segment lists and file handles

struct Node {
  Node* ln_Succ;
  Node* ln_Pred;
  uint8 ln_Type;
  int8 ln_Pri;
  const char* ln_Name;
};

struct List {
  Node* lh_Head;
  Node* lh_Tail;
  Node* lh_TailPred;
  uint8 lh_Type;
  uint8 l_pad;
};

// Node types.
constexpr uint8 NT_TASK = 1;
constexpr uint8 NT_INTERFACE = 8;
constexpr uint8 NT_LIBRARY = 9;

// Library flags.
constexpr uint8 LIBF_CHANGED = 2;
constexpr uint8 LIBF_SUMUSED = 4;
constexpr uint8 LIBF_DELEXP = 8;

struct Library {
  Node lib_Node;
  uint8 lib_Flags;
  uint8 lib_ABIVersion;
  uint16 lib_NegSize;
  uint16 lib_PosSize;
  uint16 lib_Version;
  uint16 lib_Revision;
  const char* lib_IdString;
  uint32 lib_Sum;
  uint16 lib_OpenCnt;
};

// Tag lists: pairs of tag and value ended by TAG_DONE; TAG_MORE continues
// in the list its value points to.
using Tag = uint32;
struct TagItem {
  Tag ti_Tag;
  std::uintptr_t ti_Data;
};
constexpr Tag TAG_DONE = 0;
constexpr Tag TAG_END = 0;
constexpr Tag TAG_IGNORE = 1;
constexpr Tag TAG_MORE = 2;
constexpr Tag TAG_SKIP = 3;
constexpr Tag TAG_USER = 0x80000000u;

// Every interface begins with this record, followed by its method vector,
// whose first four entries are Obtain, Release, Expunge and Clone.
struct InterfaceData {
  Node Link;
  Library* LibBase;
  uint32 RefCount;
  uint32 Version;
  uint32 Flags;
  uint32 CheckSum;
  uint32 PositiveSize;
  uint32 NegativeSize;
  APTR IExecPrivate;
  APTR EnvironmentVector;  // the base value of the data the methods work on
  uint32 Reserved3;
  uint32 Reserved4;
};

struct Interface {
  InterfaceData Data;
  uint32 (*Obtain)(Interface* self);
  uint32 (*Release)(Interface* self);
  void (*Expunge)(Interface* self);
  Interface* (*Clone)(Interface* self);
};

// A method vector given to the system ends with this entry.
inline APTR const VECTOR_END = reinterpret_cast<APTR>(static_cast<std::intptr_t>(-1));
