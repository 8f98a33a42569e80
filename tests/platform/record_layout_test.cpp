// The platform's records at the offsets its programs use: on the ppc
// target, the platform's own ABI, every record below has the platform's
// 2-byte packing and the published offsets (a base's positive size at 0x12,
// interface slot n at 0x4C + 4n, the 48-byte I/O request); the host keeps
// its natural layout. A layout fault fails the build.
#include <cstddef>

#include "interfaces/quorza.h"
#include "platform/exec.h"
#include "platform/timer_device.h"

namespace {

#if defined(__powerpc__) && !defined(__powerpc64__)

// This branch needs 32-bit pointers, four bytes each. The name shows the packing: it follows the
// two single bytes at 8 and 9 directly, at offset 10, which is no multiple of 4. The size is 10 +
// 4 = 14, with no padding at the end.
static_assert(offsetof(Node, ln_Succ) == 0x00 && offsetof(Node, ln_Pred) == 0x04 &&
              offsetof(Node, ln_Type) == 0x08 && offsetof(Node, ln_Pri) == 0x09 &&
              offsetof(Node, ln_Name) == 0x0A && sizeof(Node) == 14 && alignof(Node) == 2);
static_assert(offsetof(MinNode, mln_Succ) == 0x00 && offsetof(MinNode, mln_Pred) == 0x04 &&
              sizeof(MinNode) == 8);
// Three pointers take 12 bytes, the type and pad bytes two more: 14.
static_assert(offsetof(List, lh_Head) == 0x00 && offsetof(List, lh_Tail) == 0x04 &&
              offsetof(List, lh_TailPred) == 0x08 && offsetof(List, lh_Type) == 0x0C &&
              offsetof(List, l_pad) == 0x0D && sizeof(List) == 14);
// The same three pointers at the same offsets as in List, without the two bytes behind them.
static_assert(offsetof(MinList, mlh_Head) == 0x00 && offsetof(MinList, mlh_Tail) == 0x04 &&
              offsetof(MinList, mlh_TailPred) == 0x08 && sizeof(MinList) == 12);

// The library's own fields start at 0x0E, right where the 14 bytes of its node end. The open count
// at 0x20 takes two bytes, so a base ends at 0x22, and fields that a library adds can start there
// without a gap.
static_assert(offsetof(Library, lib_Node) == 0x00 && offsetof(Library, lib_Flags) == 0x0E &&
              offsetof(Library, lib_ABIVersion) == 0x0F && offsetof(Library, lib_NegSize) == 0x10 &&
              offsetof(Library, lib_PosSize) == 0x12 && offsetof(Library, lib_Version) == 0x14 &&
              offsetof(Library, lib_Revision) == 0x16 && offsetof(Library, lib_IdString) == 0x18 &&
              offsetof(Library, lib_Sum) == 0x1C && offsetof(Library, lib_OpenCnt) == 0x20 &&
              sizeof(Library) == 0x22);

static_assert(offsetof(TagItem, ti_Tag) == 0 && offsetof(TagItem, ti_Data) == 4 && sizeof(TagItem) == 8);

// 46 bytes, the size the library asks for its locks.
static_assert(offsetof(SemaphoreRequest, sr_Link) == 0x00 && offsetof(SemaphoreRequest, sr_Waiter) == 0x08 &&
              sizeof(SemaphoreRequest) == 12);
// The nest count follows the 14-byte node directly. From 0x10 to 0x1C and from 0x1C to 0x28 are 12
// bytes each, and the last field, two bytes at 0x2C, ends the record at 0x2E = 46. Natural
// alignment would round that up to 48.
static_assert(offsetof(SignalSemaphore, ss_Link) == 0x00 && offsetof(SignalSemaphore, ss_NestCount) == 0x0E &&
              offsetof(SignalSemaphore, ss_WaitQueue) == 0x10 &&
              offsetof(SignalSemaphore, ss_MultipleLink) == 0x1C && offsetof(SignalSemaphore, ss_Owner) == 0x28 &&
              offsetof(SignalSemaphore, ss_QueueCount) == 0x2C && sizeof(SignalSemaphore) == 46);

// The two bytes at 0x0E fill the space up to LibBase at 0x10. From there on, fields lie on
// multiples of four, up to the end at 0x3C.
static_assert(offsetof(InterfaceData, Link) == 0x00 && offsetof(InterfaceData, Reserved0) == 0x0E &&
              offsetof(InterfaceData, LibBase) == 0x10 && offsetof(InterfaceData, RefCount) == 0x14 &&
              offsetof(InterfaceData, Version) == 0x18 && offsetof(InterfaceData, Flags) == 0x1C &&
              offsetof(InterfaceData, CheckSum) == 0x20 && offsetof(InterfaceData, PositiveSize) == 0x24 &&
              offsetof(InterfaceData, NegativeSize) == 0x28 && offsetof(InterfaceData, IExecPrivate) == 0x2C &&
              offsetof(InterfaceData, EnvironmentVector) == 0x30 && offsetof(InterfaceData, Reserved3) == 0x34 &&
              offsetof(InterfaceData, Reserved4) == 0x38 && sizeof(InterfaceData) == 0x3C);
// The methods begin where InterfaceData ends. Four pointers fill 0x3C to 0x4B, so an interface's
// own first slot is at 0x4C. The alignment here is 4, not the 2 of the packed records above.
static_assert(offsetof(Interface, Obtain) == 0x3C && offsetof(Interface, Release) == 0x40 &&
              offsetof(Interface, Expunge) == 0x44 && offsetof(Interface, Clone) == 0x48 &&
              alignof(Interface) == 4);
// Slots 0 and 1 behind the four common methods: 0x4C and 0x4C + 4 = 0x50.
static_assert(offsetof(LibraryManagerInterface, Open) == 0x4C && offsetof(LibraryManagerInterface, Close) == 0x50);
// Ties the structure to QUORZA_SLOT_COUNT: a method added without raising the count makes the
// structure four bytes too long and stops the build. With a count of 3, for example, the size
// would have to be 0x4C + 12 = 0x58.
static_assert(offsetof(QuorzaIFace, Obtain) == 0x3C && offsetof(QuorzaIFace, iface_noop) == 0x4C &&
              sizeof(QuorzaIFace) == 0x4C + 4 * QUORZA_SLOT_COUNT);
static_assert(offsetof(LibraryExtension, manager) == 0x04 && offsetof(LibraryExtension, main) == 0x20);

// The tag pointer at offset 2 is the telling one: natural alignment would move it to 4 and shift
// the fields behind it. The init pointer at 22 ends the record at 26.
static_assert(offsetof(Resident, rt_MatchWord) == 0 && offsetof(Resident, rt_MatchTag) == 2 &&
              offsetof(Resident, rt_EndSkip) == 6 && offsetof(Resident, rt_Flags) == 10 &&
              offsetof(Resident, rt_Version) == 11 && offsetof(Resident, rt_Type) == 12 &&
              offsetof(Resident, rt_Pri) == 13 && offsetof(Resident, rt_Name) == 14 &&
              offsetof(Resident, rt_IdString) == 18 && offsetof(Resident, rt_Init) == 22 &&
              sizeof(Resident) == 26);

// The message list starts at 0x14 and takes the 14 bytes of a List, which gives 0x22.
static_assert(offsetof(MsgPort, mp_Node) == 0x00 && offsetof(MsgPort, mp_Flags) == 0x0E &&
              offsetof(MsgPort, mp_SigBit) == 0x0F && offsetof(MsgPort, mp_SigTask) == 0x10 &&
              offsetof(MsgPort, mp_MsgList) == 0x14 && sizeof(MsgPort) == 0x22);
// The reply port follows the 14-byte node without a gap, and the two bytes of the length end the
// message at 0x14, which is where a request's device pointer goes.
static_assert(offsetof(Message, mn_Node) == 0x00 && offsetof(Message, mn_ReplyPort) == 0x0E &&
              offsetof(Message, mn_Length) == 0x12 && sizeof(Message) == 0x14);
static_assert(offsetof(IORequest, io_Message) == 0x00 && offsetof(IORequest, io_Device) == 0x14 &&
              offsetof(IORequest, io_Unit) == 0x18 && offsetof(IORequest, io_Command) == 0x1C &&
              offsetof(IORequest, io_Flags) == 0x1E && offsetof(IORequest, io_Error) == 0x1F &&
              sizeof(IORequest) == 0x20);
// The fields shared with IORequest keep their offsets, so a pointer to one can be used as a
// pointer to the other. Four fields of four bytes follow from 0x20: 32 + 16 = 48.
static_assert(offsetof(IOStdReq, io_Device) == 0x14 && offsetof(IOStdReq, io_Command) == 0x1C &&
              offsetof(IOStdReq, io_Error) == 0x1F && offsetof(IOStdReq, io_Actual) == 0x20 &&
              offsetof(IOStdReq, io_Length) == 0x24 && offsetof(IOStdReq, io_Data) == 0x28 &&
              offsetof(IOStdReq, io_Offset) == 0x2C && sizeof(IOStdReq) == 48);
static_assert(offsetof(TimeVal, Seconds) == 0 && offsetof(TimeVal, Microseconds) == 4 && sizeof(TimeVal) == 8);
// The time starts right behind the 32 bytes of the IORequest: 32 + 8 = 40.
static_assert(offsetof(TimeRequest, Request) == 0x00 && offsetof(TimeRequest, Time) == 0x20 &&
              sizeof(TimeRequest) == 40);
static_assert(offsetof(EClockValue, ev_hi) == 0 && offsetof(EClockValue, ev_lo) == 4 && sizeof(EClockValue) == 8);

#else

// Natural layout: the name of a node, the id string of a library and a
// request's length sit on their types' own boundaries, behind padding.
static_assert(alignof(Node) == alignof(void*) && offsetof(Node, ln_Name) % alignof(void*) == 0 &&
              offsetof(Node, ln_Name) > offsetof(Node, ln_Pri) + 1);
static_assert(alignof(Library) == alignof(void*) && offsetof(Library, lib_IdString) % alignof(void*) == 0);
// A size of 48 on the host would mean that the target's packing had been applied here too.
static_assert(offsetof(IOStdReq, io_Length) % alignof(uint32) == 0 && sizeof(IOStdReq) != 48);
static_assert(sizeof(SignalSemaphore) % alignof(void*) == 0);

#endif

}  // namespace
