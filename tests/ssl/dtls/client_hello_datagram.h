// DTLS ClientHello datagrams for the stateless listen: one record with one
// handshake fragment, every header field settable so that each check of
// the listener can be failed on its own.
#pragma once

#include <cstdint>
#include <vector>

namespace dtls_test {

using bytes = std::vector<unsigned char>;

inline void put(bytes& out, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; i--) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct client_hello_datagram {
  int record_type = 22;
  int record_version = 0xfeff;
  int epoch = 0;
  std::uint64_t record_seq = 7;
  int msg_type = 1;
  int msg_seq = 0;
  int frag_off = 0;
  int client_version = 0xfefd;
  bytes cookie;
  // Message length beyond the fragment (a first fragment of a longer one).
  int msg_len_extra = 0;
  // Body bytes cut from the end, with the lengths following.
  int body_cut = 0;

  bytes body() const {
    bytes b;
    put(b, static_cast<std::uint32_t>(client_version), 2);
    b.insert(b.end(), 32, 0x5a);
    b.push_back(0);  // session id
    b.push_back(static_cast<unsigned char>(cookie.size()));
    b.insert(b.end(), cookie.begin(), cookie.end());
    put(b, 2, 2);
    put(b, 0xc0a8, 2);  // PSK with AES-128-CCM-8
    b.push_back(1);
    b.push_back(0);
    b.resize(b.size() - static_cast<std::size_t>(body_cut));
    return b;
  }

  bytes message() const {
    bytes m, b = body();
    m.push_back(static_cast<unsigned char>(msg_type));
    put(m, static_cast<std::uint32_t>(b.size() + msg_len_extra), 3);
    put(m, static_cast<std::uint32_t>(msg_seq), 2);
    put(m, static_cast<std::uint32_t>(frag_off), 3);
    put(m, static_cast<std::uint32_t>(b.size()), 3);
    m.insert(m.end(), b.begin(), b.end());
    return m;
  }

  bytes sequence() const {
    bytes seq;
    put(seq, static_cast<std::uint32_t>(epoch), 2);
    put(seq, static_cast<std::uint32_t>(record_seq >> 32), 2);
    put(seq, static_cast<std::uint32_t>(record_seq), 4);
    return seq;
  }

  bytes datagram() const {
    bytes d, m = message(), seq = sequence();
    d.push_back(static_cast<unsigned char>(record_type));
    put(d, static_cast<std::uint32_t>(record_version), 2);
    d.insert(d.end(), seq.begin(), seq.end());
    put(d, static_cast<std::uint32_t>(m.size()), 2);
    d.insert(d.end(), m.begin(), m.end());
    return d;
  }
};

}  // namespace dtls_test
