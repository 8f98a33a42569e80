// One list of registration steps per kind of record: a record by its
// accessor, or an alias for a name registered before it.
#pragma once

#include "frame/callback.h"
#include "tolvane/objects.h"

template <class Record>
struct evp_registration_step {
  const Record* (*record)();       // null for an alias
  const char* alias = nullptr;     // set for an alias step
  const char* name = nullptr;      // the name the alias stands for
};

// An alias step: `alias` stands for `name`.
struct evp_alias {
  const char* alias;
  const char* name;

  template <class Record>
  constexpr operator evp_registration_step<Record>() const {
    return {nullptr, alias, name};
  }
};

// The results of the single registrations are not looked at: a failed one
// leaves its name out and the rest goes on.
template <auto Add, class Record, unsigned long N>
void evp_register_all(const evp_registration_step<Record> (&steps)[N], int type) {
  for (const evp_registration_step<Record>& step : steps) {
    if (step.alias != nullptr) {
      OBJ_NAME_add(step.alias, type | OBJ_NAME_ALIAS, step.name);
    } else {
      Add(frame::invoke_callback(step.record));
    }
  }
}
