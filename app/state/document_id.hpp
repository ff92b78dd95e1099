#pragma once

#include <string>

namespace tavro::app {

// A new UUID version 4 text (RFC 4122) from the system random generator: 36 lower-case characters.
std::string new_uuid_v4();

}  // namespace tavro::app
