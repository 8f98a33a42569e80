// The engine operations the digest and cipher contexts and the public-key
// layer ask: a functional reference taken and released, the default engine
// of an identifier, and an engine's record for it.
#pragma once

#include "tolvane/engine.h"

// The engine choice of the digest and cipher inits: an engine given gets a
// functional reference; without one, the default engine of the identifier
// is asked. An engine then supplies its own record for the identifier,
// which replaces *record. The choice holds the engine with its reference,
// or none; it is not ok when the engine refused the reference or has no
// record (no reference is left behind then).
struct evp_engine_choice {
  bool ok;
  ENGINE* engine;
};

template <class Record>
evp_engine_choice evp_choose_engine(ENGINE* impl, int nid, const Record** record,
                                    ENGINE* (*default_engine)(int),
                                    const Record* (*engine_record)(ENGINE*, int)) {
  ENGINE* engine = impl;
  if (engine != nullptr) {
    if (!ENGINE_init(engine)) return {false, nullptr};
  } else {
    engine = default_engine(nid);
  }
  if (engine == nullptr) return {true, nullptr};
  const Record* supplied = engine_record(engine, nid);
  if (supplied == nullptr) {
    ENGINE_finish(engine);
    return {false, nullptr};
  }
  *record = supplied;
  return {true, engine};
}
