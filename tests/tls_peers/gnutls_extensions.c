/* A GnuTLS peer for the interop tests of hello extensions, which
 * gnutls-serv and gnutls-cli cannot show: it registers an extension of its
 * own (TYPE, 0 for none) that it sends with the bytes HEX (a server only in
 * answer to a client that sent it) and reports each copy it receives; as a
 * server it also reports the size of every ClientHello (handshake header
 * included) and the length of its padding extension. TLS 1.2 or 1.3 with a
 * PSK, as PRIORITY says.
 *
 * As a server it listens at 127.0.0.1:PORT and echoes what each client
 * that completes a handshake sends, until that client closes, one client
 * after the other, until it is stopped; it issues session tickets. As a
 * client it connects to 127.0.0.1:PORT, sends one line, prints the echo and
 * closes.
 *
 * Output lines: "- client hello N bytes", "- padding N bytes",
 * "- extension TYPE: HEX", "- Handshake was completed", "- echo: LINE",
 * "*** handshake: ERROR (alert N)".
 *
 * usage: gnutls_extensions client|server PORT PRIORITY PSK_USER PSK_KEY_HEX TYPE HEX */
#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static const char* psk_user;
static const char* psk_key_hex;
static int own_type;
static const char* own_data_hex;
static gnutls_datum_t ticket_key;

static int fail(const char* what, int code) {
  fprintf(stderr, "*** %s: %s\n", what, code < 0 ? gnutls_strerror(code) : "failed");
  return 1;
}

static int unhex(const char* hex, gnutls_datum_t* out) {
  const gnutls_datum_t text = {(unsigned char*)hex, (unsigned int)strlen(hex)};
  return gnutls_hex_decode2(&text, out);
}

static void print_hex(const unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) printf("%02x", data[i]);
}

static int receive_own(gnutls_session_t session, const unsigned char* data, size_t size) {
  (void)session;
  printf("- extension %d: ", own_type);
  print_hex(data, size);
  printf("\n");
  fflush(stdout);
  return 0;
}

static int send_own(gnutls_session_t session, gnutls_buffer_t out) {
  (void)session;
  gnutls_datum_t data;
  if (unhex(own_data_hex, &data) < 0) return GNUTLS_E_INTERNAL_ERROR;
  const int r = gnutls_buffer_append_data(out, data.data, data.size);
  gnutls_free(data.data);
  return r < 0 ? r : (int)data.size;
}

static int note_extension(void* context, unsigned type, const unsigned char* data, unsigned size) {
  (void)context;
  (void)data;
  if (type == 21) printf("- padding %u bytes\n", size);
  return 0;
}

static int note_client_hello(gnutls_session_t session, unsigned int type, unsigned when,
                             unsigned int incoming, const gnutls_datum_t* message) {
  (void)session;
  (void)type;
  (void)when;
  if (!incoming) return 0;
  printf("- client hello %u bytes\n", message->size + 4);
  gnutls_ext_raw_parse(NULL, note_extension, message, GNUTLS_EXT_RAW_FLAG_TLS_CLIENT_HELLO);
  fflush(stdout);
  return 0;
}

static int server_key(gnutls_session_t session, const char* user, gnutls_datum_t* key) {
  (void)session;
  if (strcmp(user, psk_user) != 0) return -1;
  return unhex(psk_key_hex, key) < 0 ? -1 : 0;
}

static int loopback_socket(int port, int server) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in where;
  memset(&where, 0, sizeof where);
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  where.sin_port = htons((unsigned short)port);
  if (!server) return connect(fd, (struct sockaddr*)&where, sizeof where) == 0 ? fd : -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, (struct sockaddr*)&where, sizeof where) != 0 || listen(fd, 4) != 0) return -1;
  return fd;
}

static int new_session(gnutls_session_t* session, int server, const char* priority,
                       void* credentials) {
  gnutls_init(session, server ? GNUTLS_SERVER : GNUTLS_CLIENT);
  const char* bad = NULL;
  int r = gnutls_priority_set_direct(*session, priority, &bad);
  if (r < 0) return fail(bad != NULL ? bad : "priority", r);
  gnutls_credentials_set(*session, GNUTLS_CRD_PSK, credentials);
  if (own_type != 0) {
    r = gnutls_session_ext_register(
        *session, "qz-test", own_type, GNUTLS_EXT_TLS, receive_own, send_own, NULL, NULL, NULL,
        GNUTLS_EXT_FLAG_CLIENT_HELLO | GNUTLS_EXT_FLAG_TLS12_SERVER_HELLO | GNUTLS_EXT_FLAG_EE);
    if (r < 0) return fail("extension", r);
  }
  if (server) {
    r = gnutls_session_ticket_enable_server(*session, &ticket_key);
    if (r < 0) return fail("tickets", r);
    gnutls_handshake_set_hook_function(*session, GNUTLS_HANDSHAKE_CLIENT_HELLO, GNUTLS_HOOK_PRE,
                                       note_client_hello);
  }
  gnutls_handshake_set_timeout(*session, 5000);
  return 0;
}

static int handshake(gnutls_session_t session, int fd) {
  gnutls_transport_set_int(session, fd);
  int r;
  do {
    r = gnutls_handshake(session);
  } while (r < 0 && !gnutls_error_is_fatal(r));
  if (r < 0) {
    const int alert = r == GNUTLS_E_FATAL_ALERT_RECEIVED ? (int)gnutls_alert_get(session) : -1;
    printf("*** handshake: %s (alert %d)\n", gnutls_strerror(r), alert);
    fflush(stdout);
    return r;
  }
  printf("- Handshake was completed\n");
  fflush(stdout);
  return 0;
}

/* Each client that completes a handshake has its data echoed until it
 * closes: the test's check that the port is open connects and leaves. */
static int serve(int listener, const char* priority, void* credentials) {
  for (;;) {
    const int fd = accept(listener, NULL, NULL);
    if (fd < 0) return fail("accept", 0);
    gnutls_session_t session;
    if (new_session(&session, 1, priority, credentials) != 0) return 1;
    if (handshake(session, fd) == 0) {
      char data[4096];
      ssize_t n;
      while ((n = gnutls_record_recv(session, data, sizeof data)) > 0 || n == GNUTLS_E_AGAIN ||
             n == GNUTLS_E_INTERRUPTED) {
        if (n > 0 && gnutls_record_send(session, data, (size_t)n) < 0) return fail("send", 0);
      }
      gnutls_bye(session, GNUTLS_SHUT_WR);
    }
    gnutls_deinit(session);
    close(fd);
  }
}

static int talk(int fd, const char* priority, void* credentials) {
  gnutls_session_t session;
  if (new_session(&session, 0, priority, credentials) != 0) return 1;
  if (handshake(session, fd) != 0) return 1;
  const char line[] = "hello from gnutls\n";
  if (gnutls_record_send(session, line, sizeof line - 1) < 0) return fail("send", 0);
  char echoed[64];
  size_t got = 0;
  while (got < sizeof line - 1) {
    const ssize_t n = gnutls_record_recv(session, echoed + got, sizeof echoed - got);
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
    if (n <= 0) return fail("receive", (int)n);
    got += (size_t)n;
  }
  printf("- echo: %.*s", (int)got, echoed);
  fflush(stdout);
  gnutls_bye(session, GNUTLS_SHUT_WR);
  gnutls_deinit(session);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 8 || (strcmp(argv[1], "client") != 0 && strcmp(argv[1], "server") != 0)) {
    fprintf(stderr, "usage: %s client|server PORT PRIORITY PSK_USER PSK_KEY_HEX TYPE HEX\n",
            argv[0]);
    return 2;
  }
  const int server = strcmp(argv[1], "server") == 0;
  psk_user = argv[4];
  psk_key_hex = argv[5];
  own_type = atoi(argv[6]);
  own_data_hex = argv[7];
  const int fd = loopback_socket(atoi(argv[2]), server);
  if (fd < 0) return fail(server ? "listen" : "connect", 0);
  int r;
  if (server) {
    gnutls_psk_server_credentials_t credentials;
    r = gnutls_session_ticket_key_generate(&ticket_key);
    if (r < 0) return fail("ticket key", r);
    gnutls_psk_allocate_server_credentials(&credentials);
    gnutls_psk_set_server_credentials_function(credentials, server_key);
    r = serve(fd, argv[3], credentials);
    gnutls_psk_free_server_credentials(credentials);
  } else {
    gnutls_psk_client_credentials_t credentials;
    gnutls_psk_allocate_client_credentials(&credentials);
    const gnutls_datum_t key = {(unsigned char*)psk_key_hex, (unsigned int)strlen(psk_key_hex)};
    r = gnutls_psk_set_client_credentials(credentials, psk_user, &key, GNUTLS_PSK_KEY_HEX);
    if (r < 0) return fail("PSK key", r);
    r = talk(fd, argv[3], credentials);
    gnutls_psk_free_client_credentials(credentials);
  }
  close(fd);
  return r;
}
