#pragma once

#include <optional>
#include <string_view>

namespace tavro {

// The last component of a path; none when the path ends in ".." or in a root. Trailing separators
// and "." components are passed over ("a/b.pdf/." names "b.pdf").
std::optional<std::string_view> file_name_of(std::string_view path);

// The file name without its last '.' and what follows (a leading '.' starts no extension).
std::optional<std::string_view> file_stem_of(std::string_view path);

// The text after the file name's last '.', when that '.' is not the name's first character.
std::optional<std::string_view> file_extension_of(std::string_view path);

// True when the file name's extension (after its last '.', not a leading one), lower-cased, is "pdf".
bool has_pdf_extension(std::string_view path);

// The file name without its last '.' and what follows; "documento" without a name or valid UTF-8.
std::string_view pdf_title(std::string_view path);

}  // namespace tavro
