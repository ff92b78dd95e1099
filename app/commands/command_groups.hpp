#pragma once

#include "app/dispatch/command_table.hpp"

namespace tavro::app {

// Each group adds its commands with their argument specs, in the order of the command list.
void register_viewer_commands(CommandTable& table);
void register_document_commands(CommandTable& table);
void register_measure_commands(CommandTable& table);
void register_export_commands(CommandTable& table);
void register_convert_commands(CommandTable& table);
void register_sign_commands(CommandTable& table);
void register_compare_commands(CommandTable& table);

}  // namespace tavro::app
