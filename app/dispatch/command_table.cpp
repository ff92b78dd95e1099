/*
 * Finds commands by name and makes two simple kinds of handler, one that answers before it returns
 * and one that reports its command as unavailable.
 */
#include "app/dispatch/command_table.hpp"

namespace tavro::app {

// The pointer goes into entries_, so a later add may invalidate it.
const CommandEntry* CommandTable::find(std::string_view name) const {
  for (const CommandEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

CommandHandler immediate(CommandAnswer (*command)(const CommandContext&, const CommandArgs&)) {
  return [command](const CommandContext& context, const CommandArgs& args, Reply reply) {
    reply(command(context, args));
  };
}

std::string unavailable_text(std::string_view name) {
  return "A função '" + std::string(name) + "' não está disponível nesta versão";
}

CommandHandler unavailable(std::string_view name) {
  // name is captured as a view, so its text must outlive the handler, as a string literal does.
  return [name](const CommandContext&, const CommandArgs&, Reply reply) { reply.error(unavailable_text(name)); };
}

}  // namespace tavro::app
