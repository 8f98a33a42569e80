// A wrong key's decryption of an enveloped message runs on a made-up
// content key, so that it cannot be told from a damaged message. Its CBC
// padding still checks out about once in 256 tries, and garbage comes out
// then: a test of the refusal tries a few times. attempt() makes one try
// from scratch and returns whether the content was refused; a try that
// was not refused must fail the test itself if it gave the plaintext.
#pragma once

namespace qz_test {

template <class Attempt>
bool refused_within_tries(Attempt attempt) {
  for (int i = 0; i < 8; ++i)
    if (attempt()) return true;
  return false;
}

}  // namespace qz_test
