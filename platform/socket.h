// The application's socket library ("bsdsocket.library", interface "main"
// version 1) in the platform's numbering: BSD error numbers, socket
// addresses with a length byte, option level 0xFFFF.
#pragma once

#include "platform/types.h"

// Address families, socket types, protocols.
constexpr int32 PF_INET_PLATFORM = 2;
constexpr int32 AF_INET_PLATFORM = 2;
constexpr int32 SOCK_STREAM_PLATFORM = 1;
constexpr int32 SOCK_DGRAM_PLATFORM = 2;
constexpr int32 IPPROTO_TCP_PLATFORM = 6;
constexpr int32 IPPROTO_UDP_PLATFORM = 17;

// Socket options.
constexpr int32 SOL_SOCKET_PLATFORM = 0xFFFF;
constexpr int32 SO_REUSEADDR_PLATFORM = 0x0004;
constexpr int32 SO_KEEPALIVE_PLATFORM = 0x0008;
constexpr int32 SO_SNDTIMEO_PLATFORM = 0x1005;
constexpr int32 SO_RCVTIMEO_PLATFORM = 0x1006;
constexpr int32 SO_ERROR_PLATFORM = 0x1007;
constexpr int32 SO_TYPE_PLATFORM = 0x1008;
constexpr int32 TCP_NODELAY_PLATFORM = 0x0001;  // level IPPROTO_TCP

constexpr uint32 FIONBIO_PLATFORM = 0x8004667E;  // argument: int32* (non-zero: non-blocking)
constexpr int32 MSG_PEEK_PLATFORM = 0x2;

// Error numbers the socket library writes to the registered error variable.
constexpr int32 EINTR_PLATFORM = 4;
constexpr int32 EBADF_PLATFORM = 9;
constexpr int32 EINVAL_PLATFORM = 22;
constexpr int32 EPIPE_PLATFORM = 32;
constexpr int32 EWOULDBLOCK_PLATFORM = 35;
constexpr int32 EINPROGRESS_PLATFORM = 36;
constexpr int32 EALREADY_PLATFORM = 37;
constexpr int32 EMSGSIZE_PLATFORM = 40;
constexpr int32 EADDRINUSE_PLATFORM = 48;
constexpr int32 ECONNRESET_PLATFORM = 54;
constexpr int32 ENOTCONN_PLATFORM = 57;
constexpr int32 ETIMEDOUT_PLATFORM = 60;
constexpr int32 ECONNREFUSED_PLATFORM = 61;

// Tags of SocketBaseTagList.
constexpr Tag SBTM_SETVAL_ERRNOLONGPTR = 0x80000031;  // value: int32* for error numbers
constexpr Tag SBTM_SETVAL_BREAKMASK = 0x80000003;     // value: signal mask that interrupts
constexpr uint32 SIGBREAKF_CTRL_C = 0x1000;

struct SockAddr {
  uint8 sa_len;
  uint8 sa_family;
  char sa_data[14];
};

struct SockAddrIn {
  uint8 sin_len;
  uint8 sin_family;
  uint16 sin_port;  // network order
  uint32 sin_addr;  // network order
  char sin_zero[8];
};

struct TimeVal {  // the 8-byte time value of the timeout options
  uint32 tv_sec;
  uint32 tv_usec;
};

// The descriptor sets of WaitSelect: bit n of word n / 32 stands for
// descriptor n.
constexpr int32 FD_SETSIZE_PLATFORM = 256;
struct FdSet {
  uint32 fds_bits[FD_SETSIZE_PLATFORM / 32];
};

struct HostEnt {
  char* h_name;
  char** h_aliases;
  int32 h_addrtype;
  int32 h_length;
  char** h_addr_list;
};

struct ServEnt {
  char* s_name;
  char** s_aliases;
  int32 s_port;  // network order
  char* s_proto;
};

struct SocketIFace {
  InterfaceData Data;
  uint32 (*Obtain)(SocketIFace* self);
  uint32 (*Release)(SocketIFace* self);
  void (*Expunge)(SocketIFace* self);
  Interface* (*Clone)(SocketIFace* self);

  int32 (*socket)(SocketIFace* self, int32 domain, int32 type, int32 protocol);
  int32 (*bind)(SocketIFace* self, int32 s, const SockAddr* name, int32 namelen);
  int32 (*listen)(SocketIFace* self, int32 s, int32 backlog);
  int32 (*accept)(SocketIFace* self, int32 s, SockAddr* addr, int32* addrlen);
  int32 (*connect)(SocketIFace* self, int32 s, const SockAddr* name, int32 namelen);
  int32 (*sendto)(SocketIFace* self, int32 s, const void* msg, int32 len, int32 flags, const SockAddr* to,
                  int32 tolen);
  int32 (*send)(SocketIFace* self, int32 s, const void* msg, int32 len, int32 flags);
  int32 (*recvfrom)(SocketIFace* self, int32 s, void* buf, int32 len, int32 flags, SockAddr* from,
                    int32* fromlen);
  int32 (*recv)(SocketIFace* self, int32 s, void* buf, int32 len, int32 flags);
  int32 (*shutdown)(SocketIFace* self, int32 s, int32 how);
  int32 (*setsockopt)(SocketIFace* self, int32 s, int32 level, int32 optname, const void* optval,
                      int32 optlen);
  int32 (*getsockopt)(SocketIFace* self, int32 s, int32 level, int32 optname, void* optval,
                      int32* optlen);
  int32 (*getsockname)(SocketIFace* self, int32 s, SockAddr* name, int32* namelen);
  int32 (*IoctlSocket)(SocketIFace* self, int32 s, uint32 request, char* argp);
  int32 (*CloseSocket)(SocketIFace* self, int32 s);
  char* (*Inet_NtoA)(SocketIFace* self, uint32 in);
  HostEnt* (*gethostbyname)(SocketIFace* self, const char* name);
  ServEnt* (*getservbyname)(SocketIFace* self, const char* name, const char* proto);
  uint32 (*SocketBaseTagList)(SocketIFace* self, const TagItem* tags);
  // Waits until a descriptor of the sets is ready, the timeout (null:
  // none) runs out or one of the signals in *signals arrives; the sets keep
  // only the ready descriptors, *signals the signals that arrived. The
  // answer is the number of ready descriptors, 0 when none, or -1.
  int32 (*WaitSelect)(SocketIFace* self, int32 nfds, FdSet* read, FdSet* write, FdSet* except,
                      TimeVal* timeout, uint32* signals);
};
