// bsdsocket.library: the application's socket library over the host's
// sockets, with the platform's numbering.
#include "platform/socket_library_calls.h"
#include "platform/system_interfaces.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

// Ties the socket_* functions to the slots of the interface record and puts that record behind the
// bsdsocket.library header. The application's calls go through these pointers straight to the
// functions. The entries must stay in the order in which SocketIFace declares its members, as
// designated initializers require.
SocketIFace socket_main{
    .Data = main_interface_data(&socket_library.library),
    .Obtain = interface_obtain<SocketIFace>,
    .Release = interface_release<SocketIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .socket = socket_socket,
    .bind = socket_bind,
    .listen = socket_listen,
    .accept = socket_accept,
    .connect = socket_connect,
    .sendto = socket_sendto,
    .send = socket_send,
    .recvfrom = socket_recvfrom,
    .recv = socket_recv,
    .shutdown = socket_shutdown,
    .setsockopt = socket_setsockopt,
    .getsockopt = socket_getsockopt,
    .getsockname = socket_getsockname,
    .IoctlSocket = socket_ioctl,
    .CloseSocket = socket_close,
    .Inet_NtoA = socket_inet_ntoa,
    .gethostbyname = socket_gethostbyname,
    .getservbyname = socket_getservbyname,
    .SocketBaseTagList = socket_base_tag_list,
    .WaitSelect = socket_wait_select,
};

}  // namespace

// Points into the record above, while the record needs only the address of this later object.
SystemLibrary socket_library{system_library_header("bsdsocket.library", 4, 1), &socket_main.Data};

}  // namespace standin
