// Digests by name and through contexts, called as an application calls
// them: through the interface of an opened library file.
#include "integration/application_test.h"
#include "support/vector_files.h"

namespace {

using EvpDigestCalls = qz_test::ApplicationTest;

TEST_F(EvpDigestCalls, ByNameAndThroughAContext) {
  const EVP_MD* md = EVP_get_digestbyname("SHA256");
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md, EVP_sha256());
  EXPECT_EQ(EVP_get_digestbyname("RSA-SHA256"), md);
  EXPECT_EQ(EVP_MD_size(md), 32);

  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest("abc", 3, out, &size, md, nullptr), 1);
  EXPECT_EQ(qz_test::hex(out, size),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_get_digestbyname("shake256"), nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, "abc", 3), 1);
  ASSERT_EQ(EVP_DigestFinalXOF(ctx, out, 8), 1);
  EXPECT_EQ(qz_test::hex(out, 8), "483366601360a877");
  EVP_MD_CTX_free(ctx);
}

}  // namespace
