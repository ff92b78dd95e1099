#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro {

// libzip refuses a whole archive for one central-directory record it cannot make sense of (an
// AES-encrypted entry, method 99, without its 0x9901 extra field). The archive with a new central
// directory that leaves out such records, so that the sound entries can still be read; nothing when
// the archive holds none, or its end record cannot be found (ZIP64 archives are not rewritten).
std::optional<std::vector<std::uint8_t>> without_unopenable_records(std::span<const std::uint8_t> archive);

}  // namespace tavro
