// The received MAC of a decrypted CBC record, taken from a position that is
// secret until the MAC is checked: every byte of the window it can lie in is
// read, and the result is rotated into place by reading every byte of it
// for every output byte, so no address depends on the position.
#include <cstring>

#include "ssl/record/record_ct.h"
#include "ssl/record/record_prot.h"

int ssl3_cbc_copy_mac(unsigned char* out, const SSL3_RECORD* rec, std::size_t md_size) {
  if (rec->orig_len < md_size || md_size > SSL3_CBC_MAX_MD_SIZE) return 0;
  unsigned char rotated_mac[SSL3_CBC_MAX_MD_SIZE];
  const std::size_t mac_end = rec->length;
  const std::size_t mac_start = mac_end - md_size;
  // The MAC can only lie within the last md_size + 256 bytes.
  std::size_t scan_start = 0;
  if (rec->orig_len > md_size + 256) scan_start = rec->orig_len - (md_size + 256);

  std::memset(rotated_mac, 0, md_size);
  ct_mask in_mac = 0;
  std::size_t rotate_offset = 0;
  for (std::size_t i = scan_start, j = 0; i < rec->orig_len; ++i) {
    // The masks work on a copy of i the compiler cannot relate to the
    // address, or it would rebase the loop on the secret bounds.
    const std::size_t pos = ct_barrier(i);
    const ct_mask mac_started = ct_eq(pos, mac_start);
    const ct_mask mac_ended = ct_lt(pos, mac_end);
    in_mac |= mac_started;
    in_mac &= mac_ended;
    rotate_offset |= j & mac_started;
    rotated_mac[j++] |= rec->data[i] & ct_byte(in_mac);
    j &= ct_lt(j, md_size);
  }
  for (std::size_t i = 0; i < md_size; ++i) {
    unsigned char b = 0;
    for (std::size_t k = 0; k < md_size; ++k) b |= rotated_mac[k] & ct_byte(ct_eq(k, rotate_offset));
    out[i] = b;
    ++rotate_offset;
    rotate_offset &= ct_lt(rotate_offset, md_size);
  }
  return 1;
}
