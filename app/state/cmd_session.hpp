#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace tavro {

// A pending mobile-key signature; its members belong to the signing commands, which complete the type.
struct CmdSession;

// Pending mobile-key signatures by the service's process id. The store only keeps and drops them.
using CmdSessionMap = std::unordered_map<std::string, std::shared_ptr<CmdSession>>;

}  // namespace tavro
