/* A GnuTLS client for the interop tests, in the manner of gnutls-cli: it
 * connects to 127.0.0.1 at the given port, completes the handshake, then
 * sends each line of its standard input and writes what arrives to its
 * standard output; at the end of its input it closes the session. gnutls-cli
 * of GnuTLS 3.7 crashes after (EC)DHE-PSK handshakes below TLS 1.3 while it
 * prints the session's details, so those cases run this one.
 *
 * usage: gnutls_client PORT PRIORITY PSK_USER PSK_KEY_HEX */
#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int fail(const char* what, int code) {
  fprintf(stderr, "*** %s: %s\n", what, code < 0 ? gnutls_strerror(code) : "failed");
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s PORT PRIORITY PSK_USER PSK_KEY_HEX\n", argv[0]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in where;
  memset(&where, 0, sizeof where);
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  where.sin_port = htons((unsigned short)atoi(argv[1]));
  if (connect(fd, (struct sockaddr*)&where, sizeof where) != 0) return fail("connect", 0);

  gnutls_psk_client_credentials_t psk;
  gnutls_psk_allocate_client_credentials(&psk);
  const gnutls_datum_t key = {(unsigned char*)argv[4], (unsigned int)strlen(argv[4])};
  int r = gnutls_psk_set_client_credentials(psk, argv[3], &key, GNUTLS_PSK_KEY_HEX);
  if (r < 0) return fail("PSK key", r);
  gnutls_session_t session;
  gnutls_init(&session, GNUTLS_CLIENT);
  const char* bad = NULL;
  r = gnutls_priority_set_direct(session, argv[2], &bad);
  if (r < 0) return fail(bad != NULL ? bad : "priority", r);
  gnutls_credentials_set(session, GNUTLS_CRD_PSK, psk);
  gnutls_transport_set_int(session, fd);
  gnutls_handshake_set_timeout(session, 5000);
  do {
    r = gnutls_handshake(session);
  } while (r < 0 && !gnutls_error_is_fatal(r));
  if (r < 0) return fail("handshake", r);
  char* description = gnutls_session_get_desc(session);
  printf("- Handshake was completed\n- Description: %s\n", description);
  gnutls_free(description);
  fflush(stdout);

  struct pollfd ends[2] = {{0, POLLIN, 0}, {fd, POLLIN, 0}};
  char data[4096];
  for (;;) {
    if (gnutls_record_check_pending(session) == 0 && poll(ends, 2, -1) < 0) break;
    if (gnutls_record_check_pending(session) > 0 || (ends[1].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = gnutls_record_recv(session, data, sizeof data);
      if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
      if (n <= 0) break;
      fwrite(data, 1, (size_t)n, stdout);
      fflush(stdout);
    }
    if (ends[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(0, data, sizeof data);
      if (n <= 0) break;
      if (gnutls_record_send(session, data, (size_t)n) < 0) return fail("send", 0);
    }
  }
  gnutls_bye(session, GNUTLS_SHUT_WR);
  gnutls_deinit(session);
  gnutls_psk_free_client_credentials(psk);
  close(fd);
  return 0;
}
