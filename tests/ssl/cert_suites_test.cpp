// The suite lists of contexts and connections: defaults, the cipher-string
// and TLS 1.3 setters, shared suites, received suite vectors and the method
// records' suite slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_local.h"
#include "ssl/wpacket.h"
#include "support/raised_error.h"
#include "tests/ssl/connection_fixture.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;
using strings = std::vector<std::string>;

// In order of preference, since the comparisons below look at the order as well as the names.
const strings default_tls13 = {"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256", "TLS_AES_128_GCM_SHA256"};
// The included file supplies the elements of this initializer, so it may hold nothing but string
// literals separated by commas.
const strings default_list = {
#include "tests/ssl/ssl_cipher_default_list.inc"
};

// The suite names in list order. A null stack has the count -1, so the loop does not run and the
// result is empty.
strings names(STACK_OF(SSL_CIPHER) * sk) {
  strings out;
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i) out.emplace_back(sk_SSL_CIPHER_value(sk, i)->name);
  return out;
}

// The full list as the library builds it: the TLS 1.3 suites stand in front of those the cipher
// string chose.
strings with_defaults(const strings& tls13, const strings& rest) {
  strings all = tls13;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

class CertSuitesTest : public ssl_test::ConnectionTest {};

TEST_F(CertSuitesTest, ANewContextHasTheDefaultLists) {
  EXPECT_EQ(names(ctx_->tls13_ciphersuites), default_tls13);
  EXPECT_EQ(names(SSL_CTX_get_ciphers(ctx_.get())), with_defaults(default_tls13, default_list));
  // The three TLS 1.3 suites and the 57 of the default list.
  ASSERT_EQ(sk_SSL_CIPHER_num(ctx_->cipher_list_by_id), 60);
  // Each id must be strictly below the next, which shows that the list is sorted and also free of
  // duplicates. A binary search by id depends on this order.
  for (int i = 1; i < 60; ++i) {
    EXPECT_LT(sk_SSL_CIPHER_value(ctx_->cipher_list_by_id, i - 1)->id,
              sk_SSL_CIPHER_value(ctx_->cipher_list_by_id, i)->id);
  }
  // A connection uses its context's lists until it sets its own.
  EXPECT_EQ(SSL_get_cipher_stack(s_.get()), ctx_->cipher_list);
  EXPECT_EQ(ssl_get_ciphers_by_id(s_.get()), ctx_->cipher_list_by_id);
  EXPECT_EQ(ssl_get_ciphers_by_id(nullptr), nullptr);
  EXPECT_STREQ(SSL_get_cipher_list(s_.get(), 0), "TLS_AES_256_GCM_SHA384");
  // Valid positions are 0 to 59. The next one and a negative one give null, so a caller can count
  // up until null.
  EXPECT_STREQ(SSL_get_cipher_list(s_.get(), 59), default_list.back().c_str());
  EXPECT_EQ(SSL_get_cipher_list(s_.get(), 60), nullptr);
  EXPECT_EQ(SSL_get_cipher_list(s_.get(), -1), nullptr);
}

TEST_F(CertSuitesTest, CipherStrings) {
  EXPECT_EQ(SSL_CTX_set_cipher_list(ctx_.get(), "AES128-SHA:AES256-SHA"), 1);
  // The cipher string does not name the TLS 1.3 suites, yet they stay in front: it has no power
  // over them.
  EXPECT_EQ(names(ctx_->cipher_list), with_defaults(default_tls13, {"AES128-SHA", "AES256-SHA"}));
  // Three TLS 1.3 suites plus the two named, so the list sorted by id was rebuilt along with the
  // other.
  EXPECT_EQ(sk_SSL_CIPHER_num(ctx_->cipher_list_by_id), 5);

  // Only TLS 1.3 suites left: refused, but the lists are replaced.
  EXPECT_EQ(SSL_CTX_set_cipher_list(ctx_.get(), "!ALL"), 0);
  EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CTX_SET_CIPHER_LIST,
                                                                 SSL_R_NO_CIPHER_MATCH, "ssl/ssl_ciph_ctx"}));
  // The call returned 0, but the list now holds the TLS 1.3 suites alone. A caller cannot take the
  // failure to mean that nothing changed.
  EXPECT_EQ(names(ctx_->cipher_list), default_tls13);

  // A string the engine refuses leaves the lists as they were.
  STACK_OF(SSL_CIPHER)* before = ctx_->cipher_list;
  // The highest level is 5, so this string is refused while it is being read, before a new list is
  // put in place.
  EXPECT_EQ(SSL_CTX_set_cipher_list(ctx_.get(), "@SECLEVEL=6"), 0);
  // Compares the pointer, which shows that the list was not even replaced by an equal one.
  EXPECT_EQ(ctx_->cipher_list, before);
  ERR_clear_error();

  // The connection's own lists; the context keeps its.
  EXPECT_EQ(SSL_set_cipher_list(s_.get(), "AES256-SHA"), 1);
  EXPECT_EQ(names(SSL_get_cipher_stack(s_.get())), with_defaults(default_tls13, {"AES256-SHA"}));
  // The getter now returns the connection's own sorted list instead of falling back to the
  // context's.
  EXPECT_EQ(ssl_get_ciphers_by_id(s_.get()), s_->cipher_list_by_id);
  EXPECT_EQ(names(ctx_->cipher_list), default_tls13);
  EXPECT_EQ(SSL_set_cipher_list(s_.get(), "!ALL"), 0);
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_SET_CIPHER_LIST);

  // "@SECLEVEL" and "SUITEB" write into the object's holder.
  EXPECT_EQ(SSL_set_cipher_list(s_.get(), "AES256-SHA:@SECLEVEL=3"), 1);
  EXPECT_EQ(s_->cert->sec_level, 3);
  EXPECT_EQ(SSL_set_cipher_list(s_.get(), "SUITEB128"), 1);
  // The value has two bits and both must be set, hence the comparison with the whole mask and not
  // just with zero.
  EXPECT_EQ(s_->cert->cert_flags & 0x30000u, 0x30000u);
  // Both strings were given to the connection, whose holder is a copy, so the context's level and
  // flags keep their defaults.
  EXPECT_EQ(ctx_->cert->sec_level, 1);
  EXPECT_EQ(ctx_->cert->cert_flags, 0u);
}

TEST_F(CertSuitesTest, TheTls13Lists) {
  EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx_.get(), "TLS_AES_128_GCM_SHA256"), 1);
  // Just the TLS 1.3 part at the front is exchanged; the rest of the list stays.
  EXPECT_EQ(names(ctx_->cipher_list), with_defaults({"TLS_AES_128_GCM_SHA256"}, default_list));
  // One unknown name refuses the whole text, even though a valid suite comes before it.
  EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx_.get(), "TLS_AES_128_GCM_SHA256:NOPE"), 0);
  EXPECT_EQ(names(ctx_->tls13_ciphersuites), strings{"TLS_AES_128_GCM_SHA256"});
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx_.get(), ""), 1);
  EXPECT_EQ(names(ctx_->cipher_list), default_list);

  // A connection without its own list takes a copy of its context's, even
  // when the text is refused.
  ssl_ptr s(SSL_new(ctx_.get()));
  ASSERT_NE(s, nullptr);
  // The precondition for this part: the connection has no list yet, so the setter is what creates
  // the copy.
  ASSERT_EQ(s->cipher_list, nullptr);
  EXPECT_EQ(SSL_set_ciphersuites(s.get(), "NOPE"), 0);
  ASSERT_NE(s->cipher_list, nullptr);
  EXPECT_NE(s->cipher_list, ctx_->cipher_list);
  EXPECT_EQ(names(s->cipher_list), default_list);
  ERR_clear_error();
  EXPECT_EQ(SSL_set_ciphersuites(s.get(), "TLS_CHACHA20_POLY1305_SHA256"), 1);
  EXPECT_EQ(names(s->cipher_list), with_defaults({"TLS_CHACHA20_POLY1305_SHA256"}, default_list));
  // The 57 default suites and the one TLS 1.3 suite just set.
  EXPECT_EQ(sk_SSL_CIPHER_num(s->cipher_list_by_id), 58);
  EXPECT_EQ(names(ctx_->cipher_list), default_list);
}

TEST_F(CertSuitesTest, AnotherMethodBringsBackTheDefaults) {
  // Both lists are moved away from the defaults first; otherwise the reset could not be seen.
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_.get(), "AES128-SHA"), 1);
  ASSERT_EQ(SSL_CTX_set_ciphersuites(ctx_.get(), "TLS_AES_128_GCM_SHA256"), 1);
  EXPECT_EQ(SSL_CTX_set_ssl_version(ctx_.get(), TLS_server_method()), 1);
  EXPECT_EQ(ctx_->method, TLS_server_method());
  EXPECT_EQ(names(ctx_->cipher_list), with_defaults(default_tls13, default_list));
}

TEST_F(CertSuitesTest, SharedSuitesOfAServer) {
  ASSERT_EQ(SSL_set_cipher_list(s_.get(), "AES128-SHA:ECDHE-RSA-AES128-GCM-SHA256"), 1);
  // Takes the place of a received client hello. The stack belongs to the connection, which frees
  // it.
  s_->peer_ciphers = sk_SSL_CIPHER_new_null();
  for (const char* name :
       {"TLS_RSA_WITH_AES_128_CBC_SHA", "TLS_RSA_WITH_AES_256_CBC_SHA", "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"}) {
    // The stack holds non-const pointers, hence the cast. The suites themselves are the table's
    // records and are not copied.
    ASSERT_TRUE(sk_SSL_CIPHER_push(s_->peer_ciphers, const_cast<SSL_CIPHER*>(ssl3_suite_by_registry_name(name))));
  }
  char buf[64];
  // Only a server answers.
  s_->server = 0;
  EXPECT_EQ(SSL_get_shared_ciphers(s_.get(), buf, sizeof(buf)), nullptr);
  s_->server = 1;
  // One byte has room for the terminator alone, and the call refuses it with null.
  EXPECT_EQ(SSL_get_shared_ciphers(s_.get(), buf, 1), nullptr);
  // A name needs its length plus one byte for the separator or terminator. AES128-SHA takes 10 +
  // 1, so it fits in 11 bytes but not in 10. The second name takes 27 + 1, so both fit in 39
  // bytes, while 38 leave just the first. A name is dropped whole, not cut. The client's AES256
  // suite is missing because the server has not enabled it.
  const struct {
    int size;
    const char* text;
  } cases[] = {
      {64, "AES128-SHA:ECDHE-RSA-AES128-GCM-SHA256"},
      // "ECDHE-RSA-AES128-GCM-SHA256" and its separator need 28 more bytes.
      {11 + 28, "AES128-SHA:ECDHE-RSA-AES128-GCM-SHA256"},
      {11 + 27, "AES128-SHA"},
      {11, "AES128-SHA"},
      {10, ""},
      {2, ""},
  };
  for (const auto& c : cases) {
    // Filled with a letter, so that a missing terminator shows up as trailing text.
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(SSL_get_shared_ciphers(s_.get(), buf, c.size), buf) << c.size;
    EXPECT_STREQ(buf, c.text) << c.size;
  }
  ASSERT_EQ(SSL_set_cipher_list(s_.get(), "AES256-GCM-SHA384"), 1);
  EXPECT_EQ(SSL_get_shared_ciphers(s_.get(), buf, sizeof(buf)), buf);
  // Having no suite in common gives an empty text, whereas null is the answer when the question
  // cannot be answered.
  EXPECT_STREQ(buf, "");
}

TEST_F(CertSuitesTest, ReceivedSuiteVectors) {
  struct vector_case {
    std::vector<unsigned char> bytes;
    int sslv2;
    int ok;
    strings suites;
    strings scsvs;
    int reason;
  };
  // The signalling value 00 ff alone is accepted and leaves the suite list empty. In the second
  // case 13 01 and 00 2f are suites, ab cd is unknown and skipped, and 56 00 goes to the other
  // stack. In the three-byte form 01 00 80 is skipped and 00 00 2f gives AES128-SHA. Five bytes do
  // not divide by two nor four by three, so both are refused.
  const vector_case cases[] = {
      {{0x00, 0xff}, 0, 1, {}, {"TLS_EMPTY_RENEGOTIATION_INFO_SCSV"}, 0},
      {{0x13, 0x01, 0xab, 0xcd, 0x00, 0x2f, 0x56, 0x00},
       0,
       1,
       {"TLS_AES_128_GCM_SHA256", "AES128-SHA"},
       {"TLS_FALLBACK_SCSV"},
       0},
      {{0x01, 0x00, 0x80, 0x00, 0x00, 0x2f}, 1, 1, {"AES128-SHA"}, {}, 0},
      {{0x00, 0x2f, 0x00, 0x35, 0x00}, 0, 0, {}, {}, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
      {{0x00, 0x00, 0x2f, 0x00}, 1, 0, {}, {}, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
      {{}, 0, 0, {}, {}, SSL_R_NO_CIPHERS_SPECIFIED},
  };
  for (const vector_case& c : cases) {
    STACK_OF(SSL_CIPHER)* suites = nullptr;
    STACK_OF(SSL_CIPHER)* scsvs = nullptr;
    ERR_clear_error();
    EXPECT_EQ(SSL_bytes_to_cipher_list(s_.get(), c.bytes.data(), c.bytes.size(), c.sslv2, &suites, &scsvs), c.ok);
    if (c.ok) {
      EXPECT_EQ(names(suites), c.suites);
      EXPECT_EQ(names(scsvs), c.scsvs);
      // Skipping an unknown suite is not an error and must leave the queue empty.
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      // On failure the out-pointers are not given a stack, so there is nothing for the caller to
      // release.
      EXPECT_EQ(suites, nullptr);
      EXPECT_EQ(scsvs, nullptr);
      EXPECT_EQ(qz_test::last_raised_error(),
                (qz_test::raised_error{ERR_LIB_SSL, SSL_F_BYTES_TO_CIPHER_LIST, c.reason, "ssl/ssl_ciph_ctx_bytes"}));
    }
    // Frees the stack but not the suites in it, which belong to the table. After a failed case the
    // pointer is null, which this call accepts.
    sk_SSL_CIPHER_free(suites);
    sk_SSL_CIPHER_free(scsvs);
  }
  // Without out-pointers the stacks are freed.
  const unsigned char one[] = {0x00, 0x2f};
  EXPECT_EQ(SSL_bytes_to_cipher_list(s_.get(), one, sizeof(one), 0, nullptr, nullptr), 1);
}

TEST_F(CertSuitesTest, TheMethodRecordsSuiteSlots) {
  const SSL_METHOD* m = TLS_method();
  EXPECT_EQ(m->num_ciphers(), 164);
  EXPECT_EQ(m->get_cipher(0)->id, 0x0300FF87u);
  // Positions run from 0 to 163, so the count itself is the first one past the end.
  EXPECT_EQ(m->get_cipher(164), nullptr);
  const unsigned char wire[] = {0x00, 0x2f};
  const SSL_CIPHER* aes = m->get_cipher_by_char(wire);
  ASSERT_NE(aes, nullptr);
  EXPECT_STREQ(aes->name, "AES128-SHA");
  // The same record, not a copy, so suites can be compared by address.
  EXPECT_EQ(SSL_find_cipher_by_bytes(s_.get(), wire), aes);
  const unsigned char scsv[] = {0x00, 0xff};
  // The last argument admits signalling values: 00 ff is found with 1 and hidden with 0, while a
  // real suite such as 00 2f is found even with 0.
  EXPECT_EQ(ssl_suite_from_wire(s_.get(), scsv, 0), nullptr);
  EXPECT_NE(ssl_suite_from_wire(s_.get(), scsv, 1), nullptr);
  EXPECT_EQ(ssl_suite_from_wire(s_.get(), wire, 0), aes);

  unsigned char out[8] = {};
  WPACKET pkt;
  ASSERT_EQ(WPACKET_init_static_len(&pkt, out, sizeof(out), 0), 1);
  std::size_t len = 99;
  // Appends the two low bytes of the id, 00 2f, and reports how many bytes were written.
  EXPECT_EQ(m->put_cipher_by_char(aes, &pkt, &len), 1);
  EXPECT_EQ(len, 2u);
  // A suite outside the TLS numbering writes nothing.
  SSL_CIPHER sslv2 = *aes;
  // The top byte is 0x02 where TLS suites have 0x03. This counts as success with a length of 0, so
  // a caller must look at len to know whether anything was written.
  sslv2.id = 0x02010080;
  EXPECT_EQ(m->put_cipher_by_char(&sslv2, &pkt, &len), 1);
  EXPECT_EQ(len, 0u);
  std::size_t written = 0;
  ASSERT_EQ(WPACKET_get_total_written(&pkt, &written), 1);
  // Still the two bytes of the first call.
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x2f);
  // A full writer fails.
  WPACKET tiny;
  // One byte of room cannot take a two-byte code. The writer reuses out, which is why its contents
  // were checked before this point.
  ASSERT_EQ(WPACKET_init_static_len(&tiny, out, 1, 0), 1);
  EXPECT_EQ(m->put_cipher_by_char(aes, &tiny, &len), 0);
  WPACKET_cleanup(&tiny);
  WPACKET_cleanup(&pkt);
}

}  // namespace
