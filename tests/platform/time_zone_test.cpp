/*
 * Sets the two offsets and reads each back through the library that reports it: the locale's
 * through an opened default locale, the time zone's through an attribute query.
 */
#include "platform/locale.h"
#include "platform_test.h"

namespace {

using TimeZone = PlatformTest;

TEST_F(TimeZone, LocaleAndTimezoneReportTheOffsetsSet) {
  // The two values differ in sign and size, so a library that reported the other one's offset
  // would be noticed.
  standin_set_gmt_offset(-120);
  standin_set_timezone_offset(60);
  Library* locale_base = exec->OpenLibrary(exec, "locale.library", 50);
  auto locale = reinterpret_cast<LocaleIFace*>(exec->GetInterface(exec, locale_base, "main", 1, nullptr));
  ASSERT_NE(locale, nullptr);
  Locale* default_locale = locale->OpenLocale(locale, nullptr);
  ASSERT_NE(default_locale, nullptr);
  EXPECT_EQ(default_locale->loc_GMTOffset, -120);
  locale->CloseLocale(locale, default_locale);

  Library* timezone_base = exec->OpenLibrary(exec, "timezone.library", 52);
  auto timezone =
      reinterpret_cast<TimezoneIFace*>(exec->GetInterface(exec, timezone_base, "main", 1, nullptr));
  ASSERT_NE(timezone, nullptr);
  int32 offset = 0;
  // The tag's data is the address the answer is written to, so the variable must live until the
  // call returns.
  const TagItem attrs[] = {{TZA_UTCOffset, reinterpret_cast<std::uintptr_t>(&offset)}, {TAG_DONE, 0}};
  EXPECT_EQ(timezone->GetTimezoneAttrs(timezone, attrs), 1u);
  EXPECT_EQ(offset, 60);

  // Everything is given back in the reverse order of opening, each interface before its library.
  exec->DropInterface(exec, reinterpret_cast<Interface*>(timezone));
  exec->CloseLibrary(exec, timezone_base);
  exec->DropInterface(exec, reinterpret_cast<Interface*>(locale));
  exec->CloseLibrary(exec, locale_base);
  standin_set_gmt_offset(0);
  standin_set_timezone_offset(0);
}

}  // namespace
