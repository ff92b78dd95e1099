#include "core/dwf/pdf_dims.hpp"

#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/decimal_number.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwf {
namespace {

// Page boxes stand near the start of the files written beside legacy drawings; nothing later is read.
constexpr std::size_t kSearchWindow = 256 * 1024;
// A page box's numbers fit in this many bytes after its '['.
constexpr std::size_t kBracketWindow = 128;
// Shorter files cannot be PDF files.
constexpr std::size_t kMinFileBytes = 10;
constexpr std::string_view kMediaBox = "/MediaBox";

// The first bytes of the file, at most limit of them; nothing when it cannot be read.
std::optional<std::string> read_prefix(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::optional<std::pair<double, double>> box_size(std::string_view bracket) {
  std::vector<double> numbers;
  for (const std::string_view piece : split_at_white_space(bracket)) {
    if (const auto value = parse_decimal_number(piece)) numbers.push_back(*value);
  }
  if (numbers.size() != 4) return std::nullopt;
  const double width = numbers[2] - numbers[0], height = numbers[3] - numbers[1];
  const auto usable = [](double extent) { return extent != 0 && !std::isnan(extent); };
  if (!usable(width) || !usable(height)) return std::nullopt;
  return std::pair{std::fabs(width), std::fabs(height)};
}

}  // namespace

std::optional<std::pair<double, double>> companion_pdf_page_size(const std::filesystem::path& path) {
  const auto data = read_prefix(path, kSearchWindow);
  if (!data || data->size() < kMinFileBytes) return std::nullopt;
  const std::string_view text(*data);
  const std::string_view searched = text.substr(0, text.size() - 1);
  std::size_t from = 0;
  while (true) {
    const std::size_t box = searched.find(kMediaBox, from);
    if (box == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('[', box + kMediaBox.size());
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view window = text.substr(open + 1, kBracketWindow);
    const std::string_view bracket = window.substr(0, window.find(']'));
    if (!is_valid_utf8(bracket)) return std::nullopt;
    if (auto size = box_size(bracket)) return size;
    from = open + 1 + bracket.size();
  }
}

}  // namespace tavro::dwf
