// The socket operations of the library's socket code, under their usual
// names: each reaches the calling task's socket interface (the one it handed
// over at its per-task initialisation) and passes arguments and result
// through. A task without one gets -1 (NULL for the lookups) and its error
// variable is left alone.
#pragma once

#include "platform/socket.h"

namespace frame::net {

int32 socket(int32 domain, int32 type, int32 protocol);
int32 bind(int32 s, const SockAddr* name, int32 namelen);
int32 listen(int32 s, int32 backlog);
int32 accept(int32 s, SockAddr* addr, int32* addrlen);
int32 connect(int32 s, const SockAddr* name, int32 namelen);
int32 sendto(int32 s, const void* msg, int32 len, int32 flags, const SockAddr* to, int32 tolen);
int32 send(int32 s, const void* msg, int32 len, int32 flags);
int32 recvfrom(int32 s, void* buf, int32 len, int32 flags, SockAddr* from, int32* fromlen);
int32 recv(int32 s, void* buf, int32 len, int32 flags);
int32 shutdown(int32 s, int32 how);
int32 setsockopt(int32 s, int32 level, int32 optname, const void* optval, int32 optlen);
int32 getsockopt(int32 s, int32 level, int32 optname, void* optval, int32* optlen);
int32 getsockname(int32 s, SockAddr* name, int32* namelen);
int32 IoctlSocket(int32 s, uint32 request, char* argp);
int32 CloseSocket(int32 s);
char* Inet_NtoA(uint32 in);
HostEnt* gethostbyname(const char* name);
ServEnt* getservbyname(const char* name, const char* proto);

}  // namespace frame::net
