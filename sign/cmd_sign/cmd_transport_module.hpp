#pragma once

#include "sign/cmd_sign/soap_post.hpp"

namespace tavro::sign {

// The mobile-key network module's entry points. The module exports one C function,
// kCmdTransportModuleEntry, that answers this table.
struct CmdTransportModule {
  decltype(&post_soap_envelope) post;
};

inline constexpr const char* kCmdTransportModuleFile = "libtavro_cmd_transport.so";
inline constexpr const char* kCmdTransportModuleEntry = "tavro_cmd_transport_module";

}  // namespace tavro::sign
