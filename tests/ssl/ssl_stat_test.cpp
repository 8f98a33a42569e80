// The handshake-state and alert texts.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/s3_fixture.h"

namespace {

using StateTextTest = ssl_test::StateTest;

// Writes the state field of the fixture's connection directly, with no handshake run, and compares
// both texts. EXPECT_STREQ counts the trailing space in texts such as "PINIT ". States 39 and 40
// share one short text, as do 48 and 49, so only the long text tells reading from writing. The
// values 50 and -1 lie just past the two ends of the named range.
TEST_F(StateTextTest, TextsOfTheHandshakeState) {
  struct state_case {
    int state;
    const char* long_text;
    const char* short_text;
  };
  const state_case cases[] = {
      {0, "before SSL initialization", "PINIT "},
      {1, "SSL negotiation finished successfully", "SSLOK "},
      {21, "DTLS1 write hello verify request", "DWCHV"},
      {39, "TLSv1.3 read server certificate verify", "TRSCV"},
      {40, "TLSv1.3 write server certificate verify", "TRSCV"},
      {48, "TLSv1.3 write end of early data", "TWEOED"},
      {49, "TLSv1.3 read end of early data", "TWEOED"},
      {50, "unknown state", "UNKWN "},
      {-1, "unknown state", "UNKWN "},
  };
  for (const state_case& c : cases) {
    s()->statem.hand_state = c.state;
    EXPECT_STREQ(SSL_state_string_long(s()), c.long_text) << c.state;
    EXPECT_STREQ(SSL_state_string(s()), c.short_text) << c.state;
  }
  // A failed handshake says so, whatever its last state.
  s()->statem.hand_state = 12;
  // Set after the loop, because from here on the error texts replace those of hand_state.
  s()->statem.state = FLOW_ERROR;
  EXPECT_STREQ(SSL_state_string_long(s()), "error");
  EXPECT_STREQ(SSL_state_string(s()), "SSLERR");
}

// The level sits above the low byte and the description in it: 0x228 is level 2, fatal, with
// description 0x28, which is 40, handshake failure. 0x278 has a long text of its own but shares
// the short text "UK" with unknown descriptions.
TEST(AlertText, LevelAndDescriptionOfAValue) {
  struct alert_case {
    int value;
    const char* level_long;
    const char* level_short;
    const char* desc_long;
    const char* desc_short;
  };
  const alert_case cases[] = {
      {0x100, "warning", "W", "close notify", "CN"},
      {0x228, "fatal", "F", "handshake failure", "HF"},
      {0x20A, "fatal", "F", "unexpected_message", "UM"},
      {0x278, "fatal", "F", "no application protocol", "UK"},
      {0x273, "fatal", "F", "unknown PSK identity", "UP"},
      {0x3FF, "unknown", "U", "unknown", "UK"},
      {0x56, "unknown", "U", "unknown", "UK"},
      {-1, "unknown", "U", "unknown", "UK"},
  };
  for (const alert_case& c : cases) {
    EXPECT_STREQ(SSL_alert_type_string_long(c.value), c.level_long) << c.value;
    EXPECT_STREQ(SSL_alert_type_string(c.value), c.level_short) << c.value;
    EXPECT_STREQ(SSL_alert_desc_string_long(c.value), c.desc_long) << c.value;
    EXPECT_STREQ(SSL_alert_desc_string(c.value), c.desc_short) << c.value;
  }
}

}  // namespace
