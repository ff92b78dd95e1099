#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::pdf_reader {

// ABCDEF+Arial-BoldMT gives Arial-BoldMT: six capitals and a plus at the start are a subset tag.
std::string strip_subset_prefix(std::string_view name);
// Every character but an ASCII letter or digit becomes "-".
std::string sanitize_font_name(std::string_view name);
// A CSS font-family list with a generic fallback for a PDF base font name ("Arial, sans-serif"); a name
// that tells no family takes the generic family from the font descriptor's flags (fixed pitch, serif).
std::string map_font_family(std::string_view base_font, std::uint32_t descriptor_flags = 0);

}  // namespace tavro::pdf_reader
