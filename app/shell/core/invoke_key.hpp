#pragma once

#include <string>

#include "core/support/result.hpp"

namespace tavro::shell {

// The per-run key every IPC call of a page must carry: 16 bytes of the system random source in Z85,
// 20 characters. Never stored.
Result<std::string, std::string> make_invoke_key();

// A one-time secret for an address: 16 bytes of the system random source as 32 hex digits.
Result<std::string, std::string> make_url_secret();

// Compares in time independent of where the texts first differ.
bool invoke_key_matches(const std::string& expected, const std::string& given);

}  // namespace tavro::shell
