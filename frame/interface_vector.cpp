// The vector of the interface "main", bound slot by slot from the slot
// table: a slot whose operation is declared reaches it through the stub of
// its kind; every other slot reaches the shared reserved stub.
#include "frame/interface_vector.h"

#include "frame/arglist_operations.h"
#include "frame/slot_abi.h"
#include "frame/stubs.h"
#include "frame/interface_operations.h"
#include "interfaces/quorza_headers.inc"

namespace {

uint32 main_obtain(Interface*) { return 0; }
uint32 main_release(Interface*) { return 0; }

// On the platform's own target the declaration must give the arguments the
// places the slot table says; elsewhere the convention differs and nothing
// can be checked.
#if defined(__powerpc__) && !defined(__powerpc64__)
template <frame::slot_abi::forward_kind kind, unsigned extra, auto Op>
struct checked_forward : frame::stubs::forward<Op> {
  static_assert(frame::slot_abi::fits<kind, extra>(Op),
                "the operation's declaration disagrees with its slot");
};
#else
template <frame::slot_abi::forward_kind, unsigned, auto Op>
struct checked_forward : frame::stubs::forward<Op> {};
#endif


}  // namespace

#define QZ_FORWARD(kind, name, extra) \
  reinterpret_cast<APTR>(&checked_forward<frame::slot_abi::forward_kind::kind, extra, &name>::call),
#define QZ_BIND_PLAIN(name, extra) QZ_FORWARD(plain, name, extra)
#define QZ_BIND_PAIR64(name, extra) QZ_FORWARD(pair64, name, extra)
#define QZ_BIND_STACK_ARGS(name, extra) QZ_FORWARD(stack_args, name, extra)
#define QZ_BIND_NO_RETURN(name, extra) reinterpret_cast<APTR>(&frame::stubs::no_return<&name>::call),
#define QZ_BIND_WIDENING(name, mask) reinterpret_cast<APTR>(&frame::stubs::widening<&name, mask>::call),
// Both forms of a variadic operation reach its implementation over an
// argument list; the public header declares the array form as called.
#define QZ_BIND_ARRAY_FORM(name, fixed) \
  reinterpret_cast<APTR>(&frame::stubs::array_form<&name##_arglist, fixed>::call),
#define QZ_BIND_VARIADIC_TWIN(name, fixed) \
  reinterpret_cast<APTR>(&frame::stubs::variadic_twin<&name##_arglist, fixed>::call),
#define QZ_BIND_TAGLIST_TWIN(name, extra) \
  reinterpret_cast<APTR>(&frame::stubs::taglist_twin<&name>::call),
#define QZ_BIND_FRAME_OP(name, extra) reinterpret_cast<APTR>(&frame::stubs::frame_op<&name>::call),
#define QZ_BIND_NOOP() reinterpret_cast<APTR>(&frame::stubs::iface_noop),
#define QZ_BIND_RESERVED() reinterpret_cast<APTR>(&frame::stubs::reserved_slot),

const APTR main_vector[] = {
    reinterpret_cast<APTR>(&main_obtain),
    reinterpret_cast<APTR>(&main_release),
    nullptr,
    nullptr,
#include "frame/slot_bindings.inc"
    VECTOR_END,
};

static_assert(sizeof(main_vector) / sizeof(main_vector[0]) == 4 + interface_slot_count + 1);
