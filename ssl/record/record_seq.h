// The 8-byte big-endian record sequence numbers that protection feeds into
// MACs, additional data and nonces.
#pragma once

// Adds one; true when the number wrapped to zero.
inline bool record_sequence_increment(unsigned char seq[8]) {
  for (int i = 7; i >= 0; --i) {
    if (++seq[i] != 0) return false;
  }
  return true;
}
