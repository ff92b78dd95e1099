#include "pdf-reader/content_stream/content_parser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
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

// Where a number may start: a digit, a sign or a point.
bool starts_number(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// The kind of the words true, false and null.
std::optional<ContentOperand::Kind> keyword_kind(std::string_view word) {
  if (word.size() < 4 || word.size() > 5) return std::nullopt;  // spares the operators the comparisons
  if (word == "true" || word == "false") return ContentOperand::Kind::Boolean;
  if (word == "null") return ContentOperand::Kind::Null;
  return std::nullopt;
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

// Powers of ten a double holds exactly, to read numbers of at most 15 digits with one division, which
// rounds as from_chars does, at a fraction of its cost.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Collects operands, with the arrays and dictionaries still open. The operands of an operation are
// read into slots kept from one operation to the next: a slot keeps the room of what it held before,
// and only the fields of its present kind are current.
class OperandStack {
 public:
  std::span<const ContentOperand> operands() const { return {slots_.data(), count_}; }
  void clear_operands() { count_ = 0; }
  bool nested() const { return !open_.empty(); }

  // Where the next operand goes, or nullptr when the operation or array is full.
  ContentOperand* next() {
    if (count_ < made_ && open_.empty()) return &slots_[count_++];
    return next_made();
  }
  bool add_number(double value) {
    // The most frequent operand: its slot taken here, as the compiler does not put next() inline.
    ContentOperand* operand = count_ < made_ && open_.empty() ? &slots_[count_++] : next_made();
    if (!operand) return false;
    operand->kind = ContentOperand::Kind::Number;
    operand->number = value;
    return true;
  }
  bool add_scalar(ContentOperand::Kind kind, double number) {
    ContentOperand* operand = next();
    if (!operand) return false;
    operand->kind = kind;
    operand->number = number;
    return true;
  }
  // A name or string operand, its text left empty to be written.
  std::string* add_text(ContentOperand::Kind kind) {
    ContentOperand* operand = next();
    if (!operand) return nullptr;
    operand->kind = kind;
    operand->text.clear();
    return &operand->text;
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
    ContentOperand* operand = next();
    if (!operand) return false;
    *operand = std::move(done);
    return true;
  }

 private:
  ContentOperand* next_made() {
    if (!open_.empty()) {
      std::vector<ContentOperand>& items = open_.back().items;
      return items.size() < kMaxOperands ? &items.emplace_back() : nullptr;
    }
    if (count_ == made_) {
      if (count_ >= kMaxOperands) return nullptr;
      slots_.emplace_back();
      ++made_;
    }
    return &slots_[count_++];
  }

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

  std::vector<ContentOperand> slots_;
  std::size_t made_ = 0;   // slots_.size(), without a division for each operand
  std::size_t count_ = 0;  // slots holding the operation's operands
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
      // Spaces that end the bytes between operations are not held for the next bytes; a comment
      // that ends them is, since what follows it is still comment.
      if (skip_space_and_comments() && stack_.operands().empty() && !stack_.nested()) resume_ = pos_;
      if (at_end()) return {partial_ ? LexEnd::NeedMore : LexEnd::Done, resume_};
      const std::uint8_t c = bytes_[pos_];
      // Numbers and operators, far the most tokens, are told from the rest first.
      if (is_regular(c)) {
        if (const std::optional<LexResult> end = regular_word(c, run, operation)) return *end;
        continue;
      }
      bool ok = false;
      switch (c) {
        case '/': ok = name(); break;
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
        default: break;  // ) { } end the stream
      }
      if (!ok) return stopped();
    }
  }

 private:
  // A number, true, false or null put with the operands, or an operator run on them; how the reading
  // ends when it does.
  std::optional<LexResult> regular_word(std::uint8_t c, const std::function<bool(const ContentOperation&)>& run,
                                        ContentOperation& operation) {
    const bool numeric_start = starts_number(c);
    if (numeric_start) {
      if (const std::optional<double> value = short_number_here()) {
        return stack_.add_number(*value) ? std::nullopt : std::optional(stopped());
      }
    }
    const std::string_view token = word();
    if (numeric_start && looks_numeric(token)) {
      return stack_.add_number(number_value(token)) ? std::nullopt : std::optional(stopped());
    }
    if (const std::optional<ContentOperand::Kind> keyword = keyword_kind(token)) {
      return stack_.add_scalar(*keyword, token == "true" ? 1 : 0) ? std::nullopt : std::optional(stopped());
    }
    if (partial_ && reached_end_) return LexResult{LexEnd::NeedMore, resume_};
    if (stack_.nested()) return stopped();
    operation.op = token;
    operation.code = operator_code(token);
    operation.operands = stack_.operands();
    if (operation.code == operator_code("ID")) {
      stack_.clear_operands();
      if (!skip_inline_image()) return stopped();
    } else if (!run(operation)) {
      return LexResult{LexEnd::Stopped, resume_};
    }
    stack_.clear_operands();
    resume_ = pos_;
    return std::nullopt;
  }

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

  // Passes over spaces and comments; true when the bytes end outside a comment.
  bool skip_space_and_comments() {
    const std::uint8_t* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    std::size_t at = pos_;
    // One space before the next token, the most common gap, is passed at once.
    if (at + 1 < size && is_space(data[at]) && kCharClasses[data[at + 1]] != CharClass::Space && data[at + 1] != '%') {
      pos_ = at + 1;
      return false;
    }
    bool in_comment = false;
    for (;;) {
      while (at < size && is_space(data[at])) ++at;
      if (at == size || data[at] != '%') break;
      while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
      in_comment = at == size;
    }
    pos_ = at;
    if (at == size) reached_end_ = true;
    return at == size && !in_comment;
  }

  // The value of the word at the position when it is a number of at most 15 digits, the position
  // then past it; nothing, and the position kept, for any other word.
  std::optional<double> short_number_here() {
    const std::uint8_t* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    std::size_t at = pos_;
    const bool negative = data[at] == '-';
    if (negative || data[at] == '+') ++at;
    const std::size_t first = at;
    std::uint64_t digits = 0;
    const auto read_digits = [&] {
      for (unsigned digit; at < size && (digit = data[at] - unsigned{'0'}) < 10; ++at) digits = digits * 10 + digit;
    };
    read_digits();
    const bool point = at < size && data[at] == '.';
    std::size_t decimals = 0;  // digits after the point
    if (point) {
      const std::size_t fraction = ++at;
      read_digits();
      decimals = at - fraction;
    }
    const std::size_t count = at - first - (point ? 1 : 0);
    if (count == 0 || count > 15 || (at < size && is_regular(data[at]))) return std::nullopt;
    if (at == size) reached_end_ = true;
    pos_ = at;
    // At most 15 digits: signed, the conversion is one instruction.
    double value = static_cast<double>(static_cast<std::int64_t>(digits));
    if (decimals > 0) value /= kPowersOfTen[decimals];  // whole numbers, the most common, need no division
    return negative ? -value : value;
  }

  std::string_view word() {
    const std::uint8_t* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    const std::size_t start = pos_;
    std::size_t at = start;
    while (at < size && is_regular(data[at])) ++at;
    if (at == size) reached_end_ = true;
    pos_ = at;
    return {reinterpret_cast<const char*>(data) + start, at - start};
  }

  // A name with its slash, #xx escapes decoded.
  bool name() {
    std::string* text = stack_.add_text(ContentOperand::Kind::Name);
    if (!text) return false;
    text->push_back('/');
    ++pos_;
    while (!at_end() && is_regular(bytes_[pos_])) {
      const std::uint8_t c = bytes_[pos_++];
      const int high = c == '#' ? hex_value(peek(0)) : -1;
      const int low = high >= 0 ? hex_value(peek(1)) : -1;
      if (low >= 0) {
        text->push_back(static_cast<char>(high * 16 + low));
        pos_ += 2;
      } else {
        text->push_back(static_cast<char>(c));
      }
    }
    return true;
  }

  // ( ... ) with balanced parentheses, backslash escapes and line ends read as LF.
  bool literal_string() {
    std::string* text = stack_.add_text(ContentOperand::Kind::String);
    if (!text) return false;
    std::string& out = *text;
    ++pos_;
    int depth = 1;
    while (!at_end()) {
      const std::uint8_t c = bytes_[pos_++];
      if (c == '(') {
        if (++depth > kMaxStringNesting) return false;
        out.push_back('(');
      } else if (c == ')') {
        if (--depth == 0) return true;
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
    std::string* text = stack_.add_text(ContentOperand::Kind::String);
    if (!text) return false;
    ++pos_;
    int high = -1;
    while (!at_end()) {
      const std::uint8_t c = bytes_[pos_++];
      if (c == '>') {
        if (high >= 0) text->push_back(static_cast<char>(high * 16));
        return true;
      }
      if (is_space(c)) continue;
      const int value = hex_value(c);
      if (value < 0) return false;
      if (high < 0) {
        high = value;
      } else {
        text->push_back(static_cast<char>(high * 16 + value));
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
  const auto look_at = [&](std::size_t i) {
    const std::uint8_t c = bytes[i];
    if (!kFirstLetters[c] || (i > 0 && (is_regular(bytes[i - 1]) || bytes[i - 1] == '/'))) return;
    if (c != 'D') {
      count += ends_at(i + 1) || (bytes[i + 1] == '*' && c != 'S' && c != 's' && c != 'F' && ends_at(i + 2));
    } else if (drawn_names && i + 1 < size && bytes[i + 1] == 'o' && ends_at(i + 2)) {
      add_drawn_name(bytes.first(i), *drawn_names);
    }
  };
  // Sixteen bytes at a time, looking only at those that may be such a letter: folded to lower case, the
  // bytes equal to s, f, b or d, each marked in its lane of the comparison.
  using Lanes = std::uint8_t __attribute__((vector_size(16)));
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + sizeof(Lanes) <= size; i += sizeof(Lanes)) {
    Lanes lanes;
    std::memcpy(&lanes, bytes.data() + i, sizeof(Lanes));
    const Lanes folded = lanes | 0x20;
    const auto hits = (folded == 's') | (folded == 'f') | (folded == 'b') | (folded == 'd');
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof(halves));
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::uint64_t marks = halves[half] & kHighBits; marks != 0; marks &= marks - 1) {
        look_at(i + 8 * half + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
      }
    }
  }
  for (; i < size; ++i) look_at(i);
  return count;
}

}  // namespace tavro::pdf_reader
