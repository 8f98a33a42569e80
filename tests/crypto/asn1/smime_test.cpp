// S/MIME writing and reading through a test item whose callback streams
// and signs as the PKCS#7 and CMS items do (a SHA-256 digest of the content
// stands in for the signature); Python's email package reads what we write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/asn1/item.h"
#include "crypto/asn1/mime_local.h"
#include "support/counting_allocator.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

// The value that signed_item encodes. The item owns all three strings. A null content is left out
// of the encoding, which is how a detached signature looks.
struct Signed {
  ASN1_INTEGER* version;
  ASN1_OCTET_STRING* content;
  ASN1_OCTET_STRING* digest;
};

// Streaming and detached signing put a SHA-256 filter in front of the
// output; their end stores the digest of what went through it.
BIO* push_digest(ASN1_STREAM_ARG* sarg) {
  BIO* md = BIO_new(BIO_f_md());
  BIO_set_md(md, EVP_sha256());
  // BIO_push returns the filter it was given, so ndef_bio is the head of the chain: bytes written
  // there are hashed and then passed on to sarg->out.
  sarg->ndef_bio = BIO_push(md, sarg->out);
  return md;
}

// Finishes the hash held by the filter at the head of the chain and copies it into the value. It
// may run only after all the content has passed through, because finalising ends the computation.
// Returning 0 makes the callback fail.
int store_digest(Signed* value, ASN1_STREAM_ARG* sarg) {
  EVP_MD_CTX* ctx = nullptr;
  BIO_get_md_ctx(sarg->ndef_bio, &ctx);
  // SHA-256, set in push_digest, yields 32 bytes.
  unsigned char md[32];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, md, &len) != 1) return 0;
  return ASN1_OCTET_STRING_set(value->digest, md, static_cast<int>(len));
}

// Called by the library around the writing of content. The PRE operations put the digest filter in
// place and the matching POST operations collect its result, so the digest is known before the end
// of the value is encoded. Operations it has no use for succeed untouched.
int signed_cb(int operation, ASN1_VALUE** in, const ASN1_ITEM* /*it*/, void* exarg) {
  auto* value = reinterpret_cast<Signed*>(*in);
  auto* sarg = static_cast<ASN1_STREAM_ARG*>(exarg);
  switch (operation) {
    case ASN1_OP_STREAM_PRE:
      // A null optional field would be skipped by the encoder, leaving no place in the output for
      // the streamed bytes.
      if (value->content == nullptr) value->content = ASN1_OCTET_STRING_new();
      // The flag asks for indefinite length, since the size of the content is not known when its
      // header is written.
      value->content->flags |= ASN1_STRING_FLAG_NDEF;
      // The streaming code gets the address of the data pointer, not its value, and uses it to
      // find where the encoding splits into the part before the content and the part after.
      sarg->boundary = &value->content->data;
      push_digest(sarg);
      return 1;
    // The content field is left alone here, so it stays absent from the signature and travels only
    // in the first part of the message.
    case ASN1_OP_DETACHED_PRE:
      push_digest(sarg);
      return 1;
    case ASN1_OP_STREAM_POST:
    case ASN1_OP_DETACHED_POST:
      return store_digest(value, sarg);
    default:
      return 1;
  }
}

// The order here is the order on the wire. Content sits in an explicit [0] tag and is optional,
// which lets one item serve both the opaque form and the detached one; ndef() permits the
// indefinite length that STREAM_PRE asks for.
constexpr ASN1_TEMPLATE signed_fields[] = {
    asn1::field(offsetof(Signed, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(Signed, content), "content", ASN1_OCTET_STRING_NDEF_item).explicit_tag(0).ndef().optional(),
    asn1::field(offsetof(Signed, digest), "digest", ASN1_OCTET_STRING_item),
};
constexpr ASN1_AUX signed_aux = asn1::aux(0, signed_cb);
constexpr ASN1_ITEM signed_item = asn1::ndef_sequence<Signed>("Signed", signed_fields, &signed_aux);
const ASN1_ITEM* Signed_item() { return &signed_item; }

// Computes the digest in one call, apart from the filter chain, so that it can serve as the
// expected value for what store_digest saved.
std::string sha256_hex(const std::string& data) {
  unsigned char md[32];
  EVP_Digest(data.data(), data.size(), md, nullptr, EVP_sha256(), nullptr);
  std::string out;
  // Two digits and the terminating NUL that snprintf adds.
  char two[3];
  for (unsigned char b : md) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// A null string gives an empty result rather than a crash, so a missing digest shows up as a
// failed comparison.
std::string hex_of(const ASN1_STRING* s) {
  std::string out;
  char two[3];
  for (int i = 0; s != nullptr && i < s->length; ++i) {
    std::snprintf(two, sizeof two, "%02x", s->data[i]);
    out += two;
  }
  return out;
}

std::string text_of(const ASN1_STRING* s) {
  return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

// A memory BIO with its own copy of the text, reporting the end when read.
BIO* text_bio(const std::string& text) {
  BIO* bio = BIO_new(BIO_s_mem());
  BIO_write(bio, text.data(), static_cast<int>(text.size()));
  // By default an empty memory BIO returns -1 and asks for a retry, as if more might come. Zero
  // marks a true end of input, which the read loops need in order to stop.
  BIO_set_mem_eof_return(bio, 0);
  return bio;
}

// A sink that takes the first `limit` bytes and refuses everything after.
struct limited_sink {
  int limit;
  // Adds up over successive writes, so with a generous limit it also measures how long the whole
  // output is.
  int taken;
};

// Accepts a write in part when it crosses the limit. With limit 5 and 3 bytes taken, a write of 4
// returns 2, and the next one returns -1. Writers are thus tested against short writes as well as
// plain errors.
int limited_write(BIO* b, const char* /*in*/, int len) {
  auto* sink = static_cast<limited_sink*>(BIO_get_data(b));
  const int room = sink->limit - sink->taken;
  if (room <= 0) return -1;
  const int n = len < room ? len : room;
  sink->taken += n;
  return n;
}

// Flushing succeeds so that any failure a writer reports comes from its writes; the other controls
// answer 0.
long limited_ctrl(BIO* /*b*/, int cmd, long /*num*/, void* /*ptr*/) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

// Holds an output BIO and a value with version 1 for each test, together with the digest list and
// the BIO method that some tests create on demand.
class SmimeTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
    out_ = BIO_new(BIO_s_mem());
    value_ = asn1::make<Signed>(Signed_item());
    ASN1_INTEGER_set(value_->version, 1);
  }
  void TearDown() override {
    BIO_free(out_);
    asn1::release(value_, Signed_item());
    // The list and the method below are still null in tests that never asked for them, and are
    // passed on as they are.
    sk_X509_ALGOR_pop_free(mdalgs_, [](X509_ALGOR* a) { X509_ALGOR_free(a); });
    BIO_meth_free(limited_method_);
    qz_test::OpenerTest::TearDown();
  }

  // The fixture keeps the list and frees it in TearDown. A second call overwrites the pointer, so
  // a test that calls this in a loop must first free the earlier list and reset mdalgs_.
  STACK_OF(X509_ALGOR)* mdalgs(std::initializer_list<const EVP_MD*> mds) {
    mdalgs_ = sk_X509_ALGOR_new_null();
    for (const EVP_MD* md : mds) {
      X509_ALGOR* alg = X509_ALGOR_new();
      X509_ALGOR_set_md(alg, md);
      sk_X509_ALGOR_push(mdalgs_, alg);
    }
    return mdalgs_;
  }

  // Writes the value as a multipart/signed message of the content.
  int write_detached(BIO* out, const std::string& content, int flags, STACK_OF(X509_ALGOR)* algs = nullptr) {
    // The input is built anew for each call because writing consumes it, which lets the same write
    // be repeated.
    BIO* data = text_bio(content);
    const int ret = SMIME_write_ASN1(out, reinterpret_cast<ASN1_VALUE*>(value_), data, flags | mime_flag_detached,
                                     NID_pkcs7_signedData, 0, algs, Signed_item());
    BIO_free(data);
    return ret;
  }

  // The caller owns the returned value and, for a detached message, the content BIO stored through
  // bcont. A refused message gives null.
  Signed* read(const std::string& message, BIO** bcont = nullptr) {
    BIO* in = text_bio(message);
    auto* back = reinterpret_cast<Signed*>(SMIME_read_ASN1(in, bcont, Signed_item()));
    BIO_free(in);
    return back;
  }

  // The method table is made once and shared by all sinks, while the counters belong to the caller
  // and are reached through the BIO's data pointer. The sink must therefore outlive the BIO, and
  // TearDown frees the method after the BIOs are gone.
  BIO* limited(limited_sink* sink) {
    if (limited_method_ == nullptr) {
      limited_method_ = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "limited sink");
      BIO_meth_set_write(limited_method_, limited_write);
      BIO_meth_set_ctrl(limited_method_, limited_ctrl);
    }
    BIO* b = BIO_new(limited_method_);
    BIO_set_data(b, sink);
    // A BIO of a custom method starts uninitialised, and writes to it are refused until this flag
    // is set.
    BIO_set_init(b, 1);
    return b;
  }

  BIO* out_ = nullptr;
  Signed* value_ = nullptr;
  STACK_OF(X509_ALGOR)* mdalgs_ = nullptr;
  BIO_METHOD* limited_method_ = nullptr;
};

// ---- What Python's email package reads in what we write ----

bool python_at_hand() { return qz_test::peer_at_hand(host_tools_at_hand("python3"), "python3"); }

// Prints one line per fact and descends into multipart bodies, naming the parts m.0, m.1 and so
// on. The first entry of get_params is the content type itself, so the slice skips it. Base64
// bodies are shown as hex, which can be compared directly with der_hex.
constexpr const char* python_reader = R"(
import base64, email, sys
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.compat32)
def show(p, name):
    print(name, 'type', p.get_content_type())
    for k, v in (p.get_params() or [])[1:]:
        print(name, 'param', k, v)
    if p.get_filename():
        print(name, 'filename', p.get_filename())
    print(name, 'defects', len(p.defects))
    if p.is_multipart():
        for i, part in enumerate(p.get_payload()):
            show(part, name + '.' + str(i))
    elif (p.get('Content-Transfer-Encoding') or '').lower() == 'base64':
        print(name, 'decoded', base64.b64decode(p.get_payload()).hex())
    else:
        print(name, 'body', repr(p.get_payload()))
show(m, 'm')
)";

// The process id in both file names keeps test processes running at the same time from overwriting
// each other's files.
std::string python_reading(const std::string& message) {
  const std::string dir = ::testing::TempDir();
  const std::string msg_path = dir + "qz_smime_message_" + std::to_string(getpid()) + ".eml";
  const std::string script_path = dir + "qz_smime_reader_" + std::to_string(getpid()) + ".py";
  // Binary mode keeps CR LF and LF exactly as written.
  FILE* f = std::fopen(msg_path.c_str(), "wb");
  std::fwrite(message.data(), 1, message.size(), f);
  std::fclose(f);
  f = std::fopen(script_path.c_str(), "w");
  std::fputs(python_reader, f);
  std::fclose(f);
  std::string result = run("python3 " + script_path + " " + msg_path);
  std::remove(msg_path.c_str());
  std::remove(script_path.c_str());
  return result;
}

// Comparing encodings stands in for a field-by-field comparison. A failed encoding has a negative
// length, so the loop does not run and the result is empty.
std::string der_hex(Signed* value) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(value), &der, Signed_item());
  std::string out;
  char two[3];
  for (int i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", der[i]);
    out += two;
  }
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// The search text is 14 characters long: boundary= is 9, the quote 1 and the dashes 4. What
// follows are the 32 characters that differ from message to message.
std::string boundary_of(const std::string& message) {
  const size_t at = message.find("boundary=\"----");
  return at == std::string::npos ? std::string() : message.substr(at + 14, 32);
}

TEST_F(SmimeTest, OpaqueMessageHeadersAndRoundTrip) {
  value_->content = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(value_->content, reinterpret_cast<const unsigned char*>("hello"), 5);
  // Without a digest list, signed data is labelled certs-only. The null data BIO means that the
  // value is encoded as it stands, without streaming.
  ASSERT_EQ(SMIME_write_ASN1(out_, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, 0, NID_pkcs7_signedData, 0,
                             nullptr, Signed_item()),
            1);
  const std::string message = take_text(out_);
  const std::string headers =
      "MIME-Version: 1.0\n"
      "Content-Disposition: attachment; filename=\"smime.p7m\"\n"
      "Content-Type: application/pkcs7-mime; smime-type=certs-only; name=\"smime.p7m\"\n"
      "Content-Transfer-Encoding: base64\n\n";
  EXPECT_EQ(message.substr(0, headers.size()), headers);
  Signed* back = read(message);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_hex(back), der_hex(value_));
  asn1::release(back, Signed_item());
  // The comparison with Python is an addition to the round trip above, so the test still has
  // meaning where Python is absent.
  if (python_at_hand()) {
    EXPECT_EQ(python_reading(message),
              "m type application/pkcs7-mime\n"
              "m param smime-type certs-only\n"
              "m param name smime.p7m\n"
              "m filename smime.p7m\n"
              "m defects 0\n"
              "m decoded " + der_hex(value_) + "\n");
  }
}

TEST_F(SmimeTest, OpaqueTypeAndFileNameFollowTheContentType) {
  struct Case {
    int ctype;
    int econt;
    bool mdalgs;
    int flags;
    const char* type_line;
  };
  // For signed data the smime-type depends on more than the NID: a receipt content type gives
  // signed-receipt, and otherwise a list that is present gives signed-data. Compressed data
  // changes the file name to smime.p7z, and a type with no label omits the parameter.
  const Case cases[] = {
      {NID_pkcs7_envelopedData, 0, false, 0,
       "Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"\n"},
      {NID_pkcs7_signedData, NID_id_smime_ct_receipt, true, 0,
       "Content-Type: application/pkcs7-mime; smime-type=signed-receipt; name=\"smime.p7m\"\n"},
      {NID_pkcs7_signedData, 0, true, SMIME_OLDMIME,
       "Content-Type: application/x-pkcs7-mime; smime-type=signed-data; name=\"smime.p7m\"\n"},
      {NID_id_smime_ct_compressedData, 0, false, SMIME_CRLFEOL,
       "Content-Type: application/pkcs7-mime; smime-type=compressed-data; name=\"smime.p7z\"\r\n"},
      {NID_pkcs7_data, 0, false, 0, "Content-Type: application/pkcs7-mime; name=\"smime.p7m\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_line);
    // An empty list is enough, because what matters for the label is whether a list was passed at
    // all.
    STACK_OF(X509_ALGOR)* algs = c.mdalgs ? sk_X509_ALGOR_new_null() : nullptr;
    ASSERT_EQ(SMIME_write_ASN1(out_, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, c.flags, c.ctype, c.econt,
                               algs, Signed_item()),
              1);
    sk_X509_ALGOR_free(algs);
    const std::string message = take_text(out_);
    EXPECT_NE(message.find(c.type_line), std::string::npos) << message;
    const char* file = c.ctype == NID_id_smime_ct_compressedData ? "smime.p7z" : "smime.p7m";
    EXPECT_NE(message.find(std::string("filename=\"") + file + "\""), std::string::npos);
  }
}

TEST_F(SmimeTest, StreamedOpaqueMessageCarriesTheCanonicalContent) {
  // value_ has no content yet; the callback creates the field and the streamed bytes fill its
  // place in the output.
  BIO* data = text_bio("first\nsecond\n");
  ASSERT_EQ(SMIME_write_ASN1(out_, reinterpret_cast<ASN1_VALUE*>(value_), data, SMIME_STREAM | mime_flag_text,
                             NID_pkcs7_signedData, 0, nullptr, Signed_item()),
            1);
  BIO_free(data);
  const std::string message = take_text(out_);
  Signed* back = read(message);
  ASSERT_NE(back, nullptr);
  // The text flag puts a header of its own before the content, and each LF becomes CR LF. The
  // digest is taken after both changes, so it covers these bytes and not the ones that were passed
  // in.
  const std::string content = "Content-Type: text/plain\r\n\r\nfirst\r\nsecond\r\n";
  EXPECT_EQ(text_of(back->content), content);
  EXPECT_EQ(hex_of(back->digest), sha256_hex(content));
  asn1::release(back, Signed_item());
}

TEST_F(SmimeTest, DetachedMessageRoundTripsWithItsContent) {
  struct Case {
    int flags;
    const char* eol;
    const char* prefix;
  };
  // The flags change the line ends of the MIME framing and the prefix of the signature's type. The
  // content itself has CR LF in all three cases.
  for (const Case c : {Case{0, "\n", "application/pkcs7-"}, Case{SMIME_CRLFEOL, "\r\n", "application/pkcs7-"},
                       Case{SMIME_OLDMIME, "\n", "application/x-pkcs7-"}}) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(write_detached(out_, "line one\nline two\n", c.flags | mime_flag_text,
                             mdalgs({EVP_sha256(), EVP_sha1()})),
              1);
    // The next turn's mdalgs call would lose this list, and the reset below keeps TearDown from
    // freeing it a second time.
    sk_X509_ALGOR_pop_free(mdalgs_, [](X509_ALGOR* a) { X509_ALGOR_free(a); });
    mdalgs_ = nullptr;
    const std::string message = take_text(out_);
    // The boundary is random, so it is taken from the message before the expected text is built.
    const std::string bound = boundary_of(message);
    const std::string eol = c.eol;
    // A delimiter line is two dashes followed by the boundary, whose own four dashes make six. The
    // line end just before the second delimiter belongs to that delimiter and not to the content,
    // which already ends in CR LF.
    const std::string expected_start = "MIME-Version: 1.0" + eol + "Content-Type: multipart/signed; protocol=\"" +
                                       c.prefix + "signature\"; micalg=\"sha-256,sha1\"; boundary=\"----" + bound +
                                       "\"" + eol + eol + "This is an S/MIME signed message" + eol + eol +
                                       "------" + bound + eol +
                                       "Content-Type: text/plain\r\n\r\nline one\r\nline two\r\n" + eol + "------" +
                                       bound + eol + "Content-Type: " + c.prefix + "signature; name=\"smime.p7s\"" +
                                       eol + "Content-Transfer-Encoding: base64" + eol +
                                       "Content-Disposition: attachment; filename=\"smime.p7s\"" + eol + eol;
    EXPECT_EQ(message.substr(0, expected_start.size()), expected_start);
    const std::string closing = eol + "------" + bound + "--" + eol + eol;
    EXPECT_EQ(message.substr(message.size() - closing.size()), closing);

    BIO* bcont = nullptr;
    Signed* back = read(message, &bcont);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(bcont, nullptr);
    const std::string content = take_text(bcont);
    EXPECT_EQ(content, "Content-Type: text/plain\r\n\r\nline one\r\nline two\r\n");
    // The digest the callback stored covers exactly the content handed back
    // (Python's parser gives the lines with LF ends).
    EXPECT_EQ(hex_of(back->digest), sha256_hex(content));
    // The signature carries no content of its own; the text came back through bcont alone.
    EXPECT_EQ(back->content, nullptr);
    BIO_free(bcont);
    // The expected listing spells out the current type names, so it is compared for the plain case
    // only.
    if (c.flags == 0 && python_at_hand()) {
      EXPECT_EQ(python_reading(message),
                "m type multipart/signed\n"
                "m param protocol application/pkcs7-signature\n"
                "m param micalg sha-256,sha1\n"
                "m param boundary ----" + bound + "\n"
                "m defects 0\n"
                "m.0 type text/plain\n"
                "m.0 defects 0\n"
                "m.0 body 'line one\\nline two\\n'\n"
                "m.1 type application/pkcs7-signature\n"
                "m.1 param name smime.p7s\n"
                "m.1 filename smime.p7s\n"
                "m.1 defects 0\n"
                "m.1 decoded " + der_hex(back) + "\n");
    }
    asn1::release(back, Signed_item());
  }
}

TEST_F(SmimeTest, BoundaryIsThirtyTwoHexDigitsFromTheRandomStream) {
  ASSERT_EQ(write_detached(out_, "x\n", 0), 1);
  const std::string bound = boundary_of(take_text(out_));
  // boundary_of takes up to 32 characters whatever they are. A shorter boundary would pull in the
  // closing quote and be caught by the digit check below.
  ASSERT_EQ(bound.size(), 32u);
  EXPECT_EQ(bound.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Without random bytes nothing is written.
  qz_test::fail_next_draws(1);
  // The random draw comes before the first header is written, so a failure leaves the output empty
  // instead of cut off.
  EXPECT_EQ(write_detached(out_, "x\n", 0), 0);
  EXPECT_TRUE(take_text(out_).empty());
}

TEST_F(SmimeTest, ReusedDigestCopiesTheContentWithoutTheCallback) {
  // An item without a callback cannot sign detached content ...
  ASN1_OCTET_STRING* plain = ASN1_OCTET_STRING_new();
  BIO* data = text_bio("a\n");
  // The refusal comes before the data is read, which is why the same BIO can supply the content to
  // the second call.
  EXPECT_EQ(SMIME_write_ASN1(out_, reinterpret_cast<ASN1_VALUE*>(plain), data, mime_flag_detached, NID_pkcs7_signedData,
                             0, nullptr, ASN1_OCTET_STRING_item()),
            0);
  EXPECT_TRUE(queue_has(ASN1_R_STREAMING_NOT_SUPPORTED));
  // ... but re-using a digest made before needs none.
  take_text(out_);
  EXPECT_EQ(SMIME_write_ASN1(out_, reinterpret_cast<ASN1_VALUE*>(plain), data, mime_flag_detached | mime_flag_reuse_digest,
                             NID_pkcs7_signedData, 0, nullptr, ASN1_OCTET_STRING_item()),
            1);
  const std::string message = take_text(out_);
  // The first LF ends the blank line after the part's delimiter, so no text header was added. Then
  // come the canonical content, the line end that belongs to the delimiter, and the delimiter
  // itself.
  EXPECT_NE(message.find("\na\r\n\n------"), std::string::npos) << message;
  BIO_free(data);
  ASN1_OCTET_STRING_free(plain);
}

// ---- The micalg list ----

std::string micalg_of(const std::string& message) {
  // The 8 skips micalg= and its opening quote.
  const size_t at = message.find("micalg=\"") + 8;
  return message.substr(at, message.find('"', at) - at);
}

// A digest whose control slot names it for S/MIME, or refuses.
int named_ctrl(EVP_MD_CTX*, int cmd, int, void* p2) {
  // -2 is the usual answer of a control slot for a command it does not know, and the writer takes
  // it as having no name to offer. The name itself is allocated because nothing here keeps a
  // pointer with which to free it.
  if (cmd != 2) return -2;
  *static_cast<char**>(p2) = CRYPTO_strdup("x-own-name", __FILE__, __LINE__);
  return 1;
}
// Zero is neither success nor -2, so it counts as a refusal.
int refusing_ctrl(EVP_MD_CTX*, int, int, void*) { return 0; }

TEST_F(SmimeTest, MicalgNamesTheDigestsInOrder) {
  struct Case {
    std::vector<int> nids;
    const char* micalg;
  };
  // A GOST name closes the list: the sha1 after gostr3411-94 and the sha256 after
  // gostr3411-2012-512 do not appear. In the unknown case the comma is written for the second
  // nameless digest, which then adds no text, and sha1 follows directly.
  const Case cases[] = {
      {{NID_sha256, NID_sha1}, "sha-256,sha1"},
      {{NID_md5, NID_sha384, NID_sha512}, "md5,sha-384,sha-512"},
      {{NID_GOST_R_34_11_94, NID_sha1}, "gostr3411-94"},
      {{NID_sha1, NID_GOST_R_34_11_2012_with_512_bit_hash, NID_sha256}, "sha1,gostr3411-2012-512"},
      // Unknown digests are named once; the name after a nameless one
      // takes no comma.
      {{NID_sha224, NID_sha3_256, NID_sha1}, "unknown,sha1"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.micalg);
    // Built from NIDs instead of through mdalgs, so the list can name algorithms for which the
    // test holds no EVP_MD.
    STACK_OF(X509_ALGOR)* algs = sk_X509_ALGOR_new_null();
    for (int nid : c.nids) {
      X509_ALGOR* alg = X509_ALGOR_new();
      X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr);
      sk_X509_ALGOR_push(algs, alg);
    }
    ASSERT_EQ(write_detached(out_, "x\n", 0, algs), 1);
    EXPECT_EQ(micalg_of(take_text(out_)), c.micalg);
    sk_X509_ALGOR_pop_free(algs, [](X509_ALGOR* a) { X509_ALGOR_free(a); });
  }
}

TEST_F(SmimeTest, MicalgAsksTheDigestForItsName) {
  // As an engine's GOST digests do.
  EVP_MD* own = EVP_MD_meth_new(NID_GOST_R_34_11_2012_with_256_bit_hash, NID_undef);
  EVP_MD_meth_set_ctrl(own, named_ctrl);
  EVP_MD* refusing = EVP_MD_meth_new(NID_GOST_R_34_11_94, NID_undef);
  EVP_MD_meth_set_ctrl(refusing, refusing_ctrl);
  // The writer sees only algorithm identifiers, so the digests must be registered for it to find
  // them and call their control slots.
  ASSERT_EQ(EVP_add_digest(own), 1);
  ASSERT_EQ(EVP_add_digest(refusing), 1);
  // A control slot that answers neither a name nor "no name" ends the list.
  ASSERT_EQ(write_detached(out_, "x\n", 0, mdalgs({EVP_sha1(), own, refusing, EVP_sha256()})), 1);
  // The comma goes out before the digest is asked for its name. The refusing digest therefore
  // leaves a trailing comma, and SHA-256 after it is never reached.
  EXPECT_EQ(micalg_of(take_text(out_)), "sha1,x-own-name,");
  EVP_MD_meth_free(own);
  EVP_MD_meth_free(refusing);
}

// ---- Reading: headers, parts and what is refused ----

std::string b64_of(Signed* value) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* b64 = BIO_push(BIO_new(BIO_f_base64()), mem);
  ASN1_item_i2d_bio(Signed_item(), b64, value);
  // Base64 works in groups of three bytes, so the filter holds back the remainder until it is
  // flushed. Without this the end of the text would be missing.
  static_cast<void>(BIO_flush(b64));
  // Detaching the filter first lets it be freed while mem stays valid for reading.
  BIO_pop(b64);
  BIO_free(b64);
  std::string text = take_text(mem);
  BIO_free(mem);
  return text;
}

TEST_F(SmimeTest, HeaderParserFoldsQuotesAndCase) {
  BIO* in = text_bio(
      "Content-Type: Multipart/Signed; Protocol=\"application/pkcs7-signature\";\r\n"
      "\tmicalg = sha1 ; boundary=\"AbC;d\"\r\n"
      "X-One: \"x\"\n"
      "X-Other: v (a;b); p=1\n"
      "X-Empty: a; q=\"b\"; r=\"\"\n"
      "content-type: text/plain\n"
      "No colon here\n"
      "\n"
      "Body: not a header\n");
  TOLVANE_STACK* headers = mime_parse_hdr(in);
  ASSERT_NE(headers, nullptr);
  // The tab-indented line continues Content-Type and is not counted; the line without a colon
  // yields no header. That leaves Content-Type, X-One, X-Other, X-Empty and the second
  // content-type.
  ASSERT_EQ(TOLVANE_sk_num(headers), 5);
  // A header found by name is the first of that name.
  const SMIME_HEADER* type = mime_hdr_find(headers, "content-type");
  ASSERT_NE(type, nullptr);
  // Header names, the main value and parameter names are lowered in case. Parameter values are
  // not: the boundary stays AbC;d, since boundaries are compared exactly. The semicolon inside its
  // quotes does not split it.
  EXPECT_STREQ(type->value, "multipart/signed");
  struct Param {
    const char* name;
    const char* value;
  };
  const Param expected[] = {{"protocol", "application/pkcs7-signature"}, {"micalg", "sha1"}, {"boundary", "AbC;d"}};
  ASSERT_EQ(TOLVANE_sk_num(type->params), 3);
  for (int i = 0; i < 3; ++i) {
    const auto* param = static_cast<const SMIME_PARAM*>(TOLVANE_sk_value(type->params, i));
    EXPECT_STREQ(param->name, expected[i].name);
    EXPECT_STREQ(param->value, expected[i].value);
  }
  // A quoted value of one character is dropped, as is an empty one.
  EXPECT_EQ(mime_hdr_find(headers, "x-one")->value, nullptr);
  // A ";" inside a comment does not end the value.
  const SMIME_HEADER* other = mime_hdr_find(headers, "x-other");
  EXPECT_STREQ(other->value, "v (a;b)");
  EXPECT_STREQ(mime_param_find(other, "p")->value, "1");
  const SMIME_HEADER* empty = mime_hdr_find(headers, "x-empty");
  EXPECT_EQ(mime_param_find(empty, "q")->value, nullptr);
  EXPECT_EQ(mime_param_find(empty, "r")->value, nullptr);
  mime_headers_free(headers);
  // The parse stopped at the empty line.
  char rest[64] = {};
  // The parser must leave the body unread, because the caller goes on reading the same BIO from
  // here.
  BIO_gets(in, rest, sizeof rest);
  EXPECT_STREQ(rest, "Body: not a header\n");
  BIO_free(in);
}

TEST_F(SmimeTest, MultipartSplitterKeepsThePartsApart) {
  // A signature of two base64 lines: the part ends without a line end, and
  // the base64 filter needs one after the first line it decodes.
  const std::string digest(64, 'Z');
  // The value encodes to 71 bytes: 2 of sequence header, 3 of version and 66 of digest. A base64
  // line holds 48 bytes, so the signature takes two lines.
  ASN1_OCTET_STRING_set(value_->digest, reinterpret_cast<const unsigned char*>(digest.data()), 64);
  const std::string sig = b64_of(value_);
  const std::string sig_part = "Content-Type: application/pkcs7-signature\n\n" + sig;
  struct Case {
    const char* name;
    std::string body;
    const char* content;
  };
  // The line end before a delimiter belongs to the delimiter, so the content ends at "second"
  // without one; inner line ends come back as CR LF. Text before the first delimiter and after the
  // closing one is ignored. A delimiter counts only at the start of a line and with both dashes,
  // so "x --b1 y" and "-b1" are content.
  const Case cases[] = {
      {"preamble, epilogue and LF lines",
       "preamble\n--b1\nfirst\n\nsecond\n--b1\n" + sig_part + "--b1--\nepilogue\n", "first\r\n\r\nsecond"},
      {"CR LF lines", "--b1\r\nfirst\r\nsecond\r\n--b1\r\n" + sig_part + "--b1--\r\n", "first\r\nsecond"},
      {"the boundary inside a line", "--b1\nx --b1 y\n-b1\n--b1\n" + sig_part + "--b1--\n", "x --b1 y\r\n-b1"},
      {"empty content", "--b1\n\n--b1\n" + sig_part + "--b1--\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BIO* bcont = nullptr;
    Signed* back = read("Content-Type: multipart/signed; boundary=b1\n\n" + c.body, &bcont);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(take_text(bcont), c.content);
    BIO_free(bcont);
    asn1::release(back, Signed_item());
  }
}

TEST_F(SmimeTest, RefusedMessagesSayWhy) {
  const std::string sig = b64_of(value_);
  const std::string good_sig = "Content-Type: application/pkcs7-signature\n\n" + sig;
  const std::string multipart = "Content-Type: multipart/signed; boundary=\"Bd\"\n\n";
  struct Case {
    const char* name;
    std::string message;
    int reason;
    const char* data;
  };
  // A signed message needs exactly two parts and a closing delimiter, so one part, three parts or
  // a missing end share a reason. In the case test the header says bd while the lines say Bd, so
  // no delimiter matches. AAAA is valid base64 for three zero bytes, which reach the decoder and
  // do not form the expected sequence.
  const Case cases[] = {
      {"no content type", "Subject: x\n\n", ASN1_R_NO_CONTENT_TYPE, nullptr},
      {"content type without a value", "Content-Type:\n\n", ASN1_R_NO_CONTENT_TYPE, nullptr},
      {"other type", "Content-Type: Text/Plain\n\nhello\n", ASN1_R_INVALID_MIME_TYPE, "type: text/plain"},
      {"opaque body not base64 DER", "Content-Type: application/pkcs7-mime\n\n!!!!\n", ASN1_R_ASN1_PARSE_ERROR,
       nullptr},
      {"no boundary", "Content-Type: multipart/signed; micalg=sha1\n\n", ASN1_R_NO_MULTIPART_BOUNDARY, nullptr},
      {"one part", multipart + "--Bd\ncontent\n--Bd--\n", ASN1_R_NO_MULTIPART_BODY_FAILURE, nullptr},
      {"three parts", multipart + "--Bd\na\n--Bd\n" + good_sig + "--Bd\nc\n--Bd--\n",
       ASN1_R_NO_MULTIPART_BODY_FAILURE, nullptr},
      {"no closing boundary", multipart + "--Bd\na\n--Bd\n" + good_sig, ASN1_R_NO_MULTIPART_BODY_FAILURE, nullptr},
      {"boundary case differs", "Content-Type: multipart/signed; boundary=\"bd\"\n\n--Bd\na\n--Bd\n" + good_sig +
                                    "--Bd--\n",
       ASN1_R_NO_MULTIPART_BODY_FAILURE, nullptr},
      {"signature without type", multipart + "--Bd\na\n--Bd\n\n" + sig + "--Bd--\n", ASN1_R_NO_SIG_CONTENT_TYPE,
       nullptr},
      {"signature of another type", multipart + "--Bd\na\n--Bd\nContent-Type: text/plain\n\n" + sig + "--Bd--\n",
       ASN1_R_SIG_INVALID_MIME_TYPE, "type: text/plain"},
      {"signature not DER", multipart + "--Bd\na\n--Bd\nContent-Type: application/pkcs7-signature\n\nAAAA\n--Bd--\n",
       ASN1_R_ASN1_SIG_PARSE_ERROR, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    // Starts as a non-null value that must not be followed, so the check below proves that a
    // refused read resets the caller's pointer and does not merely leave it alone.
    BIO* bcont = reinterpret_cast<BIO*>(&bcont);
    EXPECT_EQ(read(c.message, &bcont), nullptr);
    EXPECT_EQ(bcont, nullptr);
    // The reason is the last one raised, under SMIME_read_ASN1.
    const char* data = nullptr;
    int flags = 0;
    unsigned long e = 0;
    // The queue returns the oldest error first, so draining it leaves the last one raised in e.
    // Lower layers may have queued their own errors before it.
    for (unsigned long next; (next = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) != 0;) e = next;
    EXPECT_EQ(ERR_GET_FUNC(e), ASN1_F_SMIME_READ_ASN1);
    EXPECT_EQ(ERR_GET_REASON(e), c.reason);
    if (c.data != nullptr) EXPECT_STREQ(data, c.data);
  }
}

// The message has no Content-Transfer-Encoding header, and the body is still decoded as base64.
TEST_F(SmimeTest, OpaqueTypeIsReadWhateverItsCase) {
  Signed* back = read("MIME-Version: 1.0\nCONTENT-TYPE: Application/X-PKCS7-MIME; smime-type=signed-data\n\n" +
                      b64_of(value_));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_hex(back), der_hex(value_));
  asn1::release(back, Signed_item());
}

TEST_F(SmimeTest, MessageRefoldedByPythonIsRead) {
  QZ_REQUIRE_PEER(host_tools_at_hand("python3"), "python3");
  ASSERT_EQ(write_detached(out_, "hello\nworld\n", mime_flag_text, mdalgs({EVP_sha256()})), 1);
  const std::string dir = ::testing::TempDir();
  const std::string msg_path = dir + "qz_smime_ours_" + std::to_string(getpid()) + ".eml";
  const std::string ours = take_text(out_);
  FILE* f = std::fopen(msg_path.c_str(), "wb");
  std::fwrite(ours.data(), 1, ours.size(), f);
  std::fclose(f);
  // Python parses our message and writes it again with its headers folded
  // at 60 characters.
  const std::string script_path = dir + "qz_smime_refold_" + std::to_string(getpid()) + ".py";
  f = std::fopen(script_path.c_str(), "w");
  std::fputs(
      "import email, sys\n"
      "from email import policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
      "sys.stdout.write(m.as_string(policy=policy.default.clone(max_line_length=60)))\n",
      f);
  std::fclose(f);
  const std::string message = run("python3 " + script_path + " " + msg_path);
  std::remove(msg_path.c_str());
  std::remove(script_path.c_str());
  // Makes sure that Python did fold the header at the boundary parameter. Otherwise the message
  // could be read without a continuation line ever being tested.
  ASSERT_NE(message.find(";\n boundary=\"----"), std::string::npos) << "expected a folded header:\n" << message;
  BIO* bcont = nullptr;
  Signed* back = read(message, &bcont);
  ASSERT_NE(back, nullptr) << message;
  const std::string content = take_text(bcont);
  EXPECT_EQ(content, "Content-Type: text/plain\r\n\r\nhello\r\nworld\r\n");
  // The stored digest was made before Python rewrote the message. It still matches because the
  // reader restores the CR LF line ends that were hashed.
  EXPECT_EQ(hex_of(back->digest), sha256_hex(content));
  BIO_free(bcont);
  asn1::release(back, Signed_item());
}

// ---- Text bodies and the line-end copy ----

TEST_F(SmimeTest, TextBodyIsCheckedAndCopied) {
  BIO* in = text_bio("Content-Type: TEXT/plain; charset=us-ascii\r\n\r\nbody line\r\n");
  EXPECT_EQ(SMIME_text(in, out_), 1);
  // The headers and the empty line after them are consumed, and only the body reaches the output.
  EXPECT_EQ(take_text(out_), "body line\r\n");
  BIO_free(in);
  in = text_bio("Content-Type: text/html\n\n<p>\n");
  EXPECT_EQ(SMIME_text(in, out_), 0);
  EXPECT_TRUE(queue_has(ASN1_R_INVALID_MIME_TYPE));
  BIO_free(in);
  in = text_bio("Subject: none\n\nx\n");
  EXPECT_EQ(SMIME_text(in, out_), 0);
  // SMIME_text reports a missing type under a reason of its own, different from the one
  // SMIME_read_ASN1 uses.
  EXPECT_TRUE(queue_has(ASN1_R_MIME_NO_CONTENT_TYPE));
  BIO_free(in);
}

TEST_F(SmimeTest, CrlfCopyCanonicalisesLineEnds) {
  struct Case {
    int flags;
    std::string in;
    std::string out;
  };
  // An existing CR LF is not doubled, and a last line without an end gets none. In the ASCII mode
  // empty lines are held back: after "a", two of them appear once "b" arrives, while the one after
  // "b" is dropped. The long line shows that it gets a single line end however many pieces it is
  // read in.
  const Case cases[] = {
      {0, "abc\nde\r\n\nlast", "abc\r\nde\r\n\r\nlast"},
      {mime_flag_text, "a\n", "Content-Type: text/plain\r\n\r\na\r\n"},
      {mime_flag_binary, "a\nb\r\n\n", "a\nb\r\n\n"},
      // Trailing blanks go; empty lines wait for text and never end the copy.
      {mime_flag_ascii_crlf, "abc  \r\n\r\n\r\n", "abc\r\n"},
      {mime_flag_ascii_crlf, "a \n\n\nb\n\n", "a\r\n\r\n\r\nb\r\n"},
      {0, std::string(1500, 'x') + "\n", std::string(1500, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    BIO* in = text_bio(c.in);
    EXPECT_EQ(SMIME_crlf_copy(in, out_, c.flags), 1);
    EXPECT_EQ(take_text(out_), c.out);
    BIO_free(in);
  }
}

// ---- Streamed and PEM output ----

TEST_F(SmimeTest, StreamedOutputMatchesTheDefiniteForm) {
  BIO* in = text_bio("abc\n");
  // The binary flag keeps the lone LF, so the content and the digest are compared with the input
  // unchanged.
  ASSERT_EQ(i2d_ASN1_bio_stream(out_, reinterpret_cast<ASN1_VALUE*>(value_), in, SMIME_STREAM | mime_flag_binary,
                                Signed_item()),
            1);
  BIO_free(in);
  const std::string ber = take_text(out_);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ber.data());
  // The stream uses indefinite lengths, so it is decoded and compared by field; its bytes would
  // differ from the definite encoding.
  Signed* back = asn1::d2i<Signed>(nullptr, &p, static_cast<long>(ber.size()), Signed_item());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(text_of(back->content), "abc\n");
  EXPECT_EQ(hex_of(back->digest), sha256_hex("abc\n"));
  asn1::release(back, Signed_item());
  // Without content nothing goes through the filter, which then writes
  // neither the value's start nor its end: a failure, not an empty success.
  in = text_bio("");
  EXPECT_EQ(i2d_ASN1_bio_stream(out_, reinterpret_cast<ASN1_VALUE*>(value_), in, SMIME_STREAM, Signed_item()), 0);
  EXPECT_TRUE(take_text(out_).empty());
  BIO_free(in);
  // An item that cannot stream fails before anything is written.
  ASN1_OCTET_STRING* plain = ASN1_OCTET_STRING_new();
  EXPECT_EQ(i2d_ASN1_bio_stream(out_, reinterpret_cast<ASN1_VALUE*>(plain), nullptr, SMIME_STREAM,
                                ASN1_OCTET_STRING_item()),
            0);
  EXPECT_TRUE(queue_has(ERR_R_MALLOC_FAILURE));
  EXPECT_TRUE(take_text(out_).empty());
  ASN1_OCTET_STRING_free(plain);
}

TEST_F(SmimeTest, PemStreamFramesTheBase64) {
  ASSERT_EQ(PEM_write_bio_ASN1_stream(out_, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, 0, "SIGNED",
                                      Signed_item()),
            1);
  // b64_of breaks its lines as the PEM writer does, so the body can be compared as it is.
  EXPECT_EQ(take_text(out_), "-----BEGIN SIGNED-----\n" + b64_of(value_) + "-----END SIGNED-----\n");
}

// ---- A failing stream fails each writer ----

TEST_F(SmimeTest, EveryWriterReportsAFailedWrite) {
  struct Writer {
    const char* name;
    std::function<int(BIO*)> write;
  };
  // Each function builds its own input, since a run consumes it and the loop below calls the same
  // function many times.
  const Writer writers[] = {
      {"multipart", [&](BIO* out) { return write_detached(out, "one\ntwo\n", mime_flag_text); }},
      {"opaque",
       [&](BIO* out) {
         return SMIME_write_ASN1(out, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, 0, NID_pkcs7_signedData, 0,
                                 nullptr, Signed_item());
       }},
      {"opaque streamed",
       [&](BIO* out) {
         BIO* data = text_bio("streamed content\n");
         int ret = SMIME_write_ASN1(out, reinterpret_cast<ASN1_VALUE*>(value_), data, SMIME_STREAM,
                                    NID_pkcs7_signedData, 0, nullptr, Signed_item());
         BIO_free(data);
         return ret;
       }},
      {"DER stream",
       [&](BIO* out) {
         return i2d_ASN1_bio_stream(out, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, 0, Signed_item());
       }},
      {"indefinite stream",
       [&](BIO* out) {
         BIO* data = text_bio("abc\n");
         int ret = i2d_ASN1_bio_stream(out, reinterpret_cast<ASN1_VALUE*>(value_), data, SMIME_STREAM,
                                       Signed_item());
         BIO_free(data);
         return ret;
       }},
      {"PEM",
       [&](BIO* out) {
         return PEM_write_bio_ASN1_stream(out, reinterpret_cast<ASN1_VALUE*>(value_), nullptr, 0, "SIGNED",
                                          Signed_item());
       }},
      {"text",
       [&](BIO* out) {
         BIO* in = text_bio("Content-Type: text/plain\n\nsome text\n");
         int ret = SMIME_text(in, out);
         BIO_free(in);
         return ret;
       }},
      {"line-end copy",
       [&](BIO* out) {
         BIO* in = text_bio("a\nb\n");
         int ret = SMIME_crlf_copy(in, out, 0);
         BIO_free(in);
         return ret;
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    // The first run has room for one megabyte, more than any of these writers needs, and so
    // measures the length of the complete output.
    limited_sink unlimited{1 << 20, 0};
    BIO* sink = limited(&unlimited);
    ASSERT_EQ(w.write(sink), 1);
    BIO_free(sink);
    const int full = unlimited.taken;
    // A length of zero would make the loop below empty and let the writer pass without being
    // tested.
    ASSERT_GT(full, 0);
    // Cuts the stream at each length short of the complete one: an output of 10 bytes would be
    // tried with limits 0 to 9. This relies on repeated runs giving the same length, which holds
    // for the multipart case because its random boundary has a fixed size.
    for (int limit = 0; limit < full; ++limit) {
      limited_sink cut{limit, 0};
      sink = limited(&cut);
      EXPECT_EQ(w.write(sink), 0) << "stream cut after " << limit << " of " << full << " bytes";
      BIO_free(sink);
    }
    ERR_clear_error();
  }
}

}  // namespace

// ---- Running out of memory ----

class SmimeAllocationTest : public qz_test::OpenerTest {};

// Every failed allocation fails the read whole: no value, no content and
// nothing left behind.
TEST_F(SmimeAllocationTest, ReadingFailsWholeOnEveryFailedAllocation) {
  using qz_test::counting_allocator;
  // Installed first, so that the blocks counted below are both allocated and released through the
  // counter.
  ASSERT_TRUE(counting_allocator::install());
  std::string content;
  // Sixty lines make the content large enough that its buffer has to grow during the read, which
  // puts those later allocations among the ones that are made to fail.
  for (int i = 0; i < 60; ++i) content += "line " + std::to_string(i) + " of the content, long enough to grow\n";
  // The signature part holds SHA-1's algorithm identifier.
  const std::string message =
      "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\";\n boundary=\"XYZ\"\n\n--XYZ\n" +
      content + "--XYZ\nContent-Type: application/pkcs7-signature\n\nMAkGBSsO\nAwIaBQA=\n--XYZ--\n";
  // Allows one more allocation on each turn, so the failure moves on through the read step by
  // step. The loop ends with the first turn in which the read has enough.
  for (int succeeding = 0;; ++succeeding) {
    // The input is built before the limit is set, and the count of live blocks is taken after it,
    // so neither its allocations nor its blocks affect the result.
    BIO* in = text_bio(message);
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    BIO* bcont = nullptr;
    auto* alg = static_cast<X509_ALGOR*>(static_cast<void*>(SMIME_read_ASN1(in, &bcont, X509_ALGOR_item())));
    // Lifts the limit again, so that the checks and the clean-up below can allocate freely.
    counting_allocator::allocations_left = -1;
    if (alg != nullptr) {
      EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_sha1);
      std::string expected;
      for (size_t at = 0; at < content.size();) {
        const size_t nl = content.find('\n', at);
        // Every line end becomes CR LF except the last, which belongs to the delimiter that
        // follows and is dropped.
        expected += content.substr(at, nl - at) + (nl + 1 < content.size() ? "\r\n" : "");
        at = nl + 1;
      }
      EXPECT_EQ(take_text(bcont), expected);
      BIO_free(bcont);
      X509_ALGOR_free(alg);
      BIO_free(in);
      break;
    }
    EXPECT_EQ(bcont, nullptr) << succeeding;
    // Compared while the input BIO is still alive, as it was when the first count was taken; a
    // higher number would mean that the failed read kept a block.
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
    BIO_free(in);
    ERR_clear_error();
  }
}
