// The kinds of stub of the interface "main", each a template over the
// operation's own declaration so that a stub cannot disagree with the
// operation it calls. Every stub makes the data copy of the interface it was
// called through current and restores the previous one on return.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <utility>

#include "frame/opener_data.h"
#include "platform/types.h"
#include "tolvane/arglist.h"

namespace frame::stubs {

inline const void* data_base_of(Interface* self) { return self->Data.EnvironmentVector; }

// Plain forwarding; also the 64-bit pair and stack-argument kinds, whose
// difference lies only in where the platform's calling convention puts the
// arguments.
template <auto Op>
struct forward;
template <class R, class... A, R (*Op)(A...)>
struct forward<Op> {
  static R call(Interface* self, A... args) {
    opener_data_scope data(data_base_of(self));
    return Op(args...);
  }
};

template <auto Op>
struct no_return;
template <class... A, void (*Op)(A...)>
struct no_return<Op> {
  [[noreturn]] static void call(Interface* self, A... args) {
    opener_data_scope data(data_base_of(self));
    Op(args...);
    __builtin_unreachable();
  }
};

// Arguments at the positions set in the mask arrive as 32-bit words and
// are zero-extended to the operation's 64-bit parameters.
template <class T, bool widened>
using interface_arg_t = std::conditional_t<widened, std::uint32_t, T>;

template <auto Op, unsigned mask, class Positions>
struct widening_impl;
template <class R, class... A, R (*Op)(A...), unsigned mask, std::size_t... I>
struct widening_impl<Op, mask, std::index_sequence<I...>> {
  static R call(Interface* self, interface_arg_t<A, ((mask >> I) & 1u) != 0>... args) {
    opener_data_scope data(data_base_of(self));
    return Op(static_cast<A>(args)...);
  }
};
template <auto Op, unsigned mask>
struct widening;
template <class R, class... A, R (*Op)(A...), unsigned mask>
struct widening<Op, mask> : widening_impl<Op, mask, std::index_sequence_for<A...>> {};

// The array form: the caller's last argument points to a linear array of
// words; the operation receives an argument list around it.
template <auto Op, unsigned fixed>
struct array_form;
template <class R, class F1, R (*Op)(F1, ArgListRecord*)>
struct array_form<Op, 1> {
  static R call(Interface* self, F1 a, const std::uintptr_t* words) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.list.array = words;
    list.mode = ARGLIST_ARRAY;
    return Op(a, &list);
  }
};
template <class R, class F1, class F2, R (*Op)(F1, F2, ArgListRecord*)>
struct array_form<Op, 2> {
  static R call(Interface* self, F1 a, F2 b, const std::uintptr_t* words) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.list.array = words;
    list.mode = ARGLIST_ARRAY;
    return Op(a, b, &list);
  }
};
template <class R, class F1, class F2, class F3, R (*Op)(F1, F2, F3, ArgListRecord*)>
struct array_form<Op, 3> {
  static R call(Interface* self, F1 a, F2 b, F3 c, const std::uintptr_t* words) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.list.array = words;
    list.mode = ARGLIST_ARRAY;
    return Op(a, b, c, &list);
  }
};

// The variadic twin: the operation receives the caller's variable
// arguments as a native argument list, ended when the operation returns.
struct native_list_end {
  ArgListRecord& list;
  ~native_list_end() { va_end(list.list.native); }
};

template <auto Op, unsigned fixed>
struct variadic_twin;
template <class R, class F1, R (*Op)(F1, ArgListRecord*)>
struct variadic_twin<Op, 1> {
  static R call(Interface* self, F1 a, ...) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.mode = ARGLIST_NATIVE;
    va_start(list.list.native, a);
    native_list_end end{list};
    return Op(a, &list);
  }
};
template <class R, class F1, class F2, R (*Op)(F1, F2, ArgListRecord*)>
struct variadic_twin<Op, 2> {
  static R call(Interface* self, F1 a, F2 b, ...) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.mode = ARGLIST_NATIVE;
    va_start(list.list.native, b);
    native_list_end end{list};
    return Op(a, b, &list);
  }
};
template <class R, class F1, class F2, class F3, R (*Op)(F1, F2, F3, ArgListRecord*)>
struct variadic_twin<Op, 3> {
  static R call(Interface* self, F1 a, F2 b, F3 c, ...) {
    opener_data_scope data(data_base_of(self));
    ArgListRecord list{};
    list.mode = ARGLIST_NATIVE;
    va_start(list.list.native, c);
    native_list_end end{list};
    return Op(a, b, c, &list);
  }
};

// The frame's own operations receive the interface itself.
template <auto Op>
struct frame_op;
template <class R, class... A, R (*Op)(Interface*, A...)>
struct frame_op<Op> {
  static R call(Interface* self, A... args) {
    opener_data_scope data(data_base_of(self));
    return Op(self, args...);
  }
};

// The tag-list twin: the caller's variable arguments are tag and value
// pairs ending with TAG_DONE (values as wide as a pointer); the frame
// operation receives them as one tag list, gathered in chunks on the stub's
// stack and linked with TAG_MORE, so a list of any length fits.
template <auto Op>
struct taglist_twin;
template <class R, R (*Op)(Interface*, const TagItem*)>
struct taglist_twin<Op> {
  static R call(Interface* self, ...) {
    opener_data_scope data(data_base_of(self));
    va_list args;
    va_start(args, self);
    R result = gather(self, &args, nullptr, nullptr);
    va_end(args);
    return result;
  }

 private:
  static constexpr int chunk_size = 16;

  static R gather(Interface* self, va_list* args, const TagItem* list, TagItem* link) {
    TagItem chunk[chunk_size];
    if (link != nullptr) link->ti_Data = reinterpret_cast<std::uintptr_t>(chunk);
    if (list == nullptr) list = chunk;
    for (int n = 0; n < chunk_size - 1; ++n) {
      Tag tag = va_arg(*args, Tag);
      std::uintptr_t value = tag == TAG_DONE ? 0 : va_arg(*args, std::uintptr_t);
      chunk[n] = {tag, value};
      if (tag == TAG_DONE || tag == TAG_MORE) return Op(self, list);
    }
    chunk[chunk_size - 1] = {TAG_MORE, 0};
    return gather(self, args, list, &chunk[chunk_size - 1]);
  }
};

// Slot 0 and every reserved slot.
void iface_noop(Interface* self);
std::uint32_t reserved_slot();

}  // namespace frame::stubs
