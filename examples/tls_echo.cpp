// An application of quorza_v111e.library that holds a TLS 1.3 connection
// with itself: a server and a client on loopback sockets of the socket
// library exchange a line that the server echoes. The server sends its
// certificate; the client verifies it under the CA it trusts and checks
// that it names the host it meant to reach. Both ends run in this one task
// over non-blocking sockets, each handshake step taken when WaitSelect says
// a socket is ready. Every call of the library goes through its interface.
//
// The certificates are files under the assign "EchoCerts:" (examples/
// run-tls-echo makes them with certtool and names their folder in the
// assign table): ca.pem, server.pem and server-key.pem.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "platform/socket.h"
#include "platform/standin.h"

#define __USE_INLINE__
#include "proto/quorza.h"

struct Library* QuorzaBase;
struct QuorzaIFace* IQuorza;

namespace {

constexpr Tag kSocketInterfaceTag = 0x80000007;
constexpr Tag kErrorVariableTag = 0x8000000B;
constexpr int kTls13 = 0x0304;
const char kHost[] = "echo.example";
// The verification result of a chain that verified.
constexpr long kVerified = 0;

SocketIFace* ISocket;
int32 socket_error;

int print_error_line(const char* line, size_t length, void*) {
  std::fprintf(stderr, "%.*s", static_cast<int>(length), line);
  return 1;
}

bool failed(const char* step) {
  std::fprintf(stderr, "%s failed (socket error %d)\n", step, static_cast<int>(socket_error));
  ERR_print_errors_cb(print_error_line, nullptr);
  return false;
}

// The server's context: its certificate chain and key.
bool use_server_certificate(SSL_CTX* ctx) {
  return SSL_CTX_use_certificate_chain_file(ctx, "EchoCerts:server.pem") == 1 &&
         SSL_CTX_use_PrivateKey_file(ctx, "EchoCerts:server-key.pem", SSL_FILETYPE_PEM) == 1 &&
         SSL_CTX_check_private_key(ctx) == 1;
}

// The client's context: the CA it trusts, and a handshake that fails
// unless the server's chain verifies.
bool verify_server(SSL_CTX* ctx) {
  if (SSL_CTX_load_verify_locations(ctx, "EchoCerts:ca.pem", nullptr) != 1) return false;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return true;
}

SSL_CTX* new_context(const SSL_METHOD* method, bool (*credentials)(SSL_CTX*)) {
  SSL_CTX* ctx = SSL_CTX_new(method);
  if (ctx == nullptr) return nullptr;
  if (SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, kTls13, nullptr) != 1 ||
      SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256") != 1 || !credentials(ctx)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Who the client reached, as its verified view of the server says.
void print_server(SSL* client) {
  X509* server = SSL_get_peer_certificate(client);
  char subject[256] = "(none)";
  if (server != nullptr) X509_NAME_oneline(X509_get_subject_name(server), subject, sizeof subject);
  const char* host = SSL_get0_peername(client);
  std::printf("server: %s, %s for %s\n", subject,
              SSL_get_verify_result(client) == kVerified ? "verified" : "not verified",
              host != nullptr ? host : "(no host)");
  X509_free(server);
}

// A connected pair of non-blocking loopback sockets.
bool socket_pair(int32* client, int32* server) {
  SockAddrIn address{0, AF_INET_PLATFORM, 0, 0, {}};
  address.sin_addr = htonl(INADDR_LOOPBACK);
  const int32 listener = ISocket->socket(ISocket, PF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0);
  int32 length = sizeof address;
  if (listener < 0 ||
      ISocket->bind(ISocket, listener, reinterpret_cast<SockAddr*>(&address), sizeof address) !=
          0 ||
      ISocket->listen(ISocket, listener, 1) != 0 ||
      ISocket->getsockname(ISocket, listener, reinterpret_cast<SockAddr*>(&address), &length) !=
          0) {
    return false;
  }
  *client = ISocket->socket(ISocket, PF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0);
  const bool ok = *client >= 0 &&
                  ISocket->connect(ISocket, *client, reinterpret_cast<SockAddr*>(&address),
                                   sizeof address) == 0 &&
                  (*server = ISocket->accept(ISocket, listener, nullptr, nullptr)) >= 0;
  ISocket->CloseSocket(ISocket, listener);
  int32 on = 1;
  return ok &&
         ISocket->IoctlSocket(ISocket, *client, FIONBIO_PLATFORM, reinterpret_cast<char*>(&on)) ==
             0 &&
         ISocket->IoctlSocket(ISocket, *server, FIONBIO_PLATFORM, reinterpret_cast<char*>(&on)) ==
             0;
}

// Waits until one of the two sockets can be read, for at most five seconds.
bool wait_for_either(int32 a, int32 b) {
  FdSet read{};
  read.fds_bits[a / 32] |= 1u << (a % 32);
  read.fds_bits[b / 32] |= 1u << (b % 32);
  TimeVal timeout{5, 0};
  return ISocket->WaitSelect(ISocket, (a > b ? a : b) + 1, &read, nullptr, nullptr, &timeout,
                             nullptr) > 0;
}

bool waiting(SSL* s, int result) {
  const int error = SSL_get_error(s, result);
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

bool handshake(SSL* client, SSL* server, int32 client_fd, int32 server_fd) {
  int client_done = 0;
  int server_done = 0;
  while (client_done != 1 || server_done != 1) {
    if (client_done != 1 && (client_done = SSL_connect(client)) != 1 &&
        !waiting(client, client_done)) {
      return failed("SSL_connect");
    }
    if (server_done != 1 && (server_done = SSL_accept(server)) != 1 &&
        !waiting(server, server_done)) {
      return failed("SSL_accept");
    }
    if ((client_done != 1 || server_done != 1) && !wait_for_either(client_fd, server_fd)) {
      return failed("waiting for the handshake");
    }
  }
  return true;
}

// Reads what arrives on the connection into the buffer, waiting on its socket.
int read_line(SSL* s, int32 fd, char* buffer, int size) {
  for (;;) {
    const int n = SSL_read(s, buffer, size);
    if (n > 0 || !waiting(s, n) || !wait_for_either(fd, fd)) return n;
  }
}

bool echo() {
  int32 client_fd = -1;
  int32 server_fd = -1;
  if (!socket_pair(&client_fd, &server_fd)) return failed("loopback sockets");
  SSL_CTX* client_ctx = new_context(TLS_client_method(), verify_server);
  SSL_CTX* server_ctx = new_context(TLS_server_method(), use_server_certificate);
  SSL* client = client_ctx != nullptr ? SSL_new(client_ctx) : nullptr;
  SSL* server = server_ctx != nullptr ? SSL_new(server_ctx) : nullptr;
  // The client names the host it means to reach: a chain that verifies
  // for another name fails the handshake.
  bool ok = client != nullptr && server != nullptr && SSL_set1_host(client, kHost) == 1 &&
            SSL_set_fd(client, client_fd) == 1 && SSL_set_fd(server, server_fd) == 1;
  ok = ok ? handshake(client, server, client_fd, server_fd) : failed("contexts and connections");
  if (ok) {
    std::printf("handshake: %s, %s\n", SSL_get_version(client),
                SSL_CIPHER_get_name(SSL_get_current_cipher(client)));
    print_server(client);
    static const char line[] = "hello over TLS 1.3";
    char received[64];
    char echoed[64];
    const int n = SSL_write(client, line, sizeof line - 1) == sizeof line - 1
                      ? read_line(server, server_fd, received, sizeof received)
                      : -1;
    const int m = n > 0 && SSL_write(server, received, n) == n
                      ? read_line(client, client_fd, echoed, sizeof echoed)
                      : -1;
    ok = m == n && m == sizeof line - 1 && std::memcmp(echoed, line, sizeof line - 1) == 0;
    if (ok) {
      std::printf("echoed: %.*s\n", m, echoed);
    } else {
      failed("echo");
    }
    SSL_shutdown(client);
    SSL_shutdown(server);
  }
  SSL_free(client);
  SSL_free(server);
  SSL_CTX_free(client_ctx);
  SSL_CTX_free(server_ctx);
  ISocket->CloseSocket(ISocket, client_fd);
  ISocket->CloseSocket(ISocket, server_fd);
  return ok;
}

}  // namespace

int main() {
  char folder[512];
  if (!standin_host_path("LIBS:", folder, sizeof folder)) standin_set_assign("LIBS", QZ_LIBS_DIR);

  ExecIFace* IExec = standin_exec();
  QuorzaBase = IExec->OpenLibrary(IExec, "quorza_v111e.library", 4);
  Library* socket_base = IExec->OpenLibrary(IExec, "bsdsocket.library", 4);
  if (QuorzaBase == nullptr || socket_base == nullptr) {
    std::fprintf(stderr, "cannot open quorza_v111e.library 4 and bsdsocket.library 4\n");
    return 20;
  }
  IQuorza =
      reinterpret_cast<QuorzaIFace*>(IExec->GetInterface(IExec, QuorzaBase, "main", 1, nullptr));
  ISocket =
      reinterpret_cast<SocketIFace*>(IExec->GetInterface(IExec, socket_base, "main", 1, nullptr));
  if (IQuorza == nullptr || ISocket == nullptr) {
    std::fprintf(stderr, "no interface \"main\"\n");
    return 20;
  }
  // The library reaches the sockets through this task's socket interface.
  const TagItem tags[] = {{kSocketInterfaceTag, reinterpret_cast<uintptr_t>(ISocket)},
                          {kErrorVariableTag, reinterpret_cast<uintptr_t>(&socket_error)},
                          {TAG_DONE, 0}};
  bool ok = task_context_init_taglist(tags) == 0;
  ok = ok ? echo() : failed("the task's socket set-up");
  task_context_cleanup_taglist(nullptr);

  IExec->DropInterface(IExec, reinterpret_cast<Interface*>(ISocket));
  IExec->DropInterface(IExec, reinterpret_cast<Interface*>(IQuorza));
  IExec->CloseLibrary(IExec, socket_base);
  IExec->CloseLibrary(IExec, QuorzaBase);
  return ok ? 0 : 10;
}
