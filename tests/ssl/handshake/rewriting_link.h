// A link between our client and our server that passes their records on
// and lets a test rewrite one plaintext handshake message on the way: each
// side has a BIO pair of its own, and the link moves whole records between
// the far ends, fixing the record and message lengths after a rewrite.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tolvane/bio.h"
#include "tolvane/ssl.h"

namespace pair_test {

using Bytes = std::vector<unsigned char>;

// A hello body split into the part before its extension block and the
// extensions, so that a rewrite can reorder, add or drop them.
struct Hello {
  Bytes head;
  std::vector<std::pair<unsigned, Bytes>> extensions;

  // client_hello: the body is a ClientHello, else a ServerHello.
  static Hello split(const Bytes& body, bool client_hello) {
    Hello h;
    size_t at = 2 + 32;
    at += 1 + body.at(at);  // session id
    if (client_hello) {
      at += 2 + (size_t{body.at(at)} << 8 | body.at(at + 1));  // suites
      at += 1 + body.at(at);                                   // compression methods
    } else {
      at += 2 + 1;  // suite, compression method
    }
    h.head.assign(body.begin(), body.begin() + at);
    at += 2;
    while (at + 4 <= body.size()) {
      const unsigned type = body[at] << 8 | body[at + 1];
      const size_t len = body[at + 2] << 8 | body[at + 3];
      h.extensions.emplace_back(type, Bytes(body.begin() + at + 4, body.begin() + at + 4 + len));
      at += 4 + len;
    }
    return h;
  }

  Bytes join() const {
    Bytes block;
    for (const auto& [type, body] : extensions) {
      block.insert(block.end(),
                   {static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type), 0, 0});
      block[block.size() - 2] = static_cast<unsigned char>(body.size() >> 8);
      block[block.size() - 1] = static_cast<unsigned char>(body.size());
      block.insert(block.end(), body.begin(), body.end());
    }
    Bytes out = head;
    out.push_back(static_cast<unsigned char>(block.size() >> 8));
    out.push_back(static_cast<unsigned char>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
  }

  Bytes* find(unsigned type) {
    for (auto& [t, body] : extensions) {
      if (t == type) return &body;
    }
    return nullptr;
  }
};

class RewritingLink {
 public:
  // Rewrites the body of a handshake message in place.
  using Rewrite = std::function<void(Bytes& body)>;

  // The client's and the server's ends are set on the two connections.
  RewritingLink(SSL* client, SSL* server) {
    BIO* client_end = nullptr;
    BIO* server_end = nullptr;
    BIO_new_bio_pair(&client_end, 0, &client_far_, 0);
    BIO_new_bio_pair(&server_end, 0, &server_far_, 0);
    SSL_set_bio(client, client_end, client_end);
    SSL_set_bio(server, server_end, server_end);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
  }
  ~RewritingLink() {
    BIO_free(client_far_);
    BIO_free(server_far_);
  }
  RewritingLink(const RewritingLink&) = delete;
  RewritingLink& operator=(const RewritingLink&) = delete;

  // The first message of this type that the client (to_server) or the
  // server sends in the clear goes through the rewrite.
  void rewrite(bool to_server, int message_type, Rewrite rewrite) {
    Direction& d = to_server ? to_server_ : to_client_;
    d.message_type = message_type;
    d.rewrite = std::move(rewrite);
  }

  // Moves what each side has written to the other.
  void pump() {
    move(client_far_, server_far_, to_server_);
    move(server_far_, client_far_, to_client_);
  }

 private:
  struct Direction {
    Bytes pending;
    int message_type = -1;
    Rewrite rewrite;
    bool clear = true;  // no ChangeCipherSpec or protected record passed yet
  };

  static void move(BIO* from, BIO* to, Direction& d) {
    unsigned char buf[4096];
    int n = 0;
    while ((n = BIO_read(from, buf, sizeof buf)) > 0)
      d.pending.insert(d.pending.end(), buf, buf + n);
    while (d.pending.size() >= 5) {
      const size_t len = d.pending[3] << 8 | d.pending[4];
      if (d.pending.size() < 5 + len) break;
      Bytes record(d.pending.begin(), d.pending.begin() + 5 + len);
      d.pending.erase(d.pending.begin(), d.pending.begin() + 5 + len);
      if (record[0] != 22) d.clear = false;
      if (record[0] == 22 && d.clear && d.rewrite && len >= 4 && record[5] == d.message_type) {
        // Only the first message of the record; any others follow it as
        // they were.
        const size_t body_len = size_t{record[6]} << 16 | record[7] << 8 | record[8];
        const size_t body_end = std::min(record.size(), 9 + body_len);
        Bytes body(record.begin() + 9, record.begin() + body_end);
        const Bytes rest(record.begin() + body_end, record.end());
        d.rewrite(body);
        d.rewrite = nullptr;
        record.resize(9);
        record[6] = static_cast<unsigned char>(body.size() >> 16);
        record[7] = static_cast<unsigned char>(body.size() >> 8);
        record[8] = static_cast<unsigned char>(body.size());
        record.insert(record.end(), body.begin(), body.end());
        record.insert(record.end(), rest.begin(), rest.end());
        record[3] = static_cast<unsigned char>((record.size() - 5) >> 8);
        record[4] = static_cast<unsigned char>(record.size() - 5);
      }
      BIO_write(to, record.data(), static_cast<int>(record.size()));
    }
  }

  BIO* client_far_ = nullptr;
  BIO* server_far_ = nullptr;
  Direction to_server_;
  Direction to_client_;
};

}  // namespace pair_test
