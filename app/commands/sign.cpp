#include "app/commands/command_groups.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/state/signature_info.hpp"

namespace tavro::app {
namespace {

// The first signature listed by the package, as read: nothing about it has been checked.
CommandAnswer get_signature_info(const CommandContext& context, const CommandArgs& args) {
  const auto document = context.state->get_document(args.get<std::string>("docId"));
  if (!document) return document_not_found();
  if ((*document)->signatures.empty()) return json_answer(Json(nullptr));
  SignatureInfo info = signature_info_from_package((*document)->signatures.front());
  if (!info.valid) info.validity_reason = "Não verificada criptograficamente";
  return json_answer(signature_info_to_json(info));
}

}  // namespace

// Signing and verifying packages; the card, mobile-key and verify flows are not part of this version yet.
void register_sign_commands(CommandTable& table) {
  table.add({"sign_document",
             {{"docId", ArgKind::Text},
              {"outputPath", ArgKind::Text},
              {"pin", ArgKind::Text},
              {"reason", ArgKind::Text, true}},
             unavailable("sign_document")});
  table.add({"get_signature_info", {{"docId", ArgKind::Text}}, immediate(get_signature_info)});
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
