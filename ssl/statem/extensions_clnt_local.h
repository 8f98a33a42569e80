// What the client's extension handlers share: their results and the test
// for a first handshake.
#pragma once

#include "ssl/s3_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_version_local.h"

namespace ext_clnt {

// Results of a construct handler.
inline constexpr EXT_RETURN ext_failed = EXT_RETURN_FAIL;
inline constexpr EXT_RETURN ext_sent = EXT_RETURN_SENT;
inline constexpr EXT_RETURN ext_not_sent = EXT_RETURN_NOT_SENT;

// Until both Finished messages of a handshake were exchanged.
inline bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

}  // namespace ext_clnt
