// exec.library: libraries and interfaces, semaphores, system objects,
// memory, tasks and lists.
#pragma once

#include <cstddef>

#include "platform/types.h"

struct IORequest;

PLATFORM_RECORDS_BEGIN

struct Task {
  Node tc_Node;
  APTR tc_UserData;
};

// A task's place in a semaphore's wait queue.
struct SemaphoreRequest {
  MinNode sr_Link;
  Task* sr_Waiter;
};

// A signal semaphore: exclusive obtains nest for the owning task; shared
// obtains run side by side when no other task holds it exclusively. The
// owner is the exclusive holder; the nest count counts the obtains of the
// holders, exclusive or shared.
struct SignalSemaphore {
  Node ss_Link;
  int16 ss_NestCount;
  MinList ss_WaitQueue;
  SemaphoreRequest ss_MultipleLink;
  Task* ss_Owner;
  int16 ss_QueueCount;
};

PLATFORM_RECORDS_END

// The resident tag that the system finds in a library file by its match
// word; rt_MatchTag points at the tag itself.
constexpr uint16 RTC_MATCHWORD = 0x4AFC;
constexpr uint8 RTF_AUTOINIT = 0x80;
constexpr uint8 RTF_NATIVE = 0x20;
struct __attribute__((packed)) Resident {
  uint16 rt_MatchWord;
  const Resident* rt_MatchTag;
  APTR rt_EndSkip;
  uint8 rt_Flags;
  uint8 rt_Version;
  uint8 rt_Type;
  int8 rt_Pri;
  const char* rt_Name;
  const char* rt_IdString;
  APTR rt_Init;  // with RTF_AUTOINIT: the creation tag list
};

// Creation tags of CreateLibrary.
constexpr Tag CLT_Vector68K = 0x80000001;
constexpr Tag CLT_InitFunc = 0x80000003;
constexpr Tag CLT_Interfaces = 0x80000009;
constexpr Tag CLT_DataSize = 0x8000000A;

// Tags of an interface description in the CLT_Interfaces list.
constexpr Tag MIT_VectorTable = 0x80000001;
constexpr Tag MIT_Version = 0x80000006;
constexpr Tag MIT_Name = 0x80000009;

// The manager interface "__library" of every library.
struct LibraryManagerInterface {
  InterfaceData Data;
  uint32 (*Obtain)(LibraryManagerInterface* self);
  uint32 (*Release)(LibraryManagerInterface* self);
  void (*Expunge)(LibraryManagerInterface* self);  // unused: 0
  Interface* (*Clone)(LibraryManagerInterface* self);  // unused: 0
  // A library for one opener (the requested version is the caller's).
  Library* (*Open)(LibraryManagerInterface* self, uint32 version);
  // The segment list when the file may now be unloaded, else 0.
  BPTR (*Close)(LibraryManagerInterface* self);
  BPTR (*LibExpunge)(LibraryManagerInterface* self);
  APTR Reserved;
};

// The system's record directly after the positive part of every base made
// by CreateLibrary: the base's manager interface "__library" and its
// interface "main" (words +4 and +0x20 on the 32-bit platform).
PLATFORM_RECORDS_BEGIN
struct LibraryExtension {
  APTR reserved0;
  Interface* manager;
  APTR reserved1[6];
  Interface* main;
};
PLATFORM_RECORDS_END

// The reference count of an interface record, for atomic adds: the record
// lies on a 4-byte boundary and the count on one within it.
inline uint32* interface_reference_count(InterfaceData* data) {
  static_assert(offsetof(InterfaceData, RefCount) % sizeof(uint32) == 0);
  return reinterpret_cast<uint32*>(reinterpret_cast<std::byte*>(data) + offsetof(InterfaceData, RefCount));
}

// A 68k jump-table entry: jmp to the absolute address of the entry's trap
// record. Entry n lies at base - 6n.
constexpr uint16 M68K_JMP_ABSOLUTE = 0x4EF9;
constexpr unsigned M68K_JUMP_ENTRY_SIZE = 6;
// A trap record (CLT_Vector68K points at a vector of them, ended by -1):
// the instruction words 0x4EF8 0x0000 on which the emulator leaves 68k
// code, the trap type, then the native function, as big-endian words.
constexpr uint32 M68K_TRAP_INSTRUCTION = 0x4EF80000;
// A native function of the register frame (d0-d7, a0-a7) whose result
// becomes d0.
constexpr uint16 M68K_TRAP_TYPE_NATIVE = 4;

// Questions of GetCPUInfoTags.
constexpr Tag GCIT_Family = 0x80000002;
constexpr Tag GCIT_VectorUnit = 0x8000000C;
constexpr uint32 VECTORTYPE_ALTIVEC = 1;

// Start registers of EmulateTags: d0-d7 are EMUTAG_D0 + 0..7, a0-a6 follow
// (a5 = EMUTAG_D0 + 13).
constexpr Tag EMUTAG_D0 = 0x80000001;
constexpr Tag EMUTAG_A0 = 0x80000009;
constexpr Tag EMUTAG_A5 = 0x8000000E;
constexpr Tag EMUTAG_Native = 0x80000017;  // value 1: called from native code

struct ExecIFace;
// The init function named by CLT_InitFunc: seglist is 0 for a library made
// by CreateLibrary outside of loading.
using LibraryInitFunc = Library* (*)(Library* base, BPTR seglist, ExecIFace* exec);

// System object types and their tags.
constexpr uint32 ASOT_SEMAPHORE = 8;
constexpr uint32 ASOT_MEMPOOL = 10;
constexpr Tag ASOSEM_Size = 0x8000000A;
constexpr Tag ASOPOOL_MFlags = 0x8000000A;
constexpr Tag ASOPOOL_Puddle = 0x8000000B;
constexpr Tag ASOPOOL_Threshold = 0x8000000C;
constexpr Tag ASOPOOL_Name = 0x8000000E;

// Memory types and the tags of AllocVecTags.
constexpr uint32 MEMF_PRIVATE = 0x800;
constexpr uint32 MEMF_SHARED = 0x1000;
constexpr Tag AVT_Type = 0x80000001;
constexpr Tag AVT_ClearWithValue = 0x80000005;

// The exec interface "main". Tag-list calls take the list itself.
struct ExecIFace {
  InterfaceData Data;
  uint32 (*Obtain)(ExecIFace* self);
  uint32 (*Release)(ExecIFace* self);
  void (*Expunge)(ExecIFace* self);
  Interface* (*Clone)(ExecIFace* self);

  Library* (*OpenLibrary)(ExecIFace* self, CONST_STRPTR name, uint32 version);
  void (*CloseLibrary)(ExecIFace* self, Library* library);
  // Asks a library to go away: the manager's Expunge, then unloading when it
  // hands back its segment list.
  void (*RemLibrary)(ExecIFace* self, Library* library);
  Interface* (*GetInterface)(ExecIFace* self, Library* library, CONST_STRPTR name,
                             uint32 version, const TagItem* tags);
  void (*DropInterface)(ExecIFace* self, Interface* iface);
  Library* (*CreateLibrary)(ExecIFace* self, const TagItem* tags);
  void (*DeleteLibrary)(ExecIFace* self, Library* library);

  void (*InitSemaphore)(ExecIFace* self, SignalSemaphore* sem);
  void (*ObtainSemaphore)(ExecIFace* self, SignalSemaphore* sem);
  void (*ObtainSemaphoreShared)(ExecIFace* self, SignalSemaphore* sem);
  uint32 (*AttemptSemaphore)(ExecIFace* self, SignalSemaphore* sem);
  void (*ReleaseSemaphore)(ExecIFace* self, SignalSemaphore* sem);

  APTR (*AllocSysObjectTags)(ExecIFace* self, uint32 type, const TagItem* tags);
  void (*FreeSysObject)(ExecIFace* self, uint32 type, APTR object);
  APTR (*AllocPooled)(ExecIFace* self, APTR pool, uint32 size);
  void (*FreePooled)(ExecIFace* self, APTR pool, APTR memory, uint32 size);
  APTR (*AllocVecTags)(ExecIFace* self, uint32 size, const TagItem* tags);
  void (*FreeVec)(ExecIFace* self, APTR memory);

  Task* (*FindTask)(ExecIFace* self, CONST_STRPTR name);
  void (*Remove)(ExecIFace* self, Node* node);
  // Adds amount to the 32-bit word atomically; returns the new value.
  uint32 (*AtomicAdd)(ExecIFace* self, uint32* word, int32 amount);

  // Fills the answers the tag list asks for (each value: a uint32*).
  void (*GetCPUInfoTags)(ExecIFace* self, const TagItem* tags);

  // Non-zero when the address holds native code, 0 for 68k code.
  int32 (*IsNative)(ExecIFace* self, CONST_APTR code);
  // Runs 68k code under the emulator with the start registers the tags
  // give; the result is the 68k register d0 afterwards.
  uint32 (*EmulateTags)(ExecIFace* self, CONST_APTR code, const TagItem* tags);

  // Waits for one of the signals; with none the task sleeps for good.
  uint32 (*Wait)(ExecIFace* self, uint32 signals);

  // Devices (platform/timer_device.h): OpenDevice returns 0 on success and
  // fills the request's device and unit; DoIO runs the request to its end
  // and returns its io_Error.
  int8 (*OpenDevice)(ExecIFace* self, CONST_STRPTR name, uint32 unit, IORequest* request,
                     uint32 flags);
  void (*CloseDevice)(ExecIFace* self, IORequest* request);
  int8 (*DoIO)(ExecIFace* self, IORequest* request);
};
