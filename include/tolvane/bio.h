/* BIO: the library's byte streams, their method records, formatted output
 * and hex dumps. */
#ifndef TOLVANE_BIO_H
#define TOLVANE_BIO_H

#include "tolvane/types.h"
#include <stddef.h>
#include <stdint.h>

#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Says whether the BIO owns the resource under it, such as a descriptor or file. The value takes
   up bit 0 alone, which lets the file name macros combine it with the BIO_FP_ bits in one
   argument. */
#define BIO_NOCLOSE 0x00
#define BIO_CLOSE 0x01

/* Type word: low byte the kind, plus these bits. */
#define BIO_TYPE_DESCRIPTOR 0x0100
/* These bits sit above the low byte, so one AND tells whether a type is a filter or a source/sink
   without a list of kinds. */
#define BIO_TYPE_FILTER 0x0200
#define BIO_TYPE_SOURCE_SINK 0x0400

#define BIO_TYPE_NONE 0
#define BIO_TYPE_MEM (1 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_FILE (2 | BIO_TYPE_SOURCE_SINK)
/* Works out as 0x004 | 0x400 | 0x100 = 0x504. The descriptor bit marks the kinds that sit on a
   file or socket descriptor. */
#define BIO_TYPE_FD (4 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_SOCKET (5 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_NULL (6 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_SSL (7 | BIO_TYPE_FILTER)
#define BIO_TYPE_MD (8 | BIO_TYPE_FILTER)
#define BIO_TYPE_BUFFER (9 | BIO_TYPE_FILTER)
#define BIO_TYPE_CIPHER (10 | BIO_TYPE_FILTER)
#define BIO_TYPE_BASE64 (11 | BIO_TYPE_FILTER)
#define BIO_TYPE_CONNECT (12 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_ACCEPT (13 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_NBIO_TEST (16 | BIO_TYPE_FILTER)
#define BIO_TYPE_NULL_FILTER (17 | BIO_TYPE_FILTER)
#define BIO_TYPE_BIO (19 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_LINEBUFFER (20 | BIO_TYPE_FILTER)
#define BIO_TYPE_DGRAM (21 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_ASN1 (22 | BIO_TYPE_FILTER)
/* The built-in kinds above end at 22, so kinds numbered from here cannot collide with them. The
   kind has one byte: a number above 255 would spill into BIO_TYPE_DESCRIPTOR and the bits after
   it. */
#define BIO_TYPE_START 128

/* flags */
#define BIO_FLAGS_READ 0x01
#define BIO_FLAGS_WRITE 0x02
#define BIO_FLAGS_IO_SPECIAL 0x04
/* The three reasons for a retry, 0x07 together. They say what the BIO is waiting for, while
   BIO_FLAGS_SHOULD_RETRY (0x08) says that trying again makes sense at all. */
#define BIO_FLAGS_RWS (BIO_FLAGS_READ | BIO_FLAGS_WRITE | BIO_FLAGS_IO_SPECIAL)
#define BIO_FLAGS_SHOULD_RETRY 0x08
/* This flag and the two below lie outside the retry bits 0x0F, so BIO_clear_retry_flags leaves
   them as they are. */
#define BIO_FLAGS_MEM_RDONLY 0x200
#define BIO_FLAGS_NONCLEAR_RST 0x400
#define BIO_FLAGS_IN_EOF 0x800

/* Callback operations. */
#define BIO_CB_FREE 0x01
#define BIO_CB_READ 0x02
#define BIO_CB_WRITE 0x03
#define BIO_CB_PUTS 0x04
#define BIO_CB_GETS 0x05
#define BIO_CB_CTRL 0x06
/* Added to an operation code to mark the call made after the operation: BIO_CB_READ |
   BIO_CB_RETURN is 0x82. A callback that compares oper with BIO_CB_READ alone sees just the call
   before it. */
#define BIO_CB_RETURN 0x80

/* Control commands. */
#define BIO_CTRL_RESET 1
#define BIO_CTRL_EOF 2
#define BIO_CTRL_INFO 3
#define BIO_CTRL_SET 4
#define BIO_CTRL_GET 5
#define BIO_CTRL_PUSH 6
#define BIO_CTRL_POP 7
#define BIO_CTRL_GET_CLOSE 8
#define BIO_CTRL_SET_CLOSE 9
#define BIO_CTRL_PENDING 10
#define BIO_CTRL_FLUSH 11
#define BIO_CTRL_DUP 12
#define BIO_CTRL_WPENDING 13
#define BIO_CTRL_SET_CALLBACK 14
#define BIO_CTRL_GET_CALLBACK 15
#define BIO_CTRL_PEEK 29
/* One command behind BIO_do_connect, BIO_do_accept and BIO_do_handshake. What it does depends on
   the method of the BIO that receives it. */
#define BIO_C_DO_STATE_MACHINE 101
#define BIO_C_SET_FD 104
#define BIO_C_GET_FD 105
#define BIO_C_SET_FILE_PTR 106
#define BIO_C_GET_FILE_PTR 107
#define BIO_C_SET_FILENAME 108
#define BIO_C_SET_BUF_MEM 114
#define BIO_C_GET_BUF_MEM_PTR 115
#define BIO_C_GET_BUFF_NUM_LINES 116
#define BIO_C_SET_BUFF_SIZE 117
#define BIO_C_SET_BUFF_READ_DATA 122
#define BIO_C_FILE_SEEK 128
#define BIO_C_SET_BUF_MEM_EOF_RETURN 130
#define BIO_C_FILE_TELL 133


/* The older callback form, which carries lengths as int or long. BIO_debug_callback has exactly
   this signature and can be given to BIO_set_callback. */
typedef long (*BIO_callback_fn)(BIO* b, int oper, const char* argp, int argi, long argl,
                                long ret);
/* Here lengths are size_t and the byte count comes through processed, leaving ret free to be a
   plain status. */
typedef long (*BIO_callback_fn_ex)(BIO* b, int oper, const char* argp, size_t len, int argi,
                                   long argl, int ret, size_t* processed);
typedef int BIO_info_cb(BIO* b, int state, int res);

/* The slots' types. */
typedef int BIO_write_fn(BIO* b, const char* data, size_t size, size_t* written);
/* The old forms give the byte count as the return value, with zero or less for no data. The forms
   without "old" return a status and store the count through their last argument. Mixing up the two
   conventions turns a count into a success flag. */
typedef int BIO_write_old_fn(BIO* b, const char* data, int length);
typedef int BIO_read_fn(BIO* b, char* buffer, size_t size, size_t* readbytes);
typedef int BIO_read_old_fn(BIO* b, char* buffer, int length);
typedef int BIO_puts_fn(BIO* b, const char* text);
typedef int BIO_gets_fn(BIO* b, char* buffer, int size);
typedef long BIO_ctrl_fn(BIO* b, int cmd, long num, void* ptr);
typedef int BIO_create_fn(BIO* b);
typedef int BIO_destroy_fn(BIO* b);
typedef long BIO_callback_ctrl_fn(BIO* b, int cmd, BIO_info_cb* fp);

/* ---- Objects ---- */

BIO* BIO_new(const BIO_METHOD* method);
int BIO_free(BIO* b);
void BIO_vfree(BIO* b);
/* Adds an owner to the BIO. Each reference taken here needs its own matching release. */
int BIO_up_ref(BIO* b);
void BIO_free_all(BIO* b);

/* BIO is an opaque type to users of this header, so a method made with BIO_meth_new keeps its own
   state through this pair of accessors. */
void BIO_set_data(BIO* b, void* ptr);
void* BIO_get_data(BIO* b);
/* Marks the BIO as ready for use. A custom create function that leaves this at zero makes reads
   and writes fail, so set it once the underlying resource is in place. */
void BIO_set_init(BIO* b, int init);
int BIO_get_init(BIO* b);
/* Takes BIO_CLOSE or BIO_NOCLOSE; a destroy function consults it before closing the resource. */
void BIO_set_shutdown(BIO* b, int shut);
int BIO_get_shutdown(BIO* b);
void BIO_set_flags(BIO* b, int flags);
void BIO_clear_flags(BIO* b, int flags);
int BIO_test_flags(const BIO* b, int flags);
void BIO_set_callback(BIO* b, BIO_callback_fn callback);
BIO_callback_fn BIO_get_callback(const BIO* b);
void BIO_set_callback_ex(BIO* b, BIO_callback_fn_ex callback);
BIO_callback_fn_ex BIO_get_callback_ex(const BIO* b);
void BIO_set_callback_arg(BIO* b, char* arg);
char* BIO_get_callback_arg(const BIO* b);
void BIO_set_retry_reason(BIO* b, int reason);
int BIO_get_retry_reason(BIO* b);
/* Changes the link alone and does no chain bookkeeping. Use BIO_push to build chains. */
void BIO_set_next(BIO* b, BIO* next);
BIO* BIO_next(BIO* b);
int BIO_set_ex_data(BIO* b, int index, void* data);
void* BIO_get_ex_data(BIO* b, int index);
uint64_t BIO_number_read(BIO* b);
uint64_t BIO_number_written(BIO* b);
int BIO_method_type(const BIO* b);
const char* BIO_method_name(const BIO* b);

#define BIO_set_retry_special(b) BIO_set_flags(b, (BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY))
/* Sets 0x01 | 0x08 = 0x09. The setters add bits and remove none, so a method should call
   BIO_clear_retry_flags before each transfer; otherwise a read retry followed by a write retry
   leaves 0x0B and reports both. */
#define BIO_set_retry_read(b) BIO_set_flags(b, (BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY))
#define BIO_set_retry_write(b) BIO_set_flags(b, (BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY))
/* Clears 0x0F, that is the three reasons together with the retry bit, so no old reason survives
   into the next operation. */
#define BIO_clear_retry_flags(b) BIO_clear_flags(b, (BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY))
#define BIO_get_retry_flags(b) BIO_test_flags(b, (BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY))
/* Tests the reason bit alone. Ask BIO_should_retry first to learn whether the failed call may be
   repeated. */
#define BIO_should_read(a) BIO_test_flags(a, BIO_FLAGS_READ)
#define BIO_should_write(a) BIO_test_flags(a, BIO_FLAGS_WRITE)
#define BIO_should_io_special(a) BIO_test_flags(a, BIO_FLAGS_IO_SPECIAL)
#define BIO_should_retry(a) BIO_test_flags(a, BIO_FLAGS_SHOULD_RETRY)

/* ---- Data transfer and control ---- */

int BIO_read(BIO* b, void* data, int dlen);
/* Returns a status and gives the count through readbytes, while BIO_read returns the count itself
   and takes its length as an int. */
int BIO_read_ex(BIO* b, void* data, size_t dlen, size_t* readbytes);
int BIO_write(BIO* b, const void* data, int dlen);
int BIO_write_ex(BIO* b, const void* data, size_t dlen, size_t* written);
int BIO_puts(BIO* b, const char* text);
int BIO_gets(BIO* b, char* buffer, int size);
int BIO_indent(BIO* b, int indent, int max);
long BIO_ctrl(BIO* b, int cmd, long larg, void* parg);
/* A control function gets one long and one pointer, so iarg is handed over as the address of an
   int. BIO_set_fd(b, 5, BIO_CLOSE) arrives as num = 1 and ptr pointing to an int holding 5. */
long BIO_int_ctrl(BIO* b, int cmd, long larg, int iarg);
/* Passes the address of a local pointer for the method to fill in and returns that pointer. The
   getters for names and addresses below are built on it. */
void* BIO_ptr_ctrl(BIO* b, int cmd, long larg);
/* Separate from BIO_ctrl because standard C does not define converting a function pointer to the
   void* that BIO_ctrl takes. */
long BIO_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp);
size_t BIO_ctrl_pending(BIO* b);
size_t BIO_ctrl_wpending(BIO* b);

#define BIO_reset(b) (int)BIO_ctrl(b, BIO_CTRL_RESET, 0, NULL)
#define BIO_eof(b) (int)BIO_ctrl(b, BIO_CTRL_EOF, 0, NULL)
#define BIO_set_close(b, c) (int)BIO_ctrl(b, BIO_CTRL_SET_CLOSE, (c), NULL)
#define BIO_get_close(b) (int)BIO_ctrl(b, BIO_CTRL_GET_CLOSE, 0, NULL)
/* Narrows the long answer to int; BIO_ctrl_pending gives the same amount as a size_t. */
#define BIO_pending(b) (int)BIO_ctrl(b, BIO_CTRL_PENDING, 0, NULL)
#define BIO_wpending(b) (int)BIO_ctrl(b, BIO_CTRL_WPENDING, 0, NULL)
#define BIO_flush(b) (int)BIO_ctrl(b, BIO_CTRL_FLUSH, 0, NULL)

/* ---- Chains ---- */

BIO* BIO_push(BIO* b, BIO* append);
/* Takes b out of its chain and returns the BIO that followed it, so keep the result or the rest of
   the chain is lost to the caller. */
BIO* BIO_pop(BIO* b);
BIO* BIO_find_type(BIO* b, int type);
BIO* BIO_get_retry_BIO(BIO* b, int* reason);
void BIO_copy_next_retry(BIO* b);
BIO* BIO_dup_chain(BIO* in);

/* ---- Method records ---- */

int BIO_get_new_index(void);
/* type is the full type word, so a number from BIO_get_new_index has to be combined with a class
   bit. Index 129 for a filter gives 0x81 | 0x200 = 0x281. */
BIO_METHOD* BIO_meth_new(int type, const char* name);
void BIO_meth_free(BIO_METHOD* biom);
int BIO_meth_set_write(BIO_METHOD* biom, BIO_write_old_fn* write);
BIO_write_old_fn* BIO_meth_get_write(const BIO_METHOD* biom);
int BIO_meth_set_write_ex(BIO_METHOD* biom, BIO_write_fn* bwrite);
BIO_write_fn* BIO_meth_get_write_ex(const BIO_METHOD* biom);
int BIO_meth_set_read(BIO_METHOD* biom, BIO_read_old_fn* read);
BIO_read_old_fn* BIO_meth_get_read(const BIO_METHOD* biom);
int BIO_meth_set_read_ex(BIO_METHOD* biom, BIO_read_fn* bread);
BIO_read_fn* BIO_meth_get_read_ex(const BIO_METHOD* biom);
int BIO_meth_set_puts(BIO_METHOD* biom, BIO_puts_fn* puts);
BIO_puts_fn* BIO_meth_get_puts(const BIO_METHOD* biom);
int BIO_meth_set_gets(BIO_METHOD* biom, BIO_gets_fn* gets);
BIO_gets_fn* BIO_meth_get_gets(const BIO_METHOD* biom);
int BIO_meth_set_ctrl(BIO_METHOD* biom, BIO_ctrl_fn* ctrl);
BIO_ctrl_fn* BIO_meth_get_ctrl(const BIO_METHOD* biom);
int BIO_meth_set_create(BIO_METHOD* biom, BIO_create_fn* create);
BIO_create_fn* BIO_meth_get_create(const BIO_METHOD* biom);
int BIO_meth_set_destroy(BIO_METHOD* biom, BIO_destroy_fn* destroy);
BIO_destroy_fn* BIO_meth_get_destroy(const BIO_METHOD* biom);
int BIO_meth_set_callback_ctrl(BIO_METHOD* biom, BIO_callback_ctrl_fn* callback_ctrl);
BIO_callback_ctrl_fn* BIO_meth_get_callback_ctrl(const BIO_METHOD* biom);

/* ---- Memory and null BIOs ---- */

const BIO_METHOD* BIO_s_mem(void);
const BIO_METHOD* BIO_s_secmem(void);
const BIO_METHOD* BIO_s_null(void);
/* NULL: the platform has no system log. */
const BIO_METHOD* BIO_s_log(void);
BIO* BIO_new_mem_buf(const void* data, int len);

/* pp is the address of a char pointer that receives the start of the data; the macro's own value
   is the length. The cast hides a wrong pointer type from the compiler. */
#define BIO_get_mem_data(b, pp) BIO_ctrl(b, BIO_CTRL_INFO, 0, (char*)(pp))
#define BIO_set_mem_buf(b, bm, c) BIO_ctrl(b, BIO_C_SET_BUF_MEM, c, (char*)(bm))
#define BIO_get_mem_ptr(b, pp) BIO_ctrl(b, BIO_C_GET_BUF_MEM_PTR, 0, (char*)(pp))
#define BIO_set_mem_eof_return(b, v) BIO_ctrl(b, BIO_C_SET_BUF_MEM_EOF_RETURN, v, NULL)

/* ---- Socket addresses and lookup ---- */

/* One IPv4 socket address in the socket library's layout. */
typedef struct bio_addr_st {
  /* The fields add up to 1 + 1 + 2 + 4 + 8 = 16 bytes without padding, with the port at offset 2
     and the address at offset 4. Their order and widths have to stay as they are, because the
     socket library reads the same bytes. */
  uint8_t length;
  uint8_t family; /* 0 unspecified, 2 IPv4 */
  /* Port 443 is 0x01BB and is stored as the bytes 01 BB, which a little-endian machine reads back
     as 0xBB01. Convert before printing or comparing with a host-order number. */
  uint16_t port;  /* network order */
  uint32_t address; /* network order */
  uint8_t zero[8];
} BIO_ADDR;

/* An opaque linked list of lookup results. Walk it with BIO_ADDRINFO_next and free it once, from
   the head; addresses taken from an entry belong to the list. */
typedef struct bio_addrinfo_st BIO_ADDRINFO;

/* Settles what a string without a colon means to BIO_parse_hostserv: "8080" becomes the host with
   this value and the service with BIO_PARSE_PRIO_SERV. */
#define BIO_PARSE_PRIO_HOST 0
#define BIO_PARSE_PRIO_SERV 1
#define BIO_LOOKUP_CLIENT 0
#define BIO_LOOKUP_SERVER 1

BIO_ADDR* BIO_ADDR_new(void);
void BIO_ADDR_free(BIO_ADDR* ap);
void BIO_ADDR_clear(BIO_ADDR* ap);
int BIO_ADDR_rawmake(BIO_ADDR* ap, int family, const void* where, size_t wherelen,
                     unsigned short port);
int BIO_ADDR_family(const BIO_ADDR* ap);
int BIO_ADDR_rawaddress(const BIO_ADDR* ap, void* p, size_t* l);
unsigned short BIO_ADDR_rawport(const BIO_ADDR* ap);
char* BIO_ADDR_hostname_string(const BIO_ADDR* ap, int numeric);
char* BIO_ADDR_service_string(const BIO_ADDR* ap, int numeric);
char* BIO_ADDR_path_string(const BIO_ADDR* ap);

const BIO_ADDRINFO* BIO_ADDRINFO_next(const BIO_ADDRINFO* bai);
int BIO_ADDRINFO_family(const BIO_ADDRINFO* bai);
int BIO_ADDRINFO_socktype(const BIO_ADDRINFO* bai);
int BIO_ADDRINFO_protocol(const BIO_ADDRINFO* bai);
const BIO_ADDR* BIO_ADDRINFO_address(const BIO_ADDRINFO* bai);
void BIO_ADDRINFO_free(BIO_ADDRINFO* bai);

int BIO_parse_hostserv(const char* hostserv, char** host, char** service, int hostserv_prio);
int BIO_lookup(const char* host, const char* service, int lookup_type, int family, int socktype,
               BIO_ADDRINFO** res);
/* Differs from BIO_lookup by the protocol argument, which sits before res. */
int BIO_lookup_ex(const char* host, const char* service, int lookup_type, int family, int socktype,
                  int protocol, BIO_ADDRINFO** res);

/* ---- Socket operations and the socket BIO ---- */

#define BIO_SOCK_REUSEADDR 0x01
/* The BIO_SOCK_ options are separate bits for the options arguments below. KEEPALIVE with NODELAY,
   for example, is 0x04 | 0x10 = 0x14. */
#define BIO_SOCK_V6_ONLY 0x02
#define BIO_SOCK_KEEPALIVE 0x04
#define BIO_SOCK_NONBLOCK 0x08
#define BIO_SOCK_NODELAY 0x10

/* The type argument of BIO_sock_info, which tells which union member is in use. For this value the
   caller sets addr to a BIO_ADDR of its own, which receives the result. */
#define BIO_SOCK_INFO_ADDRESS 0
typedef union bio_sock_info_u {
  BIO_ADDR* addr;
} BIO_SOCK_INFO;

/* Declared without a body so that this header needs no socket header; callers that look inside the
   result must include one. */
struct hostent;
int BIO_sock_init(void);
int BIO_sock_error(int sock);
struct hostent* BIO_gethostbyname(const char* name);
int BIO_socket_ioctl(int fd, long type, void* arg);
int BIO_socket_nbio(int fd, int mode);
int BIO_set_tcp_ndelay(int sock, int turn_on);
int BIO_closesocket(int sock);
/* Takes an error code, while BIO_sock_should_retry takes the result of a transfer. Passing one
   where the other belongs compiles, as both are int. */
int BIO_sock_non_fatal_error(int error);
int BIO_sock_should_retry(int i);
int BIO_socket(int domain, int socktype, int protocol, int options);
int BIO_connect(int sock, const BIO_ADDR* addr, int options);
int BIO_bind(int sock, const BIO_ADDR* addr, int options);
int BIO_listen(int sock, const BIO_ADDR* addr, int options);
int BIO_accept_ex(int accept_sock, BIO_ADDR* addr, int options);
int BIO_accept(int sock, char** ip_port);
int BIO_sock_info(int sock, int type, BIO_SOCK_INFO* info);
int BIO_get_host_ip(const char* str, unsigned char* ip);
int BIO_get_port(const char* str, unsigned short* port_ptr);
int BIO_get_accept_socket(char* host_port, int mode);

const BIO_METHOD* BIO_s_socket(void);
BIO* BIO_new_socket(int sock, int close_flag);

/* The last two arguments change places on the way: the close flag c travels as the long and fd
   through the pointer. */
#define BIO_set_fd(b, fd, c) BIO_int_ctrl(b, BIO_C_SET_FD, c, fd)
#define BIO_get_fd(b, c) BIO_ctrl(b, BIO_C_GET_FD, 0, (char*)(c))

/* ---- Connect BIO ---- */

#define BIO_C_SET_CONNECT 100
#define BIO_C_SET_NBIO 102
#define BIO_C_GET_CONNECT 123
#define BIO_C_SET_CONNECT_MODE 155
/* These are the BIO layer's own numbers, not socket families: IPv4 is 4 here but 2 in
   BIO_ADDR.family. Translate between them and never pass one for the other. */
#define BIO_FAMILY_IPV4 4
#define BIO_FAMILY_IPV6 6
#define BIO_FAMILY_IPANY 256
/* retry_reason */
#define BIO_RR_SSL_X509_LOOKUP 0x01
/* Kept by BIO_set_retry_reason, apart from the flags word. BIO_RR_CONNECT has the same value as
   BIO_FLAGS_WRITE, but the two are unrelated. The reason gives the detail behind
   BIO_FLAGS_IO_SPECIAL. */
#define BIO_RR_CONNECT 0x02
#define BIO_RR_ACCEPT 0x03

const BIO_METHOD* BIO_s_connect(void);
BIO* BIO_new_connect(const char* host_port);

/* One command serves four settings, chosen by the long argument: 0 host, 1 port, 2 address, 3
   family. BIO_C_GET_CONNECT uses the same numbers, so a new setting needs a number free in both. */
#define BIO_set_conn_hostname(b, name) BIO_ctrl(b, BIO_C_SET_CONNECT, 0, (char*)(name))
#define BIO_set_conn_port(b, port) BIO_ctrl(b, BIO_C_SET_CONNECT, 1, (char*)(port))
#define BIO_set_conn_address(b, addr) BIO_ctrl(b, BIO_C_SET_CONNECT, 2, (char*)(addr))
/* The family is an int, so it goes through BIO_int_ctrl, whereas the three settings above already
   are pointers. */
#define BIO_set_conn_ip_family(b, f) BIO_int_ctrl(b, BIO_C_SET_CONNECT, 3, f)
#define BIO_get_conn_hostname(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_CONNECT, 0))
#define BIO_get_conn_port(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_CONNECT, 1))
#define BIO_get_conn_address(b) ((const BIO_ADDR*)BIO_ptr_ctrl(b, BIO_C_GET_CONNECT, 2))
/* The family is answered only when a pointer is given; nothing is stored through it. */
#define BIO_get_conn_ip_family(b) BIO_int_ctrl(b, BIO_C_GET_CONNECT, 3, 0)
#define BIO_set_conn_mode(b, n) BIO_ctrl(b, BIO_C_SET_CONNECT_MODE, (n), NULL)
#define BIO_set_nbio(b, n) BIO_ctrl(b, BIO_C_SET_NBIO, (n), NULL)
#define BIO_do_connect(b) BIO_ctrl(b, BIO_C_DO_STATE_MACHINE, 0, NULL)

/* ---- Accept BIO ---- */

#define BIO_C_SET_ACCEPT 118
#define BIO_C_GET_ACCEPT 124
#define BIO_C_SET_BIND_MODE 131
#define BIO_C_GET_BIND_MODE 132
#define BIO_BIND_NORMAL 0
/* Equal to the socket option, so a bind mode can be passed on as an options argument without
   translation. */
#define BIO_BIND_REUSEADDR BIO_SOCK_REUSEADDR

const BIO_METHOD* BIO_s_accept(void);
BIO* BIO_new_accept(const char* host_port);

/* The setter numbers are 0 name, 1 port, 2 nonblocking, 3 BIO chain and 4 family. The getters
   agree on 0, 1 and 4, but there 2 and 3 mean the peer's name and port. */
#define BIO_set_accept_name(b, name) BIO_ctrl(b, BIO_C_SET_ACCEPT, 0, (char*)(name))
#define BIO_set_accept_port(b, port) BIO_ctrl(b, BIO_C_SET_ACCEPT, 1, (char*)(port))
#define BIO_get_accept_name(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_ACCEPT, 0))
#define BIO_get_accept_port(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_ACCEPT, 1))
#define BIO_get_peer_name(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_ACCEPT, 2))
#define BIO_get_peer_port(b) ((const char*)BIO_ptr_ctrl(b, BIO_C_GET_ACCEPT, 3))
/* The pointer itself is the switch: non-null turns nonblocking accept on and NULL turns it off.
   The text "a" just supplies a non-null address. */
#define BIO_set_nbio_accept(b, n) BIO_ctrl(b, BIO_C_SET_ACCEPT, 2, (n) ? (void*)"a" : NULL)
/* Hands over a chain of BIOs to be put on top of each accepted connection. */
#define BIO_set_accept_bios(b, bio) BIO_ctrl(b, BIO_C_SET_ACCEPT, 3, (char*)(bio))
#define BIO_set_accept_ip_family(b, f) BIO_int_ctrl(b, BIO_C_SET_ACCEPT, 4, f)
#define BIO_get_accept_ip_family(b) BIO_ctrl(b, BIO_C_GET_ACCEPT, 4, NULL)
#define BIO_set_bind_mode(b, mode) BIO_ctrl(b, BIO_C_SET_BIND_MODE, mode, NULL)
#define BIO_get_bind_mode(b) BIO_ctrl(b, BIO_C_GET_BIND_MODE, 0, NULL)
/* BIO_do_handshake is defined on the next line, which works because macros are expanded where they
   are used. */
#define BIO_do_accept(b) BIO_do_handshake(b)
#define BIO_do_handshake(b) BIO_ctrl(b, BIO_C_DO_STATE_MACHINE, 0, NULL)

/* ---- Filters ---- */

const BIO_METHOD* BIO_f_buffer(void);
const BIO_METHOD* BIO_f_linebuffer(void);
const BIO_METHOD* BIO_f_null(void);
const BIO_METHOD* BIO_f_nbio_test(void);

#define BIO_get_buffer_num_lines(b) BIO_ctrl(b, BIO_C_GET_BUFF_NUM_LINES, 0, NULL)
/* Passes NULL as the pointer and so names no side; the two macros below pass the address of 0 for
   the read buffer or 1 for the write buffer. */
#define BIO_set_buffer_size(b, size) BIO_ctrl(b, BIO_C_SET_BUFF_SIZE, size, NULL)
#define BIO_set_read_buffer_size(b, size) BIO_int_ctrl(b, BIO_C_SET_BUFF_SIZE, size, 0)
#define BIO_set_write_buffer_size(b, size) BIO_int_ctrl(b, BIO_C_SET_BUFF_SIZE, size, 1)
/* buf and num change places here, as BIO_ctrl takes the number before the pointer. */
#define BIO_set_buffer_read_data(b, buf, num) BIO_ctrl(b, BIO_C_SET_BUFF_READ_DATA, num, buf)

/* ---- File and descriptor BIOs ---- */

#define BIO_FP_READ 0x02
/* The mode bits start at 0x02 to leave bit 0 for BIO_CLOSE. */
#define BIO_FP_WRITE 0x04
#define BIO_FP_APPEND 0x08

const BIO_METHOD* BIO_s_file(void);
/* name, mode "r", "w" or "a" (further letters change nothing) */
BIO* BIO_new_file(const char* filename, const char* mode);
/* stream: a DOS file handle */
BIO* BIO_new_fp(uintptr_t stream, int close_flag);
const BIO_METHOD* BIO_s_fd(void);
BIO* BIO_new_fd(int fd, int close_flag);
int BIO_fd_should_retry(int i);
int BIO_fd_non_fatal_error(int error);

#define BIO_seek(b, ofs) (int)BIO_ctrl(b, BIO_C_FILE_SEEK, ofs, NULL)
#define BIO_tell(b) (int)BIO_ctrl(b, BIO_C_FILE_TELL, 0, NULL)
/* Sends BIO_CLOSE | BIO_FP_READ = 0x03; the write, append and read-write forms send 0x05, 0x09 and
   0x07. BIO_CLOSE is always included, so the BIO closes the file it opened. */
#define BIO_read_filename(b, name) (int)BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ, (char*)(name))
#define BIO_write_filename(b, name) (int)BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_WRITE, (char*)(name))
#define BIO_append_filename(b, name) (int)BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_APPEND, (char*)(name))
#define BIO_rw_filename(b, name) \
  (int)BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ | BIO_FP_WRITE, (char*)(name))

/* ---- BIO pair ---- */

#define BIO_C_SET_WRITE_BUF_SIZE 136
#define BIO_C_GET_WRITE_BUF_SIZE 137
#define BIO_C_MAKE_BIO_PAIR 138
#define BIO_C_DESTROY_BIO_PAIR 139
#define BIO_C_GET_WRITE_GUARANTEE 140
#define BIO_C_GET_READ_REQUEST 141
#define BIO_C_SHUTDOWN_WR 142
#define BIO_C_NREAD0 143
#define BIO_C_NREAD 144
#define BIO_C_NWRITE0 145
#define BIO_C_NWRITE 146
#define BIO_C_RESET_READ_REQUEST 147

const BIO_METHOD* BIO_s_bio(void);
/* Makes two joined BIOs: what is written to one is read from the other. Each size is the capacity
   of the buffer that its own BIO writes into, and 0 selects the default. */
int BIO_new_bio_pair(BIO** bio1, size_t writebuf1, BIO** bio2, size_t writebuf2);
size_t BIO_ctrl_get_write_guarantee(BIO* b);
size_t BIO_ctrl_get_read_request(BIO* b);
int BIO_ctrl_reset_read_request(BIO* b);
int BIO_nread0(BIO* bio, char** buf);
/* Gives a pointer into the pair's buffer and moves the read position on, while BIO_nread0 just
   looks. The result can be smaller than num, because one call covers a single unbroken stretch of
   the buffer. */
int BIO_nread(BIO* bio, char** buf, int num);
int BIO_nwrite0(BIO* bio, char** buf);
int BIO_nwrite(BIO* bio, char** buf, int num);

#define BIO_set_write_buf_size(b, size) (int)BIO_ctrl(b, BIO_C_SET_WRITE_BUF_SIZE, size, NULL)
#define BIO_get_write_buf_size(b, size) (size_t)BIO_ctrl(b, BIO_C_GET_WRITE_BUF_SIZE, size, NULL)
/* b1 receives the command and b2 travels as an untyped pointer, so nothing checks at compile time
   that b2 is a BIO. Both have to come from BIO_s_bio. */
#define BIO_make_bio_pair(b1, b2) (int)BIO_ctrl(b1, BIO_C_MAKE_BIO_PAIR, 0, b2)
#define BIO_destroy_bio_pair(b) (int)BIO_ctrl(b, BIO_C_DESTROY_BIO_PAIR, 0, NULL)
#define BIO_shutdown_wr(b) (int)BIO_ctrl(b, BIO_C_SHUTDOWN_WR, 0, NULL)

/* ---- Datagram BIO ---- */

#define BIO_CTRL_DGRAM_CONNECT 31
#define BIO_CTRL_DGRAM_SET_CONNECTED 32
#define BIO_CTRL_DGRAM_SET_RECV_TIMEOUT 33
#define BIO_CTRL_DGRAM_GET_RECV_TIMEOUT 34
#define BIO_CTRL_DGRAM_SET_SEND_TIMEOUT 35
#define BIO_CTRL_DGRAM_GET_SEND_TIMEOUT 36
#define BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP 37
#define BIO_CTRL_DGRAM_GET_SEND_TIMER_EXP 38
#define BIO_CTRL_DGRAM_MTU_DISCOVER 39
#define BIO_CTRL_DGRAM_QUERY_MTU 40
#define BIO_CTRL_DGRAM_GET_MTU 41
#define BIO_CTRL_DGRAM_SET_MTU 42
#define BIO_CTRL_DGRAM_MTU_EXCEEDED 43
#define BIO_CTRL_DGRAM_SET_PEER 44
#define BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT 45
#define BIO_CTRL_DGRAM_GET_PEER 46
#define BIO_CTRL_DGRAM_GET_FALLBACK_MTU 47
#define BIO_CTRL_DGRAM_SET_DONT_FRAG 48
#define BIO_CTRL_DGRAM_GET_MTU_OVERHEAD 49
#define BIO_CTRL_DGRAM_SET_PEEK_MODE 50
#define BIO_CTRL_DGRAM_SET_PEEK_MODE_ALT 71

const BIO_METHOD* BIO_s_datagram(void);
BIO* BIO_new_dgram(int fd, int close_flag);
int BIO_dgram_non_fatal_error(int error);

#define BIO_dgram_get_peer(b, peer) (int)BIO_ctrl(b, BIO_CTRL_DGRAM_GET_PEER, 0, (char*)(peer))
/* peer is a BIO_ADDR pointer; the cast to char* removes the type check. */
#define BIO_dgram_set_peer(b, peer) (int)BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEER, 0, (char*)(peer))

/* ---- Formatted output ---- */

/* The array forms take the format's values as an array of words as wide as
 * a pointer (tolvane/arglist.h says how values are laid out). */
int BIO_printf(BIO* bio, const char* format, ...);
int BIO_vprintf(BIO* bio, const char* format, const uintptr_t* words);
int BIO_snprintf(char* buf, size_t n, const char* format, ...);
/* n is the size of the whole buffer, terminating zero included. Values come as words and not as a
   va_list, so a va_list from a caller cannot be passed on. */
int BIO_vsnprintf(char* buf, size_t n, const char* format, const uintptr_t* words);

/* ---- Hex dump ---- */

int BIO_dump_cb(int (*cb)(const void* data, size_t len, void* u), void* u, const char* s,
                int len);
/* u is passed to cb unchanged, so the dump can go to targets other than a BIO; BIO_dump_indent is
   the form that writes to one. */
int BIO_dump_indent_cb(int (*cb)(const void* data, size_t len, void* u), void* u, const char* s,
                       int len, int indent);
int BIO_dump(BIO* b, const char* bytes, int len);
int BIO_dump_indent(BIO* b, const char* bytes, int len, int indent);
int BIO_hex_string(BIO* out, int indent, int width, unsigned char* data, int datalen);

/* ---- Debug callback and error texts ---- */

long BIO_debug_callback(BIO* bio, int cmd, const char* argp, int argi, long argl, long ret);
int ERR_load_BIO_strings(void);
/* Prints and removes the calling task's errors, one line each. */
void ERR_print_errors(BIO* bio);

/* Function codes of library 32. */
#define BIO_F_ACPT_STATE 100
/* Function codes and reason codes are separate number ranges: 100 is both BIO_F_ACPT_STATE and
   BIO_R_ACCEPT_ERROR. The function codes fill 100 to 155 without gaps. */
#define BIO_F_BIO_ACCEPT 101
#define BIO_F_BIO_GET_NEW_INDEX 102
#define BIO_F_BIO_CTRL 103
#define BIO_F_BIO_GETS 104
#define BIO_F_BIO_READ_EX 105
#define BIO_F_BIO_GET_HOST_IP 106
#define BIO_F_BIO_GET_PORT 107
#define BIO_F_BIO_NEW 108
#define BIO_F_BIO_NEW_FILE 109
#define BIO_F_BIO_PUTS 110
#define BIO_F_BIO_READ 111
#define BIO_F_BIO_SOCK_INIT 112
#define BIO_F_BIO_WRITE 113
#define BIO_F_BUFFER_CTRL 114
#define BIO_F_CONN_STATE 115
#define BIO_F_FILE_CTRL 116
#define BIO_F_MEM_WRITE 117
#define BIO_F_SSL_NEW 118
#define BIO_F_BIO_WRITE_EX 119
#define BIO_F_BIO_READ_INTERN 120
#define BIO_F_BIO_MAKE_PAIR 121
#define BIO_F_BIO_NWRITE0 122
#define BIO_F_BIO_NREAD 123
#define BIO_F_BIO_NREAD0 124
#define BIO_F_BIO_NWRITE 125
#define BIO_F_BIO_NEW_MEM_BUF 126
#define BIO_F_CONN_CTRL 127
#define BIO_F_BIO_WRITE_INTERN 128
#define BIO_F_LINEBUFFER_CTRL 129
#define BIO_F_FILE_READ 130
#define BIO_F_BIO_CALLBACK_CTRL 131
#define BIO_F_DGRAM_SCTP_READ 132
#define BIO_F_DGRAM_SCTP_WRITE 133
#define BIO_F_ADDR_STRINGS 134
#define BIO_F_BIO_LOOKUP 135
#define BIO_F_BIO_PARSE_HOSTSERV 136
#define BIO_F_BIO_ACCEPT_EX 137
#define BIO_F_BIO_CONNECT 138
#define BIO_F_BIO_LISTEN 139
#define BIO_F_BIO_SOCKET 140
#define BIO_F_BIO_SOCK_INFO 141
#define BIO_F_BIO_SOCKET_NBIO 142
#define BIO_F_BIO_LOOKUP_EX 143
#define BIO_F_BIO_ADDR_NEW 144
#define BIO_F_BIO_NEW_DGRAM_SCTP 145
#define BIO_F_BIO_METH_NEW 146
#define BIO_F_BIO_BIND 147
#define BIO_F_ADDRINFO_WRAP 148
#define BIO_F_DGRAM_SCTP_NEW 149
#define BIO_F_DOAPR_OUTCH 150
#define BIO_F_LINEBUFFER_NEW 151
#define BIO_F_BIO_ACCEPT_NEW 152
#define BIO_F_BIO_CONNECT_NEW 153
#define BIO_F_NBIOF_NEW 154
#define BIO_F_SLG_WRITE 155

/* Reasons of library 32. */
#define BIO_R_ACCEPT_ERROR 100
#define BIO_R_BAD_FOPEN_MODE 101
#define BIO_R_LENGTH_TOO_LONG 102
#define BIO_R_CONNECT_ERROR 103
/* The reasons have gaps, such as 104 to 106 and 127, so the next free number cannot be found by
   counting entries. */
#define BIO_R_GETHOSTBYNAME_ADDR_IS_NOT_AF_INET 107
#define BIO_R_NBIO_CONNECT_ERROR 110
#define BIO_R_NO_PORT_DEFINED 113
#define BIO_R_NULL_PARAMETER 115
#define BIO_R_UNABLE_TO_BIND_SOCKET 117
#define BIO_R_UNABLE_TO_CREATE_SOCKET 118
#define BIO_R_UNABLE_TO_LISTEN_SOCKET 119
#define BIO_R_UNINITIALIZED 120
#define BIO_R_UNSUPPORTED_METHOD 121
#define BIO_R_WSASTARTUP 122
#define BIO_R_IN_USE 123
#define BIO_R_BROKEN_PIPE 124
#define BIO_R_INVALID_ARGUMENT 125
#define BIO_R_WRITE_TO_READ_ONLY_BIO 126
#define BIO_R_NO_SUCH_FILE 128
#define BIO_R_AMBIGUOUS_HOST_OR_SERVICE 129
#define BIO_R_MALFORMED_HOST_OR_SERVICE 130
#define BIO_R_UNSUPPORTED_PROTOCOL_FAMILY 131
#define BIO_R_GETSOCKNAME_ERROR 132
#define BIO_R_GETSOCKNAME_TRUNCATED_ADDRESS 133
#define BIO_R_GETTING_SOCKTYPE 134
#define BIO_R_INVALID_SOCKET 135
#define BIO_R_LISTEN_V6_ONLY 136
#define BIO_R_UNABLE_TO_KEEPALIVE 137
#define BIO_R_UNABLE_TO_NODELAY 138
#define BIO_R_UNABLE_TO_REUSEADDR 139
#define BIO_R_UNKNOWN_INFO_TYPE 140
#define BIO_R_ADDRINFO_ADDR_IS_NOT_AF_INET 141
#define BIO_R_LOOKUP_RETURNED_NOTHING 142
#define BIO_R_NO_ACCEPT_ADDR_OR_SERVICE_SPECIFIED 143
#define BIO_R_NO_HOSTNAME_OR_SERVICE_SPECIFIED 144
#define BIO_R_UNAVAILABLE_IP_FAMILY 145
#define BIO_R_UNSUPPORTED_IP_FAMILY 146

#ifdef __cplusplus
}
#endif

#endif
