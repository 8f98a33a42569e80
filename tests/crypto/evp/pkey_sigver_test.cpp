// Digest signing and verification with key methods of the tests' own of
// each kind: one that signs the digest, one that works from the digest
// context, a custom one that takes the data over (as MACs do), and a
// one-shot one that sees the whole message.
#include <string>
#include <vector>

#include "pkey_test_method.h"

namespace {

using pkey_test::expect_no_error;
using pkey_test::expect_only_error;
using pkey_test::Material;
using pkey_test::probe;
using pkey_test::test_type;

// What the key methods of this file saw.
struct Seen {
  // Grows by one entry per call of echo. The size queries of signctx and mac_signctx return before
  // echo, so they leave no trace here.
  std::vector<std::string> signed_inputs;  // what sign, signctx or digestsign produced from
  // Kept in order of arrival, repeats included, so that a test can compare the whole sequence of
  // an init.
  std::vector<int> ctrl_cmds;
  const void* md_ctrl = nullptr;  // the digest announced with EVP_PKEY_CTRL_MD
  std::string mac_data;           // what the custom method's update received
  // Counts inits for verification too, since use() registers signctx_init for both directions of
  // the context signer.
  int signctx_init_calls = 0;
};

// The slots are plain function pointers and get no test object, so what they see goes through this
// one object. SetUp replaces it before each test.
Seen seen;

// The reference value for the signatures. The string is built with an explicit length because a
// digest may contain zero bytes: SHA-256 gives 32 characters whatever their values.
std::string digest_of(const std::string& message, const EVP_MD* md) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(message.data(), message.size(), out, &n, md, nullptr), 1);
  return std::string(reinterpret_cast<char*>(out), n);
}

// Signatures are their input, so that a test sees what was signed.
int echo(unsigned char* sig, size_t* siglen, const std::string& input) {
  // The value of *siglen on entry is not consulted, so a buffer passed here must have room for the
  // whole input.
  if (sig != nullptr) input.copy(reinterpret_cast<char*>(sig), input.size());
  *siglen = input.size();
  seen.signed_inputs.push_back(input);
  return 1;
}

// A null tbs becomes an empty string whatever tbslen says, since a string must not be built from a
// null pointer with a non-zero length.
int sign(EVP_PKEY_CTX*, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen) {
  return echo(sig, siglen, std::string(reinterpret_cast<const char*>(tbs), tbs != nullptr ? tbslen : 0));
}

int verify(EVP_PKEY_CTX*, const unsigned char* sig, size_t siglen, const unsigned char* tbs, size_t tbslen) {
  // The lengths are compared first, so std::equal reads no further than the shorter buffer allows.
  // A signature is right when it is the digest itself.
  return siglen == tbslen && std::equal(sig, sig + siglen, tbs) ? 1 : 0;
}

int ctrl(EVP_PKEY_CTX*, int cmd, int, void* p2) {
  seen.ctrl_cmds.push_back(cmd);
  // Only the pointer is kept. Tests compare it with what EVP_sha256() or EVP_sha1() returns, so
  // the digest's identity is checked and not its contents.
  if (cmd == EVP_PKEY_CTRL_MD) seen.md_ctrl = p2;
  return 1;
}

// Works from the digest context: finishes it and signs the digest.
int signctx_init(EVP_PKEY_CTX*, EVP_MD_CTX*) {
  ++seen.signctx_init_calls;
  return 1;
}
int signctx(EVP_PKEY_CTX*, unsigned char* sig, size_t* siglen, EVP_MD_CTX* mctx) {
  // The query must return before the final below, or asking for the size would finish the digest.
  // The 32 is the length of a SHA-256 digest, which the context signer's test uses.
  if (sig == nullptr) {
    *siglen = 32;
    return 1;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // This finishes mctx for good. The test updates its own context after a signature and signs
  // again, which works because the context that arrives here is a copy.
  if (!EVP_DigestFinal_ex(mctx, md, &n)) return 0;
  return echo(sig, siglen, std::string(reinterpret_cast<char*>(md), n));
}
int verifyctx(EVP_PKEY_CTX*, const unsigned char* sig, size_t siglen, EVP_MD_CTX* mctx) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A digest that cannot be finished gives -1, which keeps it apart from the 0 of a signature that
  // does not match.
  if (!EVP_DigestFinal_ex(mctx, md, &n)) return -1;
  return siglen == n && std::equal(sig, sig + siglen, md) ? 1 : 0;
}

// Takes the data over, as a MAC does; its state is the data seen so far,
// which the context's copy duplicates.
int mac_update(EVP_MD_CTX* mctx, const void* data, size_t count) {
  // An update function is handed the digest context alone, so the string is reached through the
  // public-key context attached to it. mac_init or mac_copy must have stored it before.
  auto* state = static_cast<std::string*>(EVP_PKEY_CTX_get_data(EVP_MD_CTX_pkey_ctx(mctx)));
  state->append(static_cast<const char*>(data), count);
  return 1;
}
int mac_init(EVP_PKEY_CTX* ctx) {
  // The public-key context holds the only pointer to this string, and mac_cleanup deletes it.
  EVP_PKEY_CTX_set_data(ctx, new std::string);
  return 1;
}
int mac_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  ++probe.copy_calls;
  // A failed copy leaves no state: the context's cleanup is not run then.
  if (probe.copy <= 0) return probe.copy;
  // The duplicate gets a string of its own. With a shared pointer both cleanups would delete the
  // same object, and data added to one context would show in the other.
  EVP_PKEY_CTX_set_data(dst, new std::string(*static_cast<std::string*>(EVP_PKEY_CTX_get_data(src))));
  return probe.copy;
}
void mac_cleanup(EVP_PKEY_CTX* ctx) { delete static_cast<std::string*>(EVP_PKEY_CTX_get_data(ctx)); }
int mac_signctx_init(EVP_PKEY_CTX*, EVP_MD_CTX* mctx) {
  // The data goes to the string and not to a digest, so the flag asks for no digest state to be
  // set up.
  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  // From here on, EVP_DigestSignUpdate on this context ends in mac_update.
  EVP_MD_CTX_set_update_fn(mctx, mac_update);
  return 1;
}
int mac_signctx(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX*) {
  // The answer is an upper bound and not the final length: after "key " the signature is 4 bytes
  // long, though the query says 16.
  if (sig == nullptr) {
    *siglen = 16;
    return 1;
  }
  return echo(sig, siglen, *static_cast<std::string*>(EVP_PKEY_CTX_get_data(ctx)));
}

int digestsign(EVP_MD_CTX*, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen) {
  return echo(sig, siglen, std::string(reinterpret_cast<const char*>(tbs), tbslen));
}
int digestverify(EVP_MD_CTX*, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                 size_t tbslen) {
  // "whale" against "whole" passes the length check with 5 bytes each and fails at the third byte,
  // giving 0.
  return siglen == tbslen && std::equal(sig, sig + siglen, tbs) ? 1 : 0;
}

// The kind decides both the flags and the slots in use(). The last two share the custom flag, and
// their tests start without naming a digest.
enum class Kind { digest_signer, context_signer, custom_mac, one_shot };

class DigestSignTest : public pkey_test::PkeyTest {
 protected:
  void SetUp() override {
    // The base comes first: it resets probe and registers the key encoding that new_key relies on.
    PkeyTest::SetUp();
    seen = Seen{};
    mctx_ = EVP_MD_CTX_new();
  }
  void TearDown() override {
    EVP_MD_CTX_free(mctx_);
    // Freeing the key runs the encoding's free slot, which writes to material_, so it has to
    // happen while the fixture still exists. Tests that never call use() pass null here.
    EVP_PKEY_free(pkey_);
    PkeyTest::TearDown();
  }

  // Registers a key method of the kind and makes a key of the test type.
  EVP_PKEY_METHOD* use(Kind kind) {
    // With EVP_PKEY_FLAG_AUTOARGLEN the library answers size queries and checks the room from the
    // key size, which is 64 by default in probe. The other kinds deal with lengths in their own
    // slots.
    const int flags = kind == Kind::digest_signer    ? EVP_PKEY_FLAG_AUTOARGLEN
                      : kind == Kind::context_signer ? 0
                                                     : EVP_PKEY_FLAG_SIGCTX_CUSTOM;
    EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_new(test_type, flags);
    EVP_PKEY_meth_set_ctrl(pmeth, ctrl, nullptr);
    switch (kind) {
      case Kind::digest_signer:
        EVP_PKEY_meth_set_sign(pmeth, nullptr, sign);
        EVP_PKEY_meth_set_verify(pmeth, nullptr, verify);
        // There is no state to duplicate, so the slot merely answers what the test has set:
        // probe.copy = 0 makes copying the context fail.
        EVP_PKEY_meth_set_copy(pmeth, [](EVP_PKEY_CTX*, EVP_PKEY_CTX*) { return probe.copy; });
        break;
      case Kind::context_signer:
        EVP_PKEY_meth_set_signctx(pmeth, signctx_init, signctx);
        EVP_PKEY_meth_set_verifyctx(pmeth, signctx_init, verifyctx);
        EVP_PKEY_meth_set_copy(pmeth, [](EVP_PKEY_CTX*, EVP_PKEY_CTX*) { return probe.copy; });
        break;
      case Kind::custom_mac:
        // These three slots belong together: init creates the string, copy duplicates it and
        // cleanup deletes it.
        EVP_PKEY_meth_set_init(pmeth, mac_init);
        EVP_PKEY_meth_set_copy(pmeth, mac_copy);
        EVP_PKEY_meth_set_cleanup(pmeth, mac_cleanup);
        EVP_PKEY_meth_set_signctx(pmeth, mac_signctx_init, mac_signctx);
        break;
      case Kind::one_shot:
        EVP_PKEY_meth_set_digestsign(pmeth, digestsign);
        EVP_PKEY_meth_set_digestverify(pmeth, digestverify);
        break;
    }
    // The method list takes the record over, so the pointer returned below must not be freed by a
    // test.
    EXPECT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
    // Call use() once per test: a second call would overwrite pkey_, and TearDown would free just
    // the later key.
    pkey_ = new_key(&material_);
    return pmeth;
  }

  // siglen goes in as the room and comes back as the length written. The buffer must be no smaller
  // than the key size, or a digest signer's final is refused.
  std::string final_signature() {
    unsigned char sig[EVP_MAX_MD_SIZE];
    size_t siglen = sizeof sig;
    EXPECT_EQ(EVP_DigestSignFinal(mctx_, sig, &siglen), 1);
    return std::string(reinterpret_cast<char*>(sig), siglen);
  }

  EVP_MD_CTX* mctx_ = nullptr;
  EVP_PKEY* pkey_ = nullptr;
  Material material_;
};

TEST_F(DigestSignTest, DigestSignerSignsTheDigestOfEachPrefix) {
  use(Kind::digest_signer);
  EVP_PKEY_CTX* pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx, EVP_sha256(), nullptr, pkey_), 1);
  ASSERT_NE(pctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_SIGN);
  EXPECT_EQ(seen.md_ctrl, EVP_sha256());
  // The comparison fixes order and number: the digest is announced first, then
  // EVP_PKEY_CTRL_DIGESTINIT follows once.
  EXPECT_EQ(seen.ctrl_cmds, (std::vector<int>{EVP_PKEY_CTRL_MD, EVP_PKEY_CTRL_DIGESTINIT}));

  // The size query comes from the key size and feeds nothing.
  size_t siglen = 0;
  // Had the query fed its message, the signature below would be over "xyzab" instead of "ab".
  ASSERT_EQ(EVP_DigestSign(mctx_, nullptr, &siglen, reinterpret_cast<const unsigned char*>("xyz"), 3), 1);
  EXPECT_EQ(siglen, 64u);
  EXPECT_TRUE(seen.signed_inputs.empty());

  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "ab", 2), 1);
  EXPECT_EQ(final_signature(), digest_of("ab", EVP_sha256()));
  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "c", 1), 1);
  EXPECT_EQ(final_signature(), digest_of("abc", EVP_sha256())) << "the first final left the context going";

  // With the finalise flag the final consumes the context.
  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  // Nothing was added since the last final, so the message is still "abc". This has to stay the
  // last use of the context.
  EXPECT_EQ(final_signature(), digest_of("abc", EVP_sha256()));
}

TEST_F(DigestSignTest, SignatureRoomIsCheckedBeforeSigning) {
  use(Kind::digest_signer);
  ASSERT_EQ(EVP_DigestSignInit(mctx_, nullptr, EVP_sha256(), nullptr, pkey_), 1);
  unsigned char sig[64];
  // One byte less than the key size of 64. The 32-byte digest would fit, so the refusal shows that
  // the room is measured against the key size.
  size_t siglen = 63;
  EXPECT_EQ(EVP_DigestSignFinal(mctx_, sig, &siglen), 0);
  expect_only_error(EVP_F_EVP_PKEY_SIGN, EVP_R_BUFFER_TOO_SMALL);
  EXPECT_TRUE(seen.signed_inputs.empty());
}

TEST_F(DigestSignTest, DefaultDigestComesFromTheKey) {
  use(Kind::digest_signer);
  probe.default_md_nid = 64;  // SHA1
  ASSERT_EQ(EVP_DigestSignInit(mctx_, nullptr, nullptr, nullptr, pkey_), 1);
  EXPECT_EQ(seen.md_ctrl, EVP_sha1());
  // No update came before, so this is the digest of the empty message.
  EXPECT_EQ(final_signature(), digest_of("", EVP_sha1()));

  EVP_MD_CTX* other = EVP_MD_CTX_new();
  // The slot still writes 64 to its output, so it is the return value of 0 that makes the init
  // refuse.
  probe.pkey_ctrl = 0;  // the key names no digest
  EXPECT_EQ(EVP_DigestVerifyInit(other, nullptr, nullptr, nullptr, pkey_), 0);
  expect_only_error(EVP_F_DO_SIGVER_INIT, EVP_R_NO_DEFAULT_DIGEST);
  EVP_MD_CTX_free(other);
}

TEST_F(DigestSignTest, DigestSignerVerifies) {
  use(Kind::digest_signer);
  ASSERT_EQ(EVP_DigestVerifyInit(mctx_, nullptr, EVP_sha256(), nullptr, pkey_), 1);
  const std::string good = digest_of("message", EVP_sha256());
  std::string bad = good;
  // Flipping one bit keeps the length at 32, so the comparison of the bytes is what fails.
  bad[0] ^= 1;
  ASSERT_EQ(EVP_DigestVerifyUpdate(mctx_, "message", 7), 1);
  // The bad signature is tried first, so the success that follows also shows that a failed
  // verification leaves the context usable.
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, reinterpret_cast<const unsigned char*>(bad.data()), bad.size()), 0);
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, reinterpret_cast<const unsigned char*>(good.data()), good.size()),
            1);

  // A digest context that cannot be copied (its public-key context has no
  // copy) fails the verification with -1.
  probe.copy = 0;
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, reinterpret_cast<const unsigned char*>(good.data()), good.size()),
            -1);
  ERR_clear_error();

  EVP_MD_CTX* one_shot = EVP_MD_CTX_new();
  probe.copy = 1;
  ASSERT_EQ(EVP_DigestVerifyInit(one_shot, nullptr, EVP_sha256(), nullptr, pkey_), 1);
  EXPECT_EQ(EVP_DigestVerify(one_shot, reinterpret_cast<const unsigned char*>(good.data()), good.size(),
                             reinterpret_cast<const unsigned char*>("message"), 7),
            1);
  EVP_MD_CTX_free(one_shot);
}

TEST_F(DigestSignTest, ContextSignerWorksFromACopy) {
  use(Kind::context_signer);
  EVP_PKEY_CTX* pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx, EVP_sha256(), nullptr, pkey_), 1);
  EXPECT_EQ(seen.signctx_init_calls, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_SIGNCTX);
  size_t siglen = 0;
  // Asked before any update. The right signature over "ab" afterwards shows that the query did not
  // disturb the digest.
  ASSERT_EQ(EVP_DigestSignFinal(mctx_, nullptr, &siglen), 1);
  EXPECT_EQ(siglen, 32u) << "the method answers the size";
  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "ab", 2), 1);
  EXPECT_EQ(final_signature(), digest_of("ab", EVP_sha256()));
  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "c", 1), 1);
  EXPECT_EQ(final_signature(), digest_of("abc", EVP_sha256()));

  EVP_MD_CTX* vctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(vctx, &pctx, EVP_sha256(), nullptr, pkey_), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_VERIFYCTX);
  const std::string sig = digest_of("abc", EVP_sha256());
  EXPECT_EQ(EVP_DigestVerify(vctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                             reinterpret_cast<const unsigned char*>("abc"), 3),
            1);
  // The context still stands for "abc", but 31 bytes fail the length check in verifyctx although
  // each of them is right.
  EXPECT_EQ(EVP_DigestVerifyFinal(vctx, reinterpret_cast<const unsigned char*>(sig.data()), 31), 0);
  EVP_MD_CTX_free(vctx);
}

TEST_F(DigestSignTest, CustomMethodTakesTheDataAndSignsOnADuplicate) {
  use(Kind::custom_mac);
  EVP_PKEY_CTX* pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx, nullptr, nullptr, pkey_), 1) << "no digest needed";
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_SIGNCTX);
  EXPECT_EQ(seen.md_ctrl, nullptr) << "the digest is announced as none";
  EXPECT_EQ(EVP_MD_CTX_md(mctx_), nullptr);
  size_t siglen = 0;
  ASSERT_EQ(EVP_DigestSignFinal(mctx_, nullptr, &siglen), 1);
  EXPECT_EQ(siglen, 16u);
  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "key ", 4), 1);
  EXPECT_EQ(final_signature(), "key ");
  // One copy for the signature and none for the size query before it.
  EXPECT_EQ(probe.copy_calls, 1) << "the final ran on a duplicate";
  ASSERT_EQ(EVP_DigestSignUpdate(mctx_, "more", 4), 1);
  EXPECT_EQ(final_signature(), "key more") << "the MAC can be taken again";
  // mac_copy now returns before it stores a string, so the final fails without reaching
  // mac_signctx.
  probe.copy = 0;
  unsigned char sig[16];
  siglen = sizeof sig;
  EXPECT_EQ(EVP_DigestSignFinal(mctx_, sig, &siglen), 0);
}

TEST_F(DigestSignTest, OneShotMethodRefusesUpdates) {
  use(Kind::one_shot);
  EVP_PKEY_CTX* pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx, nullptr, nullptr, pkey_), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_SIGN);
  EXPECT_EQ(EVP_DigestSignUpdate(mctx_, "abc", 3), 0);
  expect_only_error(EVP_F_UPDATE, EVP_R_ONLY_ONESHOT_SUPPORTED);
  unsigned char sig[16];
  size_t siglen = sizeof sig;
  // The refused update has not spoiled the context. siglen goes in as 16 and comes back as 5.
  ASSERT_EQ(EVP_DigestSign(mctx_, sig, &siglen, reinterpret_cast<const unsigned char*>("whole"), 5), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sig), siglen), "whole");

  EVP_MD_CTX* vctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(vctx, &pctx, nullptr, nullptr, pkey_), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_VERIFY);
  EXPECT_EQ(EVP_DigestVerify(vctx, sig, siglen, reinterpret_cast<const unsigned char*>("whole"), 5), 1);
  EXPECT_EQ(EVP_DigestVerify(vctx, sig, siglen, reinterpret_cast<const unsigned char*>("whale"), 5), 0);
  EVP_MD_CTX_free(vctx);
}

TEST_F(DigestSignTest, AttachedPublicKeyContextIsKept) {
  use(Kind::digest_signer);
  EVP_PKEY_CTX* own = EVP_PKEY_CTX_new(pkey_, nullptr);
  EVP_MD_CTX_set_pkey_ctx(mctx_, own);
  EVP_PKEY_CTX* pctx = nullptr;
  // No key is passed, as the attached context already carries it.
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx, EVP_sha256(), nullptr, nullptr), 1);
  EXPECT_EQ(pctx, own);
  // Freed by hand so that own can be shown to outlive it. The null below keeps TearDown from
  // freeing the context a second time.
  EVP_MD_CTX_free(mctx_);
  mctx_ = nullptr;
  EVP_PKEY_CTX_free(own);  // the caller's, still
}

TEST_F(DigestSignTest, InitFailsWithoutAUsableKeyMethod) {
  EXPECT_EQ(EVP_DigestSignInit(mctx_, nullptr, EVP_sha256(), nullptr, nullptr), 0);
  expect_no_error();
  use(Kind::one_shot);
  // No type was ever assigned to this key, so the method registered by use() cannot be found for
  // it.
  EVP_PKEY* stranger = EVP_PKEY_new();
  EXPECT_EQ(EVP_DigestSignInit(mctx_, nullptr, EVP_sha256(), nullptr, stranger), 0);
  expect_only_error(EVP_F_INT_CTX_NEW, EVP_R_UNSUPPORTED_ALGORITHM);
  EVP_PKEY_free(stranger);
}

// The same fixture for the older calls, which take the key at the final and not at the init.
class OldFinalTest : public DigestSignTest {};

TEST_F(OldFinalTest, SignAndVerifyTheDigest) {
  use(Kind::digest_signer);
  ASSERT_EQ(EVP_SignInit_ex(mctx_, EVP_sha256(), nullptr), 1);
  ASSERT_EQ(EVP_SignUpdate(mctx_, "abc", 3), 1);
  unsigned char sig[64];
  unsigned int siglen = 0;
  ASSERT_EQ(EVP_SignFinal(mctx_, sig, &siglen, pkey_), 1);
  const std::string expected = digest_of("abc", EVP_sha256());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sig), siglen), expected);
  EXPECT_EQ(seen.md_ctrl, EVP_sha256());
  EXPECT_EQ(EVP_VerifyFinal(mctx_, sig, siglen, pkey_), 1) << "the context went on";
  sig[0] ^= 1;
  EXPECT_EQ(EVP_VerifyFinal(mctx_, sig, siglen, pkey_), 0);
}

TEST_F(OldFinalTest, FailuresLeaveNoLengthAndVerifyGivesMinusOne) {
  use(Kind::one_shot);  // neither sign nor verify
  ASSERT_EQ(EVP_DigestInit_ex(mctx_, EVP_sha256(), nullptr), 1);
  unsigned char sig[64];
  // A value that no signature here has, so that the 0 below must have been written by the failing
  // call.
  unsigned int siglen = 99;
  EXPECT_EQ(EVP_SignFinal(mctx_, sig, &siglen, pkey_), 0);
  EXPECT_EQ(siglen, 0u);
  ERR_clear_error();
  // With no verify slot the answer is -1, "could not be checked", and not the 0 of a wrong
  // signature.
  EXPECT_EQ(EVP_VerifyFinal(mctx_, sig, 4, pkey_), -1);
  ERR_clear_error();
}

}  // namespace
