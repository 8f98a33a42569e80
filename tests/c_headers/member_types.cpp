// The interface record's members are typed from the operations'
// declarations as text; here each one is compared with the type that the
// operation's own declaration gives for the slot's kind of call.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "interfaces/quorza.h"

namespace {

template <class F>
struct interface_call;
template <class R, class... P>
struct interface_call<R(P...)> {
  using type = R (*)(QuorzaIFace*, P...);
};
// clang keeps noreturn in the function type; the member drops it.
template <class R, class... P>
interface_call<R(P...)> interface_call_of(R (*)(P...));

// The widening stubs take the arguments at the positions of the mask as
// 32-bit words.
template <bool widened, class T>
using word = std::conditional_t<widened, uint32_t, T>;
template <class F, unsigned mask, class Positions>
struct widening_call;
template <class R, class... P, unsigned mask, std::size_t... i>
struct widening_call<R(P...), mask, std::index_sequence<i...>> {
  using type = R (*)(QuorzaIFace*, word<((mask >> i) & 1u) != 0, P>...);
};

// The array form is declared as it is called: the fixed arguments, then
// the array of argument words; its variadic twin takes the fixed arguments,
// then the variable ones.
template <class F, unsigned fixed>
struct variadic_call;
template <class R, class F1>
struct variadic_call<R(F1, const uintptr_t*), 1> {
  using type = R (*)(QuorzaIFace*, F1, ...);
};
template <class R, class F1, class F2>
struct variadic_call<R(F1, F2, const uintptr_t*), 2> {
  using type = R (*)(QuorzaIFace*, F1, F2, ...);
};
template <class R, class F1, class F2, class F3>
struct variadic_call<R(F1, F2, F3, const uintptr_t*), 3> {
  using type = R (*)(QuorzaIFace*, F1, F2, F3, ...);
};

template <class F>
constexpr std::size_t arity = 0;
template <class R, class... P>
constexpr std::size_t arity<R(P...)> = sizeof...(P);

#define QUORZA_EXPECT(member, ...) \
  static_assert(std::is_same_v<decltype(QuorzaIFace::member), __VA_ARGS__>, #member);
#define QUORZA_PLAIN(member, op, extra) QUORZA_EXPECT(member, interface_call<decltype(::op)>::type)
#define QUORZA_PAIR64 QUORZA_PLAIN
#define QUORZA_STACK_ARGS QUORZA_PLAIN
#define QUORZA_NO_RETURN(member, op, extra) \
  QUORZA_EXPECT(member, decltype(interface_call_of(&::op))::type)
#define QUORZA_WIDENING(member, op, mask)                                                         \
  QUORZA_EXPECT(member, widening_call<decltype(::op), mask,                                       \
                                      std::make_index_sequence<arity<decltype(::op)>>>::type)
#define QUORZA_ARRAY_FORM(member, op, fixed) QUORZA_EXPECT(member, interface_call<decltype(::op)>::type)
#define QUORZA_VARIADIC_TWIN(member, op, fixed) \
  QUORZA_EXPECT(member, variadic_call<decltype(::op), fixed>::type)
#include "interfaces/quorza_member_kinds.inc"

}  // namespace
