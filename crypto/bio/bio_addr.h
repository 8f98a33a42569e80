// The address record as the socket library's address, and the list entries'
// address views.
#pragma once

#include "platform/socket.h"
#include "tolvane/bio.h"

static_assert(sizeof(BIO_ADDR) == sizeof(SockAddrIn), "BIO_ADDR is the socket library's address");

// One entry of a resolved-address list; applications read it through the
// BIO_ADDRINFO_ accessors.
struct bio_addrinfo_st {
  int family;
  int socktype;
  int protocol;
  int addrlen;
  BIO_ADDR* addr;
  BIO_ADDRINFO* next;
};

inline const SockAddr* bio_addr_sockaddr(const BIO_ADDR* ap) { return reinterpret_cast<const SockAddr*>(ap); }
inline SockAddr* bio_addr_sockaddr_noconst(BIO_ADDR* ap) { return reinterpret_cast<SockAddr*>(ap); }
inline int bio_addr_sockaddr_size(const BIO_ADDR*) { return static_cast<int>(sizeof(BIO_ADDR)); }

// Family byte 2: copies the whole address, 1; otherwise 0 and unchanged.
int bio_addr_make(BIO_ADDR* ap, const SockAddr* sa);

// Frees the lookup lock (part of bio_cleanup).
void bio_lookup_cleanup();
