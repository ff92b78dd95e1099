/*
 * Exports under an unmangled name a static table, still valid after the call, that leads to
 * post_soap_envelope.
 */
#include "sign/cmd_sign/cmd_transport_module.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::sign::CmdTransportModule* tavro_cmd_transport_module() {
  static constexpr tavro::sign::CmdTransportModule table{&tavro::sign::post_soap_envelope};
  return &table;
}
