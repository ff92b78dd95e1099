/*
 * Splits a time point into a calendar date and a time of day with the C++ calendar types, then
 * prints both as one fixed-width text.
 */
#include "pdf/builder/pdf_date.hpp"

#include <cstdio>

namespace tavro::pdf {

std::string pdf_date(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // floor rounds towards the past where a cast would round towards zero, so a moment before 1970
  // still gets a time of day that is not negative.
  const auto seconds = floor<std::chrono::seconds>(moment);
  const auto days = floor<std::chrono::days>(seconds);
  const year_month_day date(days);
  const hh_mm_ss time(seconds - days);
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02u%02u%02ld%02ld%02ld+00'00'", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

}  // namespace tavro::pdf
