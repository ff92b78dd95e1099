#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavro::fuzz {

// The commands the dispatch target calls, picked by a line's first byte (modulo their count). The card
// and mobile-key commands are left out: they reach a card or the network.
inline constexpr auto kDispatchCommands = std::to_array<std::string_view>({
    "open_file", "get_document_info", "get_page_names", "get_page_texts", "get_layers", "set_layer_visibility",
    "get_page_svg", "get_page_geometry", "get_page_geometry_bin", "get_signatures", "get_signature_info",
    "verify_signatures", "reorder_pages", "remove_page", "rename_page", "merge_documents", "append_pages_from_file",
    "scan_folder_for_documents", "measure_distance", "measure_area", "get_page_scale_factor", "save_as_dwfx",
    "save_as_pdf", "export_pdf", "cancel_export", "print_document", "convert_to_dwfx", "open_new_window",
    "cmd_compare_get_pages_svg", "cmd_compare_get_pages_geometry", "cmd_compare_get_two_documents",
    "cmd_compare_get_document_pairs", "get_font"});

// The index of a command of the list, for seeds.
constexpr char dispatch_command_byte(std::string_view name) {
  for (std::size_t i = 0; i < kDispatchCommands.size(); ++i)
    if (kDispatchCommands[i] == name) return static_cast<char>(i);
  return 0;
}

}  // namespace tavro::fuzz
