/* An mbed TLS peer for the interop tests, the only one at hand that sends
 * max_fragment_length. As a client it asks the server at 127.0.0.1:PORT for
 * a maximum fragment length (code 1-4: 512 to 4096 bytes), sends SIZE
 * bytes and reads them back; as a server it listens at 127.0.0.1:PORT,
 * grants what the client asks and echoes SIZE bytes. TLS 1.2 with a PSK.
 * Either prints the largest application-data record that arrived.
 *
 * usage: mbedtls_peer client|server PORT PSK_USER PSK_KEY_HEX CODE SIZE */
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The record headers of the bytes received, whatever pieces they come in. */
struct records {
  /* Type, two version bytes, then the body length with its high byte first. It may fill over
     several calls, so it is kept here between them. */
  unsigned char header[5];
  size_t header_got;
  /* Body bytes of the current record still to skip. While it is above zero, header_got stays 0. */
  size_t body_left;
  size_t largest_application_data;
};

/* Starts zeroed, so the first byte received is taken as the start of a header. */
static struct records seen;

/* Skips body bytes in bulk and collects header bytes one at a time, leaving its place in seen. If
   a read ends after 3 header bytes, the next call goes on with the fourth. */
static void follow(const unsigned char* p, size_t n) {
  while (n > 0) {
    if (seen.body_left > 0) {
      const size_t take = n < seen.body_left ? n : seen.body_left;
      seen.body_left -= take;
      p += take;
      n -= take;
      continue;
    }
    seen.header[seen.header_got++] = *p++;
    --n;
    if (seen.header_got == sizeof seen.header) {
      /* Header bytes 0x02 0x18 give 2 * 256 + 24 = 536. */
      seen.body_left = (size_t)seen.header[3] << 8 | seen.header[4];
      /* 23 is the TLS content type for application data; handshake records and alerts are stepped
         over but not measured. The length is that of the encrypted body: with AES-GCM in TLS 1.2
         it holds 8 nonce bytes and a 16-byte tag, so 512 bytes of data count as 536. */
      if (seen.header[0] == 23 && seen.body_left > seen.largest_application_data) {
        seen.largest_application_data = seen.body_left;
      }
      seen.header_got = 0;
    }
  }
}

/* Sees the bytes before they are decrypted. The result goes back unchanged, so that the library
   still learns of errors and of the end of the stream. */
static int receive(void* context, unsigned char* buffer, size_t length) {
  const int n = mbedtls_net_recv(context, buffer, length);
  if (n > 0) follow(buffer, (size_t)n);
  return n;
}

static int fail(const char* what, int code) {
  char text[160];
  mbedtls_strerror(code, text, sizeof text);
  fprintf(stderr, "*** %s: %s\n", what, text);
  return 1;
}

/* Returns the number of bytes written, or -1 if they would not fit: "0a1b" gives 2, with 0x0a and
   0x1b in out. */
static int unhex(const char* hex, unsigned char* out, size_t max) {
  const size_t n = strlen(hex) / 2;
  if (n > max) return -1;
  for (size_t i = 0; i < n; ++i) {
    char byte[3] = {hex[2 * i], hex[2 * i + 1], 0};
    out[i] = (unsigned char)strtoul(byte, NULL, 16);
  }
  return (int)n;
}

/* The server's handshake with the first client that completes one: the
 * test's check that the port is open connects and leaves at once. */
static int accept_client(mbedtls_net_context* listener, mbedtls_net_context* fd,
                         mbedtls_ssl_context* ssl) {
  for (;;) {
    int r = mbedtls_net_accept(listener, fd, NULL, 0, NULL);
    if (r != 0) return fail("accept", r);
    while ((r = mbedtls_ssl_handshake(ssl)) != 0) {
      if (r != MBEDTLS_ERR_SSL_WANT_READ && r != MBEDTLS_ERR_SSL_WANT_WRITE) break;
    }
    if (r == 0) return 0;
    /* Resetting the session keeps its configuration and callbacks, so the same ssl can shake hands
       with the next client through the same fd. */
    mbedtls_net_free(fd);
    mbedtls_ssl_session_reset(ssl);
  }
}

static int send_all(mbedtls_ssl_context* ssl, const unsigned char* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    /* One call may take less than it is offered, at most one record's worth: with a 512-byte
       limit, 1200 bytes go out as 512, 512 and 176. */
    const int r = mbedtls_ssl_write(ssl, data + sent, size - sent);
    if (r < 0) return fail("write", r);
    sent += (size_t)r;
  }
  return 0;
}

static int receive_all(mbedtls_ssl_context* ssl, unsigned char* data, size_t size) {
  for (size_t got = 0; got < size;) {
    const int r = mbedtls_ssl_read(ssl, data + got, size - got);
    /* 0 means the stream ended before size bytes came, which is a failure here too. */
    if (r <= 0) return fail("read", r);
    got += (size_t)r;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 7 || (strcmp(argv[1], "client") != 0 && strcmp(argv[1], "server") != 0)) {
    fprintf(stderr, "usage: %s client|server PORT PSK_USER PSK_KEY_HEX CODE SIZE\n", argv[0]);
    return 2;
  }
  const int server = strcmp(argv[1], "server") == 0;
  unsigned char key[64];
  const int key_length = unhex(argv[4], key, sizeof key);
  const size_t size = (size_t)atoi(argv[6]);
  unsigned char* data = malloc(size);
  unsigned char* echoed = malloc(size);
  /* Turns away an empty or oversized key before its length is cast to size_t. */
  if (key_length <= 0 || data == NULL || echoed == NULL) return 2;
  for (size_t i = 0; i < size; ++i) data[i] = (unsigned char)('a' + i % 26);

  mbedtls_net_context listener;
  mbedtls_net_context fd;
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_ssl_config conf;
  mbedtls_ssl_context ssl;
  mbedtls_net_init(&listener);
  mbedtls_net_init(&fd);
  mbedtls_entropy_init(&entropy);
  mbedtls_ctr_drbg_init(&drbg);
  mbedtls_ssl_config_init(&conf);
  mbedtls_ssl_init(&ssl);
  int r = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, NULL, 0);
  if (r != 0) return fail("random", r);
  mbedtls_ssl_config_defaults(&conf, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                              MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
  mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &drbg);
  /* The list ends with 0 and is static because the configuration keeps the pointer, not a copy. */
  static const int suites[] = {MBEDTLS_TLS_PSK_WITH_AES_128_GCM_SHA256, 0};
  mbedtls_ssl_conf_ciphersuites(&conf, suites);
  r = mbedtls_ssl_conf_psk(&conf, key, (size_t)key_length, (const unsigned char*)argv[3],
                           strlen(argv[3]));
  if (r != 0) return fail("PSK", r);
  if (!server) {
    r = mbedtls_ssl_conf_max_frag_len(&conf, (unsigned char)atoi(argv[5]));
    if (r != 0) return fail("fragment length", r);
  }
  r = mbedtls_ssl_setup(&ssl, &conf);
  if (r != 0) return fail("setup", r);
  /* Only the address of fd is stored, so accept or connect can open the socket later. */
  mbedtls_ssl_set_bio(&ssl, &fd, mbedtls_net_send, receive, NULL);
  if (server) {
    r = mbedtls_net_bind(&listener, "127.0.0.1", argv[2], MBEDTLS_NET_PROTO_TCP);
    if (r != 0) return fail("listen", r);
    if (accept_client(&listener, &fd, &ssl) != 0) return 1;
  } else {
    r = mbedtls_net_connect(&fd, "127.0.0.1", argv[2], MBEDTLS_NET_PROTO_TCP);
    if (r != 0) return fail("connect", r);
    while ((r = mbedtls_ssl_handshake(&ssl)) != 0) {
      if (r != MBEDTLS_ERR_SSL_WANT_READ && r != MBEDTLS_ERR_SSL_WANT_WRITE) {
        return fail("handshake", r);
      }
    }
  }
  printf("- Handshake was completed\n");
  fflush(stdout);

  /* The two roles mirror each other: the server sends nothing until it has all the bytes, while
     the client sends them all before it reads. */
  if (server) {
    if (receive_all(&ssl, echoed, size) != 0 || send_all(&ssl, echoed, size) != 0) return 1;
  } else {
    if (send_all(&ssl, data, size) != 0 || receive_all(&ssl, echoed, size) != 0) return 1;
  }
  /* The server checks against its own copy of the pattern, so both ends need the same SIZE. */
  if (memcmp(data, echoed, size) != 0) {
    fprintf(stderr, "*** the data differ\n");
    return 1;
  }
  printf("- largest record %zu\n", seen.largest_application_data);
  fflush(stdout);
  mbedtls_ssl_close_notify(&ssl);
  mbedtls_ssl_free(&ssl);
  mbedtls_ssl_config_free(&conf);
  mbedtls_ctr_drbg_free(&drbg);
  mbedtls_entropy_free(&entropy);
  mbedtls_net_free(&fd);
  mbedtls_net_free(&listener);
  free(data);
  free(echoed);
  return 0;
}
