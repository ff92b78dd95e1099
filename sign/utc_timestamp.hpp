#pragma once

#include <cstdint>
#include <string>

namespace tavro::sign {

// Seconds since 1970-01-01T00:00:00Z as "%Y-%m-%dT%H:%M:%SZ"; a count whose year leaves four digits
// gives the epoch's own text.
std::string format_utc_timestamp(std::int64_t seconds);

// The current UTC time in the same form.
std::string current_utc_timestamp();

}  // namespace tavro::sign
