// locale.library: only the default locale exists, with the GMT offset a
// test sets.
#include "platform/locale.h"

#include <atomic>

#include "platform/system_interfaces.h"
#include "platform/standin.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

// The one record that every successful OpenLocale returns, so all callers share its offset.
Locale default_locale{"default", 0};

// Any name fails, even "default"; only a null name succeeds.
Locale* open_locale(LocaleIFace*, CONST_STRPTR name) { return name == nullptr ? &default_locale : nullptr; }

void close_locale(LocaleIFace*, Locale*) {}

LocaleIFace locale_main{
    .Data = main_interface_data(&locale_library.library),
    .Obtain = interface_obtain<LocaleIFace>,
    .Release = interface_release<LocaleIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .OpenLocale = open_locale,
    .CloseLocale = close_locale,
};

}  // namespace

SystemLibrary locale_library{system_library_header("locale.library", system_library_version, 0),
                             &locale_main.Data};

}  // namespace standin

// Callers already holding the locale see the change too. The sign follows loc_GMTOffset: two hours
// ahead of UTC is -120.
void standin_set_gmt_offset(int minutes) {
  std::atomic_ref(standin::default_locale.loc_GMTOffset).store(minutes);
}
