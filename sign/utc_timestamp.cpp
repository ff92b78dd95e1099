/*
 * Turns a count of seconds since the epoch into UTC text of fixed width, and sends the system
 * clock's reading through the same conversion.
 */
#include "sign/utc_timestamp.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tavro::sign {
namespace {

// Years the four-digit pattern can hold.
constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;
// Days beyond which no four-digit year lies, so the calendar is never asked about them.
constexpr std::int64_t kMaxDays = 4'000'000;

}  // namespace

std::string format_utc_timestamp(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds instant{std::chrono::seconds{seconds}};
  // Rounds down, so counts before 1970 fall on the right day: -1 gives 1969-12-31 and leaves
  // 23:59:59.
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  if (std::abs(day.time_since_epoch().count()) > kMaxDays || static_cast<int>(date.year()) < kFirstYear ||
      static_cast<int>(date.year()) > kLastYear)
    return "1970-01-01T00:00:00Z";
  const hh_mm_ss time{instant - day};
  char text[96];
  // Zero padding keeps the text at 20 characters, so year 33 prints as 0033.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

std::string current_utc_timestamp() {
  const auto now = std::chrono::system_clock::now();
  // The cast drops the fraction of a second.
  return format_utc_timestamp(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

}  // namespace tavro::sign
