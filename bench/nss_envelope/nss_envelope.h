// NSS's libsmime3 enveloping and decrypting CMS enveloped data:
// AES-128-CBC for one recipient of an NSS database, whose key decrypts.
#pragma once

#include <string>

namespace nss_envelope {

// Opens the database (a folder) read-only and finds the recipient's
// certificate by its nickname.
bool open(const std::string& database, const std::string& nickname);

// Envelopes content for the recipient, encodes, decodes and decrypts; true
// if the content came back.
bool round(const std::string& content);

void close();

}  // namespace nss_envelope
