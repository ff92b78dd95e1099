#pragma once

#include <string>
#include <string_view>

namespace tavro {

// Pieces for writers that stream JSON text without building a tree.
// A JSON string literal; invalid UTF-8 is replaced by U+FFFD, control characters are escaped.
void append_json_string(std::string& out, std::string_view text);
// The characters of such a literal without its quotes, for a long text handed out in parts: parts that
// each end after an ASCII byte escape to the literal of the whole text.
void append_json_string_part(std::string& out, std::string_view text);
// The same literal made in text's own storage, for texts too large to hold twice.
std::string json_string(std::string text);
// The shortest round-trip form of the number, or null when it is not finite.
void append_json_number(std::string& out, double value);
// Room that write_json_number never exceeds.
inline constexpr std::size_t kJsonNumberRoom = 32;
// The text append_json_number appends, written at `at` into room of kJsonNumberRoom; returns its end.
char* write_json_number(char* at, double value);

}  // namespace tavro
