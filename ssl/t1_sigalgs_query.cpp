// The public queries of a connection's signature schemes.
#include <climits>

#include "ssl/s3_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/objects.h"

namespace {

// Reports the peer's offered schemes, the shared list and the scheme recorded for each side's
// signature, all from state already stored in the connection. Both list queries share one helper,
// which splits a code into its high and low bytes and takes the NIDs from the table row. Its
// output pointers may be null, and a null row yields NID_undef.
void fill(std::uint16_t code, const SIGALG_LOOKUP* lu, int* psign, int* phash, int* psignhash,
          unsigned char* rsig, unsigned char* rhash) {
  if (rhash != nullptr) *rhash = static_cast<unsigned char>(code >> 8);
  if (rsig != nullptr) *rsig = static_cast<unsigned char>(code & 0xff);
  if (psign != nullptr) *psign = lu != nullptr ? lu->sig : NID_undef;
  if (phash != nullptr) *phash = lu != nullptr ? lu->hash : NID_undef;
  if (psignhash != nullptr) *psignhash = lu != nullptr ? lu->sigandhash : NID_undef;
}

}  // namespace

extern "C" int SSL_get_sigalgs(SSL* s, int idx, int* psign, int* phash, int* psignhash,
                               unsigned char* rsig, unsigned char* rhash) {
  const std::uint16_t* psig = s->s3->tmp.peer_sigalgs;
  const std::size_t numsigalgs = s->s3->tmp.peer_sigalgslen;
  if (psig == nullptr || numsigalgs > static_cast<std::size_t>(INT_MAX)) return 0;
  // A negative idx only asks for the count: with 3 codes, -1 and 2 both return 3, while 3 returns
  // 0.
  if (idx >= 0) {
    if (static_cast<std::size_t>(idx) >= numsigalgs) return 0;
    const std::uint16_t code = psig[idx];
    // An unknown code still reports its two bytes.
    fill(code, tls1_lookup_sigalg(code), psign, phash, psignhash, rsig, rhash);
  }
  return static_cast<int>(numsigalgs);
}

extern "C" int SSL_get_shared_sigalgs(SSL* s, int idx, int* psign, int* phash, int* psignhash,
                                      unsigned char* rsig, unsigned char* rhash) {
  // Unlike in SSL_get_sigalgs, a negative idx returns 0 here, not the count.
  if (s->shared_sigalgs == nullptr || s->shared_sigalgslen > static_cast<std::size_t>(INT_MAX) ||
      idx < 0 || static_cast<std::size_t>(idx) >= s->shared_sigalgslen)
    return 0;
  const SIGALG_LOOKUP* lu = s->shared_sigalgs[idx];
  fill(lu->sigalg, lu, psign, phash, psignhash, rsig, rhash);
  return static_cast<int>(s->shared_sigalgslen);
}

extern "C" int SSL_get_peer_signature_type_nid(const SSL* s, int* pnid) {
  // Without a recorded scheme *pnid stays unwritten.
  if (s->s3->tmp.peer_sigalg == nullptr) return 0;
  *pnid = s->s3->tmp.peer_sigalg->sig;
  return 1;
}

extern "C" int SSL_get_signature_type_nid(const SSL* s, int* pnid) {
  if (s->s3->tmp.sigalg == nullptr) return 0;
  *pnid = s->s3->tmp.sigalg->sig;
  return 1;
}
