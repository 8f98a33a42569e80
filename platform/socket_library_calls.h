// The calls of the socket library's interface, implemented across the
// socket_*.cpp files and gathered into the record in socket_library.cpp.
#pragma once

#include "platform/socket.h"

namespace standin {

// Declares the functions behind the socket slots of the interface record, so that their
// definitions and the record agree on the signatures. The calls find their socket by its number
// and their error address and break state by the calling task; self goes unused, apart from send
// and recv passing it on. The int32 calls answer -1 on failure, after storing the error number
// where the task asked for it.
int32 socket_socket(SocketIFace* self, int32 domain, int32 type, int32 protocol);
int32 socket_bind(SocketIFace* self, int32 s, const SockAddr* name, int32 namelen);
int32 socket_listen(SocketIFace* self, int32 s, int32 backlog);
int32 socket_accept(SocketIFace* self, int32 s, SockAddr* addr, int32* addrlen);
int32 socket_connect(SocketIFace* self, int32 s, const SockAddr* name, int32 namelen);
int32 socket_shutdown(SocketIFace* self, int32 s, int32 how);
int32 socket_getsockname(SocketIFace* self, int32 s, SockAddr* name, int32* namelen);
int32 socket_close(SocketIFace* self, int32 s);

int32 socket_sendto(SocketIFace* self, int32 s, const void* msg, int32 len, int32 flags, const SockAddr* to,
                    int32 tolen);
int32 socket_send(SocketIFace* self, int32 s, const void* msg, int32 len, int32 flags);
int32 socket_recvfrom(SocketIFace* self, int32 s, void* buf, int32 len, int32 flags, SockAddr* from,
                      int32* fromlen);
int32 socket_recv(SocketIFace* self, int32 s, void* buf, int32 len, int32 flags);

int32 socket_setsockopt(SocketIFace* self, int32 s, int32 level, int32 optname, const void* optval,
                        int32 optlen);
int32 socket_getsockopt(SocketIFace* self, int32 s, int32 level, int32 optname, void* optval, int32* optlen);
int32 socket_ioctl(SocketIFace* self, int32 s, uint32 request, char* argp);

char* socket_inet_ntoa(SocketIFace* self, uint32 in);
// A null result from either lookup comes without an error number, as neither goes through
// socket_failure.
HostEnt* socket_gethostbyname(SocketIFace* self, const char* name);
ServEnt* socket_getservbyname(SocketIFace* self, const char* name, const char* proto);

uint32 socket_base_tag_list(SocketIFace* self, const TagItem* tags);
// The sets are both input and result: a failure leaves them as they were, and a timeout returns 0
// with them emptied. A socket ready in two sets counts twice.
int32 socket_wait_select(SocketIFace* self, int32 nfds, FdSet* read, FdSet* write, FdSet* except,
                         TimeVal* timeout, uint32* signals);

}  // namespace standin
