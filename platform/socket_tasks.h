// What the socket library keeps for each task: where its error numbers go,
// its break mask and its pending Ctrl-C break.
#pragma once

#include "platform/socket.h"

namespace standin {

// Writes the platform's number for the host errno to the calling task's
// error address, when it registered one; returns -1.
int32 socket_failure(int host_errno);

// The host descriptor that is readable while a Ctrl-C break of the calling
// task is pending, or -1 when the task's break mask does not let a break
// interrupt its calls.
int interrupting_break();
// The host descriptor of the calling task's Ctrl-C break, whatever its
// break mask.
int break_signal();
// Takes the pending break of interrupting_break() or break_signal().
void take_break(int break_fd);

}  // namespace standin
