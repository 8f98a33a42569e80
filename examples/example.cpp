// An application of quorza_v111e.library: it opens the library and its
// interface "main", computes a SHA-256 digest, seals and opens a message
// with AES-256-GCM, writes and reads back a memory BIO, prints the error
// queue when a step fails, and closes the library again. Every call goes
// through the interface, by the call forms of proto/quorza.h.
#include <cstdio>
#include <cstring>

#include "platform/standin.h"

#define __USE_INLINE__
#include "proto/quorza.h"

struct Library* QuorzaBase;
struct QuorzaIFace* IQuorza;

namespace {

void print_hex(const char* label, const unsigned char* bytes, size_t length) {
  std::printf("%s", label);
  for (size_t i = 0; i < length; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
}

// Writes what the library's error queue holds to standard error.
int print_error_line(const char* line, size_t length, void*) {
  std::fprintf(stderr, "%.*s", static_cast<int>(length), line);
  return 1;
}

bool failed(const char* step) {
  std::fprintf(stderr, "%s failed\n", step);
  ERR_print_errors_cb(print_error_line, nullptr);
  return false;
}

bool digest() {
  static const char message[] = "abc";
  unsigned char md[SHA256_DIGEST_LENGTH];
  if (SHA256(reinterpret_cast<const unsigned char*>(message), 3, md) == nullptr) return failed("SHA256");
  print_hex("sha256(\"abc\"): ", md, sizeof md);
  return true;
}

// Seals a message with AES-256-GCM and opens it again; a flipped bit in the
// sealed text must make opening fail.
bool authenticated_encryption() {
  static const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8};
  static const unsigned char iv[12] = {9, 10, 11, 12};
  static const char message[] = "attack at dawn";
  const int length = static_cast<int>(std::strlen(message));
  unsigned char sealed[sizeof message];
  unsigned char opened[sizeof message];
  unsigned char tag[16];
  int n = 0;
  int final_length = 0;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return failed("EVP_CIPHER_CTX_new");
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
            EVP_EncryptUpdate(ctx, sealed, &n, reinterpret_cast<const unsigned char*>(message),
                              length) == 1 &&
            EVP_EncryptFinal_ex(ctx, sealed + n, &final_length) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, sizeof tag, tag) == 1;
  if (!ok) {
    EVP_CIPHER_CTX_free(ctx);
    return failed("sealing");
  }
  print_hex("aes-256-gcm sealed: ", sealed, static_cast<size_t>(length));
  print_hex("aes-256-gcm tag:    ", tag, sizeof tag);

  auto open = [&](const unsigned char* text) {
    return EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
           EVP_DecryptUpdate(ctx, opened, &n, text, length) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, sizeof tag, tag) == 1 &&
           EVP_DecryptFinal_ex(ctx, opened + n, &final_length) == 1;
  };
  ok = open(sealed) && std::memcmp(opened, message, static_cast<size_t>(length)) == 0;
  if (ok) std::printf("opened: %.*s\n", length, reinterpret_cast<const char*>(opened));
  sealed[0] ^= 1;
  const bool forged_opened = open(sealed);
  std::printf("a changed text opens: %s\n", forged_opened ? "yes" : "no");
  EVP_CIPHER_CTX_free(ctx);
  return ok && !forged_opened ? true : failed("opening");
}

bool bio_round_trip() {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return failed("BIO_new");
  char line[64];
  const bool ok = BIO_printf(bio, "%s %d %.2f\n", "memory BIO:", 42, 0.25) > 0 &&
                  BIO_gets(bio, line, sizeof line) > 0;
  BIO_free(bio);
  if (!ok) return failed("BIO round trip");
  std::printf("%s", line);
  return true;
}

}  // namespace

int main() {
  char folder[512];
  if (!standin_host_path("LIBS:", folder, sizeof folder)) standin_set_assign("LIBS", QZ_LIBS_DIR);

  ExecIFace* IExec = standin_exec();
  QuorzaBase = IExec->OpenLibrary(IExec, "quorza_v111e.library", 4);
  if (QuorzaBase == nullptr) {
    std::fprintf(stderr, "cannot open quorza_v111e.library 4\n");
    return 20;
  }
  IQuorza = reinterpret_cast<QuorzaIFace*>(IExec->GetInterface(IExec, QuorzaBase, "main", 1, nullptr));
  if (IQuorza == nullptr) {
    std::fprintf(stderr, "quorza_v111e.library has no interface \"main\"\n");
    IExec->CloseLibrary(IExec, QuorzaBase);
    return 20;
  }
  std::printf("library: %s %u.%u\n", QuorzaBase->lib_Node.ln_Name, QuorzaBase->lib_Version,
              QuorzaBase->lib_Revision);

  const bool ok = digest() && authenticated_encryption() && bio_round_trip();

  IExec->DropInterface(IExec, reinterpret_cast<Interface*>(IQuorza));
  IExec->CloseLibrary(IExec, QuorzaBase);
  return ok ? 0 : 10;
}
