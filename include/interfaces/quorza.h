/* The application's view of the interface "main" of quorza_v111e.library
   (version 1): the interface header, the four standard entries and the
   5380 operation slots, each reachable by its operation's name or by its
   number in Slot[]. Every slot is called with the interface itself as the
   first argument, followed by the operation's own arguments. In C++ the
   members of the built operations are typed by their declarations; in C
   they are plain pointers. */
#ifndef INTERFACES_QUORZA_H
#define INTERFACES_QUORZA_H

#include <stdint.h>

#include "platform/types.h"

#define QUORZA_SLOT_COUNT 5380

struct QuorzaIFace;

#ifdef __cplusplus
/* The declarations that type the members. */
#include "interfaces/quorza_headers.inc"

/* The interface call of an operation: the interface, then its own
   arguments. */
template <class F>
struct quorza_method;
template <class R, class... P>
struct quorza_method<R(P...)> {
  using type = R (*)(QuorzaIFace*, P...);
};
/* A no-return operation through its pointer: clang keeps noreturn in the
   function type, and the pointer conversion drops it. */
template <class R, class... P>
quorza_method<R(P...)> quorza_method_of(R (*)(P...));

/* Arguments at the positions set in the mask travel as 32-bit words (the
   two widening operations take 7 and 10 arguments). */
template <bool widened, class T>
struct quorza_interface_word {
  using type = T;
};
template <class T>
struct quorza_interface_word<true, T> {
  using type = uint32_t;
};
template <class F, unsigned mask>
struct quorza_widening_method;
template <class R, class P0, class P1, class P2, class P3, class P4, class P5, class P6, unsigned mask>
struct quorza_widening_method<R(P0, P1, P2, P3, P4, P5, P6), mask> {
  template <int i, class T>
  using word = typename quorza_interface_word<((mask >> i) & 1u) != 0, T>::type;
  using type = R (*)(QuorzaIFace*, word<0, P0>, word<1, P1>, word<2, P2>, word<3, P3>, word<4, P4>,
                     word<5, P5>, word<6, P6>);
};
template <class R, class P0, class P1, class P2, class P3, class P4, class P5, class P6, class P7,
          class P8, class P9, unsigned mask>
struct quorza_widening_method<R(P0, P1, P2, P3, P4, P5, P6, P7, P8, P9), mask> {
  template <int i, class T>
  using word = typename quorza_interface_word<((mask >> i) & 1u) != 0, T>::type;
  using type = R (*)(QuorzaIFace*, word<0, P0>, word<1, P1>, word<2, P2>, word<3, P3>, word<4, P4>,
                     word<5, P5>, word<6, P6>, word<7, P7>, word<8, P8>, word<9, P9>);
};

/* The array form: the fixed arguments, then the array of argument words;
   the variadic twin: the fixed arguments, then the variable ones. */
template <class F, unsigned fixed>
struct quorza_list_method;
template <class R, class F1, class L>
struct quorza_list_method<R(F1, L), 1> {
  using array = R (*)(QuorzaIFace*, F1, const uintptr_t*);
  using variadic = R (*)(QuorzaIFace*, F1, ...);
};
template <class R, class F1, class F2, class L>
struct quorza_list_method<R(F1, F2, L), 2> {
  using array = R (*)(QuorzaIFace*, F1, F2, const uintptr_t*);
  using variadic = R (*)(QuorzaIFace*, F1, F2, ...);
};
template <class R, class F1, class F2, class F3, class L>
struct quorza_list_method<R(F1, F2, F3, L), 3> {
  using array = R (*)(QuorzaIFace*, F1, F2, F3, const uintptr_t*);
  using variadic = R (*)(QuorzaIFace*, F1, F2, F3, ...);
};

#define QUORZA_PLAIN(member, op, extra) quorza_method<decltype(::op)>::type member;
#define QUORZA_WIDENING(member, op, mask) quorza_widening_method<decltype(::op), mask>::type member;
#define QUORZA_ARRAY_FORM(member, op, fixed) quorza_list_method<decltype(::op), fixed>::array member;
#define QUORZA_VARIADIC_TWIN(member, op, fixed) quorza_list_method<decltype(::op), fixed>::variadic member;
#define QUORZA_NO_RETURN(member, op, extra) decltype(quorza_method_of(&::op))::type member;
#else
#define QUORZA_PLAIN(member, op, extra) APTR member;
#define QUORZA_WIDENING(member, op, mask) APTR member;
#define QUORZA_ARRAY_FORM(member, op, fixed) APTR member;
#define QUORZA_VARIADIC_TWIN(member, op, fixed) APTR member;
#define QUORZA_NO_RETURN(member, op, extra) APTR member;
#endif
#define QUORZA_PAIR64 QUORZA_PLAIN
#define QUORZA_STACK_ARGS QUORZA_PLAIN
#define QUORZA_RESERVED(number) APTR Reserved##number;
#define QUORZA_UNBOUND(member) APTR member;
#define QUORZA_NOOP(member) void (*member)(struct QuorzaIFace* self);
#define QUORZA_FRAME_OP(member, op, extra) \
  uint32 (*member)(struct QuorzaIFace* self, const struct TagItem* tags);
#define QUORZA_TAGLIST_TWIN(member, op, extra) uint32 (*member)(struct QuorzaIFace* self, ...);

struct QuorzaIFace {
  struct InterfaceData Data;
  uint32 (*Obtain)(struct QuorzaIFace* self);
  uint32 (*Release)(struct QuorzaIFace* self);
  void (*Expunge)(struct QuorzaIFace* self);
  struct Interface* (*Clone)(struct QuorzaIFace* self);
  union {
    APTR Slot[QUORZA_SLOT_COUNT];
    struct {
#include "interfaces/quorza_members.inc"
    };
  };
};

#undef QUORZA_PLAIN
#undef QUORZA_WIDENING
#undef QUORZA_ARRAY_FORM
#undef QUORZA_VARIADIC_TWIN
#undef QUORZA_PAIR64
#undef QUORZA_STACK_ARGS
#undef QUORZA_NO_RETURN
#undef QUORZA_RESERVED
#undef QUORZA_UNBOUND
#undef QUORZA_NOOP
#undef QUORZA_FRAME_OP
#undef QUORZA_TAGLIST_TWIN

#endif
