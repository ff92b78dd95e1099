#include "app/commands/command_groups.hpp"

namespace tavro::app {

// Signing and verification: the signature subsystem is not part of this version yet.
void register_sign_commands(CommandTable& table) {
  table.add({"sign_document",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"pin", ArgKind::Text},
              {"reason", ArgKind::Text, true}},
             unavailable("sign_document")});
  table.add({"get_signature_info", {{"docId", ArgKind::Text}}, unavailable("get_signature_info")});
  table.add({"verify_signatures", {{"filePath", ArgKind::Text}}, unavailable("verify_signatures")});
  table.add({"list_smart_card_readers", {}, unavailable("list_smart_card_readers")});
  table.add({"list_certificates", {}, unavailable("list_certificates")});
  table.add({"cmd_sign_init",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"phone", ArgKind::Text},
              {"pin", ArgKind::Text},
              {"reason", ArgKind::Text, true},
              {"appId", ArgKind::Text},
              {"staging", ArgKind::Bool}},
             unavailable("cmd_sign_init")});
  table.add({"cmd_sign_complete",
             {{"processId", ArgKind::Text},
              {"otp", ArgKind::Text},
              {"appId", ArgKind::Text},
              {"staging", ArgKind::Bool}},
             unavailable("cmd_sign_complete")});
}

}  // namespace tavro::app
