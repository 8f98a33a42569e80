/*
 * Forwards socket calls to whichever interface belongs to the calling task. Each wrapper names one
 * operation as a pointer to a member of the interface, and a shared template looks up the
 * interface, picks the function out of it and calls it. No socket state is kept here, so
 * descriptors mean only what the task's own interface makes of them.
 */
#include "frame/socket_calls.h"

#include "frame/task_context.h"

namespace frame::net {

namespace {

// Calls the operation of the interface with the arguments, or gives the
// failure value without an interface.
template <class R, class... P, class... A>
R through_task_socket(R (*SocketIFace::*operation)(SocketIFace*, P...), R failure, A... args) {
  // Looked up anew on each call, which may also register the task's error address. The context
  // table's lock is released again before the operation runs, so a task blocked in accept or recv
  // does not hold up the lookups of others.
  SocketIFace* socket = task_socket_iface();
  if (socket == nullptr) return failure;
  // The member is itself a function pointer, so it is read from this interface and then handed the
  // same interface as its first argument.
  return (socket->*operation)(socket, args...);
}

}  // namespace

int32 socket(int32 domain, int32 type, int32 protocol) {
  return through_task_socket(&SocketIFace::socket, -1, domain, type, protocol);
}
int32 bind(int32 s, const SockAddr* name, int32 namelen) {
  return through_task_socket(&SocketIFace::bind, -1, s, name, namelen);
}
int32 listen(int32 s, int32 backlog) { return through_task_socket(&SocketIFace::listen, -1, s, backlog); }
// When the task has no interface, addr and addrlen are left unwritten.
int32 accept(int32 s, SockAddr* addr, int32* addrlen) {
  return through_task_socket(&SocketIFace::accept, -1, s, addr, addrlen);
}
int32 connect(int32 s, const SockAddr* name, int32 namelen) {
  return through_task_socket(&SocketIFace::connect, -1, s, name, namelen);
}
int32 sendto(int32 s, const void* msg, int32 len, int32 flags, const SockAddr* to, int32 tolen) {
  return through_task_socket(&SocketIFace::sendto, -1, s, msg, len, flags, to, tolen);
}
int32 send(int32 s, const void* msg, int32 len, int32 flags) {
  return through_task_socket(&SocketIFace::send, -1, s, msg, len, flags);
}
int32 recvfrom(int32 s, void* buf, int32 len, int32 flags, SockAddr* from, int32* fromlen) {
  return through_task_socket(&SocketIFace::recvfrom, -1, s, buf, len, flags, from, fromlen);
}
int32 recv(int32 s, void* buf, int32 len, int32 flags) {
  return through_task_socket(&SocketIFace::recv, -1, s, buf, len, flags);
}
int32 shutdown(int32 s, int32 how) { return through_task_socket(&SocketIFace::shutdown, -1, s, how); }
int32 setsockopt(int32 s, int32 level, int32 optname, const void* optval, int32 optlen) {
  return through_task_socket(&SocketIFace::setsockopt, -1, s, level, optname, optval, optlen);
}
int32 getsockopt(int32 s, int32 level, int32 optname, void* optval, int32* optlen) {
  return through_task_socket(&SocketIFace::getsockopt, -1, s, level, optname, optval, optlen);
}
int32 getsockname(int32 s, SockAddr* name, int32* namelen) {
  return through_task_socket(&SocketIFace::getsockname, -1, s, name, namelen);
}
int32 IoctlSocket(int32 s, uint32 request, char* argp) {
  return through_task_socket(&SocketIFace::IoctlSocket, -1, s, request, argp);
}
int32 CloseSocket(int32 s) { return through_task_socket(&SocketIFace::CloseSocket, -1, s); }
// The result type is spelled out because nullptr has a type of its own, which would clash with the
// one deduced from the operation.
char* Inet_NtoA(uint32 in) { return through_task_socket<char*>(&SocketIFace::Inet_NtoA, nullptr, in); }
HostEnt* gethostbyname(const char* name) {
  return through_task_socket<HostEnt*>(&SocketIFace::gethostbyname, nullptr, name);
}
ServEnt* getservbyname(const char* name, const char* proto) {
  return through_task_socket<ServEnt*>(&SocketIFace::getservbyname, nullptr, name, proto);
}

}  // namespace frame::net
