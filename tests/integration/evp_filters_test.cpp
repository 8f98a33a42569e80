// Base64, a cipher filter chain and the pass-phrase key derivation, called
// as an application calls them: through the interface of an opened library
// file.
#include <string>

#include "integration/application_test.h"
#include "support/vector_files.h"

namespace {

using EvpFilterCalls = qz_test::ApplicationTest;

// One derived key and IV serve both directions, so the text returns only if the reading chain
// undoes the writing chain in reverse order.
TEST_F(EvpFilterCalls, BytesToKeyThenBase64OverCipherOverMemory) {
  const std::string pass = "pass phrase";
  unsigned char key[16];
  unsigned char iv[16];
  // With no salt and one iteration, MD5's 16 bytes fill the key from the pass phrase alone; the IV
  // is the digest of that key followed by the pass phrase.
  ASSERT_EQ(EVP_BytesToKey(EVP_aes_128_cbc(), EVP_md5(), nullptr, reinterpret_cast<const unsigned char*>(pass.data()),
                           static_cast<int>(pass.size()), 1, key, iv),
            16);
  EXPECT_EQ(qz_test::hex(key, 16), "dd9f276df0d63fe6dbb536a4fb88cbb1");
  EXPECT_EQ(qz_test::hex(iv, 16), "2fc6b9362bfc58da7f74651a9496bbdd");

  BIO* mem = BIO_new(BIO_s_mem());
  BIO* cipher = BIO_new(BIO_f_cipher());
  ASSERT_EQ(BIO_set_cipher(cipher, EVP_aes_128_cbc(), key, iv, 1), 1);
  // Writes meet base64 first, so memory holds encrypted base64 text: 52 bytes become 74 characters
  // with newlines, padded to 80.
  BIO* chain = BIO_push(BIO_new(BIO_f_base64()), BIO_push(cipher, mem));
  const std::string text = "a message that crosses the filters, some blocks long";
  EXPECT_EQ(BIO_write(chain, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  // The flush writes the last base64 group and the cipher's padded final block; without it the
  // memory would end short.
  EXPECT_EQ(BIO_flush(chain), 1);
  char* sealed = nullptr;
  const long sealed_len = BIO_get_mem_data(mem, &sealed);
  EXPECT_EQ(sealed_len % 16, 0);
  // This BIO reads the first chain's memory in place, so that chain is freed last.
  BIO* reader_mem = BIO_new_mem_buf(sealed, static_cast<int>(sealed_len));
  BIO* decipher = BIO_new(BIO_f_cipher());
  ASSERT_EQ(BIO_set_cipher(decipher, EVP_aes_128_cbc(), key, iv, 0), 1);
  BIO* reader = BIO_push(BIO_new(BIO_f_base64()), BIO_push(decipher, reader_mem));
  char back[128];
  EXPECT_EQ(BIO_read(reader, back, sizeof(back)), static_cast<int>(text.size()));
  EXPECT_EQ(std::string(back, text.size()), text);
  EXPECT_EQ(BIO_get_cipher_status(decipher), 1);
  BIO_free_all(reader);
  BIO_free_all(chain);

  unsigned char block[16];
  EXPECT_EQ(EVP_EncodeBlock(block, reinterpret_cast<const unsigned char*>("foobar"), 6), 8);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "Zm9vYmFy");
}

}  // namespace
