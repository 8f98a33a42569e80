// The per-task context: what a task handed over through slots 1 and 2 (its
// socket library and error variable), kept in the master's task table under
// the task's address, one per task and opener.
#pragma once

#include <cstddef>

#include "frame/lib_base.h"
#include "platform/socket.h"

constexpr Tag CTX_TAG_SOCKET_BASE = 0x80000001;
constexpr Tag CTX_TAG_SOCKET_IFACE = 0x80000007;
constexpr Tag CTX_TAG_SOCKET_IFACE_PTR = 0x80000008;
constexpr Tag CTX_TAG_ERRNO_PTR = 0x8000000B;

struct TaskContext {
  LibBase* base;
  Interface* iface;
  Task* task;
  // The context's own error word. It lives in shared memory outside the
  // opener's pool, because the socket library may keep writing to it after
  // the context has gone (see task_context.cpp).
  int32* errno_store;
  int32* errno_ptr;
  uint32 errno_registered;
  char* env_buffer;
  Library* socket_base;
  SocketIFace* socket_iface;
  SocketIFace** socket_iface_ptr;
  uint32 opener_number;
};

// The calling task's context for the calling opener, or NULL.
TaskContext* task_context_current();
void task_errno_set(int32 number);
int32 task_errno_get();
// The calling task's socket interface, or NULL; registers the error
// variable first when that was not yet tried.
SocketIFace* task_socket_iface();
void task_errno_register(TaskContext* context);
// Replaces the calling task's environment buffer with a copy of the text;
// the copy, or NULL without a context or memory.
const char* task_env_buffer_set(const char* text, std::size_t length);

// The opener purge of the per-opener clean-up: releases every context of
// this opener, for any task.
void purge_opener_contexts(LibBase* copy);
