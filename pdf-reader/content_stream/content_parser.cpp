#include "pdf-reader/content_stream/content_parser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>
#include <string_view>

#include "pdf-reader/content_stream/operator_code.hpp"

namespace tavro::pdf_reader {
namespace {

// Deeper operand nesting than any writer makes; stops a stream of "[[[[..." from exhausting the stack.
constexpr std::size_t kMaxOperandNesting = 64;
// Far more operands than any operator takes; a stream of bare numbers stops here instead of piling up.
constexpr std::size_t kMaxOperands = 4096;
// Parentheses nested deeper than this in one string end the stream as unreadable.
constexpr int kMaxStringNesting = 4096;

enum class CharClass : std::uint8_t { Regular, Space, Delimiter };

constexpr auto kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  for (const unsigned char c : std::string_view("\0\t\n\f\r ", 6)) classes[c] = CharClass::Space;
  for (const unsigned char c : std::string_view("()<>[]{}/%")) classes[c] = CharClass::Delimiter;
  return classes;
}();

bool is_space(std::uint8_t c) { return kCharClasses[c] == CharClass::Space; }
bool is_regular(std::uint8_t c) { return kCharClasses[c] == CharClass::Regular; }

int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number as PDF writes them: an optional sign, digits with at most one point, no exponent.
bool looks_numeric(std::string_view word) {
  std::size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < word.size(); ++i) {
    if (word[i] >= '0' && word[i] <= '9') {
      digits = true;
    } else if (word[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Too many digits for a double read as infinity, too small ones as 0 (as strtod reads them).
double number_value(std::string_view word) {
  if (word[0] == '+') word.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) {
    const std::string_view magnitude = word.substr(word[0] == '-' ? 1 : 0);
    const bool tiny = magnitude.substr(0, magnitude.find('.')).find_first_not_of('0') == std::string_view::npos;
    value = tiny ? 0 : std::numeric_limits<double>::infinity();
    if (word[0] == '-') value = -value;
  }
  return value;
}

// The value of a numeric word of at most 15 digits, which a double holds exactly, as is 10 to the
// power of its decimals: the one division rounds as from_chars does, at a fraction of its cost.
// Nothing for a word that is not such a number.
std::optional<double> short_number_value(std::string_view word) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
  std::uint64_t digits = 0;
  int count = 0, decimals = -1;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  double value = static_cast<double>(digits);
  if (decimals > 0) value /= kPowersOfTen[decimals];  // whole numbers, the most common, need no division
  return word[0] == '-' ? -value : value;
}

// Collects operands, with the arrays and dictionaries still open.
class OperandStack {
 public:
  std::vector<ContentOperand>& operands() { return operands_; }
  bool nested() const { return !open_.empty(); }
  bool empty() const { return operands_.empty() && open_.empty(); }

  bool add(ContentOperand operand) {
    std::vector<ContentOperand>& target = open_.empty() ? operands_ : open_.back().items;
    if (target.size() >= kMaxOperands) return false;
    target.push_back(std::move(operand));
    return true;
  }
  bool add_number(double value) {
    std::vector<ContentOperand>& target = open_.empty() ? operands_ : open_.back().items;
    if (target.size() >= kMaxOperands) return false;
    ContentOperand& operand = target.emplace_back();
    operand.kind = ContentOperand::Kind::Number;
    operand.number = value;
    return true;
  }
  bool open(ContentOperand::Kind kind) {
    if (open_.size() >= kMaxOperandNesting) return false;
    ContentOperand container;
    container.kind = kind;
    open_.push_back(std::move(container));
    return true;
  }
  bool close(ContentOperand::Kind kind) {
    if (open_.empty() || open_.back().kind != kind) return false;
    ContentOperand done = std::move(open_.back());
    open_.pop_back();
    if (kind == ContentOperand::Kind::Dictionary && !pair_up(done)) return false;
    return add(std::move(done));
  }

 private:
  // A dictionary's items arrive as key, value, key, value ...; keys must be names.
  static bool pair_up(ContentOperand& dict) {
    if (dict.items.size() % 2 != 0) return false;
    std::vector<ContentOperand> values;
    for (std::size_t i = 0; i < dict.items.size(); i += 2) {
      if (dict.items[i].kind != ContentOperand::Kind::Name) return false;
      dict.keys.push_back(std::move(dict.items[i].text));
      values.push_back(std::move(dict.items[i + 1]));
    }
    dict.items = std::move(values);
    return true;
  }

  std::vector<ContentOperand> operands_;
  std::vector<ContentOperand> open_;
};

// How a reading of some bytes ended.
enum class LexEnd {
  Done,      // every operation ran
  Stopped,   // at a sequence that is not part of an operation, or where run answered false
  NeedMore,  // at the end of bytes that more are to follow: what comes after resume waits for them
};

struct LexResult {
  LexEnd end;
  std::size_t resume;  // where the operations not yet run start
};

// Reads the tokens of a content stream straight from its bytes. Given bytes that more are to follow
// (partial), it runs no operation any of whose tokens reaches their end, since the next bytes could
// still change it.
class ContentLexer {
 public:
  ContentLexer(std::span<const std::uint8_t> bytes, bool partial) : bytes_(bytes), partial_(partial) {}

  // Runs every operation; see parse_content.
  LexResult run_all(const std::function<bool(const ContentOperation&)>& run) {
    ContentOperation operation;
    for (;;) {
      const std::size_t next = skip_space_and_comments();
      // Between operations, spaces and comments need not be read again.
      if (stack_.empty()) resume_ = next;
      if (at_end()) return {partial_ ? LexEnd::NeedMore : LexEnd::Done, resume_};
      const std::uint8_t c = bytes_[pos_];
      bool ok = true;
      switch (c) {
        case '/': ok = stack_.add(name()); break;
        case '(': ok = literal_string(); break;
        case '[': ++pos_, ok = stack_.open(ContentOperand::Kind::Array); break;
        case ']': ++pos_, ok = stack_.close(ContentOperand::Kind::Array); break;
        case '<':
          if (peek(1) == '<') {
            pos_ += 2, ok = stack_.open(ContentOperand::Kind::Dictionary);
          } else {
            ok = hex_string();
          }
          break;
        case '>':
          ok = peek(1) == '>';
          if (ok) pos_ += 2, ok = stack_.close(ContentOperand::Kind::Dictionary);
          break;
        case ')': case '{': case '}': return stopped();
        default: {
          const std::string_view token = word();
          if (const std::optional<double> value = short_number_value(token)) {
            ok = stack_.add_number(*value);
          } else if (looks_numeric(token)) {
            ok = stack_.add_number(number_value(token));
          } else if (token == "true" || token == "false") {
            ContentOperand operand;
            operand.kind = ContentOperand::Kind::Boolean;
            operand.number = token == "true" ? 1 : 0;
            ok = stack_.add(std::move(operand));
          } else if (token == "null") {
            ok = stack_.add({});
          } else {
            if (partial_ && reached_end_) return {LexEnd::NeedMore, resume_};
            if (stack_.nested()) return stopped();
            operation.op.assign(token);
            operation.code = operator_code(token);
            operation.operands.swap(stack_.operands());
            stack_.operands().clear();
            if (operation.code == operator_code("ID")) {
              if (!skip_inline_image()) return stopped();
            } else if (!run(operation)) {
              return {LexEnd::Stopped, resume_};
            }
          }
        }
      }
      if (!ok) return stopped();
    }
  }

 private:
  // Stopped, unless the bytes ran out on the way there and more are to come.
  LexResult stopped() const { return {partial_ && reached_end_ ? LexEnd::NeedMore : LexEnd::Stopped, resume_}; }

  bool at_end() {
    if (pos_ < bytes_.size()) return false;
    reached_end_ = true;
    return true;
  }
  std::uint8_t peek(std::size_t ahead) {
    if (pos_ + ahead < bytes_.size()) return bytes_[pos_ + ahead];
    reached_end_ = true;
    return 0;
  }

  // Passes over spaces and comments; answers where a comment that runs to the end of the bytes
  // began, or else where the next token begins.
  std::size_t skip_space_and_comments() {
    while (!at_end()) {
      const std::uint8_t c = bytes_[pos_];
      if (is_space(c)) {
        ++pos_;
      } else if (c == '%') {
        const std::size_t start = pos_;
        while (!at_end() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
        if (at_end()) return start;
      } else {
        break;
      }
    }
    return pos_;
  }

  std::string_view word() {
    const std::size_t start = pos_;
    while (!at_end() && is_regular(bytes_[pos_])) ++pos_;
    return {reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start};
  }

  // A name with its slash, #xx escapes decoded.
  ContentOperand name() {
    ContentOperand operand;
    operand.kind = ContentOperand::Kind::Name;
    operand.text.push_back('/');
    ++pos_;
    while (!at_end() && is_regular(bytes_[pos_])) {
      const std::uint8_t c = bytes_[pos_++];
      const int high = c == '#' ? hex_value(peek(0)) : -1;
      const int low = high >= 0 ? hex_value(peek(1)) : -1;
      if (low >= 0) {
        operand.text.push_back(static_cast<char>(high * 16 + low));
        pos_ += 2;
      } else {
        operand.text.push_back(static_cast<char>(c));
      }
    }
    return operand;
  }

  // ( ... ) with balanced parentheses, backslash escapes and line ends read as LF.
  bool literal_string() {
    ContentOperand operand;
    operand.kind = ContentOperand::Kind::String;
    std::string& out = operand.text;
    ++pos_;
    int depth = 1;
    while (!at_end()) {
      const std::uint8_t c = bytes_[pos_++];
      if (c == '(') {
        if (++depth > kMaxStringNesting) return false;
        out.push_back('(');
      } else if (c == ')') {
        if (--depth == 0) return stack_.add(std::move(operand));
        out.push_back(')');
      } else if (c == '\r') {
        if (peek(0) == '\n') ++pos_;
        out.push_back('\n');
      } else if (c == '\\') {
        escape(out);
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    return false;  // unterminated
  }

  void escape(std::string& out) {
    if (at_end()) return;
    const std::uint8_t c = bytes_[pos_++];
    switch (c) {
      case 'n': out.push_back('\n'); return;
      case 'r': out.push_back('\r'); return;
      case 't': out.push_back('\t'); return;
      case 'b': out.push_back('\b'); return;
      case 'f': out.push_back('\f'); return;
      case '\r':
        if (peek(0) == '\n') ++pos_;
        return;  // a line continuation
      case '\n': return;
      default: break;
    }
    if (c >= '0' && c <= '7') {
      int value = c - '0';
      for (int digits = 1; digits < 3 && peek(0) >= '0' && peek(0) <= '7'; ++digits) value = value * 8 + (bytes_[pos_++] - '0');
      out.push_back(static_cast<char>(value & 0xFF));
      return;
    }
    out.push_back(static_cast<char>(c));  // \( \) \\ and any other character stand for themselves
  }

  // < hex digits > with spaces between them; an odd last digit is padded with 0.
  bool hex_string() {
    ContentOperand operand;
    operand.kind = ContentOperand::Kind::String;
    ++pos_;
    int high = -1;
    while (!at_end()) {
      const std::uint8_t c = bytes_[pos_++];
      if (c == '>') {
        if (high >= 0) operand.text.push_back(static_cast<char>(high * 16));
        return stack_.add(std::move(operand));
      }
      if (is_space(c)) continue;
      const int value = hex_value(c);
      if (value < 0) return false;
      if (high < 0) {
        high = value;
      } else {
        operand.text.push_back(static_cast<char>(high * 16 + value));
        high = -1;
      }
    }
    return false;
  }

  // Passes over inline image data: one space after ID, then everything up to an EI that stands
  // alone between spaces. The EI is left to be read as the next operator.
  bool skip_inline_image() {
    if (!at_end() && is_space(bytes_[pos_])) ++pos_;
    for (; pos_ + 1 < bytes_.size(); ++pos_) {
      if (bytes_[pos_] != 'E' || bytes_[pos_ + 1] != 'I') continue;
      const bool space_before = pos_ > 0 && is_space(bytes_[pos_ - 1]);
      const bool end_after = !is_regular(peek(2));
      if (space_before && end_after) return !(partial_ && reached_end_);
    }
    reached_end_ = true;
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  bool partial_;
  std::size_t pos_ = 0;
  std::size_t resume_ = 0;
  bool reached_end_ = false;
  OperandStack stack_;
};

// Adds the last word of the bytes before a Do to names, when that word is a name (follows a slash).
void add_drawn_name(std::span<const std::uint8_t> before, std::vector<std::string>& names) {
  std::size_t end = before.size();
  while (end > 0 && !is_regular(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && is_regular(before[start - 1])) --start;
  if (start == end || start == 0 || before[start - 1] != '/' || names.size() >= kMaxDrawnNames) return;
  std::string name(1, '/');
  name.append(reinterpret_cast<const char*>(before.data()) + start, end - start);
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

const ContentOperand* ContentOperand::find(std::string_view key) const {
  if (kind != Kind::Dictionary) return nullptr;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

void parse_content(std::span<const std::uint8_t> bytes, const std::function<bool(const ContentOperation&)>& run) {
  ContentLexer(bytes, /*partial=*/false).run_all(run);
}

ContentParser::ContentParser(std::function<bool(const ContentOperation&)> run) : run_(std::move(run)) {}

bool ContentParser::feed(std::span<const std::uint8_t> piece) {
  if (stopped_) return false;
  std::span<const std::uint8_t> bytes = piece;
  if (!held_.empty()) {
    held_.insert(held_.end(), piece.begin(), piece.end());
    // An operation longer than a piece is read again only once the bytes held have doubled, so that
    // a long one costs a few readings, not one a piece.
    if (held_.size() < retry_at_) return true;
    bytes = held_;
  }
  const LexResult result = ContentLexer(bytes, /*partial=*/true).run_all(run_);
  if (result.end != LexEnd::NeedMore) {
    stopped_ = true;
    held_.clear();
    return false;
  }
  std::vector<std::uint8_t> unread(bytes.begin() + static_cast<std::ptrdiff_t>(result.resume), bytes.end());
  held_ = std::move(unread);
  retry_at_ = 2 * held_.size();
  return true;
}

void ContentParser::finish() {
  if (!stopped_ && !held_.empty()) ContentLexer(held_, /*partial=*/false).run_all(run_);
  held_.clear();
  stopped_ = true;
}

std::size_t count_painting_words(std::span<const std::uint8_t> bytes, std::vector<std::string>* drawn_names) {
  // Only words starting with one of these letters matter: S s f F B b and f* B* b*, and Do.
  static constexpr auto kFirstLetters = [] {
    std::array<bool, 256> letters{};
    for (const unsigned char c : std::string_view("SsfFBbD")) letters[c] = true;
    return letters;
  }();
  const std::size_t size = bytes.size();
  const auto ends_at = [&](std::size_t at) { return at >= size || !is_regular(bytes[at]); };
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = bytes[i];
    if (!kFirstLetters[c] || (i > 0 && (is_regular(bytes[i - 1]) || bytes[i - 1] == '/'))) continue;
    if (c != 'D') {
      count += ends_at(i + 1) || (bytes[i + 1] == '*' && c != 'S' && c != 's' && c != 'F' && ends_at(i + 2));
    } else if (drawn_names && i + 1 < size && bytes[i + 1] == 'o' && ends_at(i + 2)) {
      add_drawn_name(bytes.first(i), *drawn_names);
    }
  }
  return count;
}

}  // namespace tavro::pdf_reader
