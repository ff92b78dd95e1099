#include "pdf-reader/content_stream/content_parser.hpp"

#include <cstdlib>
#include <exception>
#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace tavro::pdf_reader {
namespace {

// Deeper operand nesting than any writer makes; stops a stream of "[[[[..." from exhausting the stack.
constexpr std::size_t kMaxOperandNesting = 64;
// Far more operands than any operator takes; a stream of bare numbers stops here instead of piling up.
constexpr std::size_t kMaxOperands = 4096;

ContentOperand scalar(const QPDFTokenizer::Token& token) {
  ContentOperand operand;
  switch (token.getType()) {
    case QPDFTokenizer::tt_integer:
    case QPDFTokenizer::tt_real:
      operand.kind = ContentOperand::Kind::Number;
      operand.number = std::strtod(token.getValue().c_str(), nullptr);
      break;
    case QPDFTokenizer::tt_bool:
      operand.kind = ContentOperand::Kind::Boolean;
      operand.number = token.getValue() == "true" ? 1 : 0;
      break;
    case QPDFTokenizer::tt_name:
      operand.kind = ContentOperand::Kind::Name;
      operand.text = token.getValue();
      break;
    case QPDFTokenizer::tt_string:
      operand.kind = ContentOperand::Kind::String;
      operand.text = token.getValue();
      break;
    default: break;
  }
  return operand;
}

// Collects operands, with the arrays and dictionaries still open.
class OperandStack {
 public:
  std::vector<ContentOperand>& operands() { return operands_; }
  bool nested() const { return !open_.empty(); }

  bool add(ContentOperand operand) {
    std::vector<ContentOperand>& target = open_.empty() ? operands_ : open_.back().items;
    if (target.size() >= kMaxOperands) return false;
    target.push_back(std::move(operand));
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

}  // namespace

const ContentOperand* ContentOperand::find(std::string_view key) const {
  if (kind != Kind::Dictionary) return nullptr;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

void parse_content(std::span<const std::uint8_t> bytes, const std::function<bool(const ContentOperation&)>& run) {
  try {
    Buffer buffer(const_cast<unsigned char*>(bytes.data()), bytes.size());
    auto input = std::make_shared<BufferInputSource>("content", &buffer);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    OperandStack stack;
    ContentOperation operation;
    for (;;) {
      const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
      using T = QPDFTokenizer;
      bool ok = true;
      switch (token.getType()) {
        case T::tt_eof: return;
        case T::tt_space:
        case T::tt_comment: break;
        case T::tt_integer:
        case T::tt_real:
        case T::tt_bool:
        case T::tt_name:
        case T::tt_string: ok = stack.add(scalar(token)); break;
        case T::tt_null: ok = stack.add({}); break;
        case T::tt_array_open: ok = stack.open(ContentOperand::Kind::Array); break;
        case T::tt_array_close: ok = stack.close(ContentOperand::Kind::Array); break;
        case T::tt_dict_open: ok = stack.open(ContentOperand::Kind::Dictionary); break;
        case T::tt_dict_close: ok = stack.close(ContentOperand::Kind::Dictionary); break;
        case T::tt_word: {
          if (stack.nested()) return;
          operation.op = token.getValue();
          operation.operands = std::move(stack.operands());
          stack.operands().clear();
          if (operation.op == "ID") {
            // The image data runs up to EI; the tokenizer hands it over whole and EI follows as a word.
            input->seek(input->tell() + 1, SEEK_SET);
            tokenizer.expectInlineImage(input);
            if (tokenizer.readToken(input, "content", true).getType() != T::tt_inline_image) return;
            break;
          }
          if (!run(operation)) return;
          break;
        }
        default: return;  // bad tokens, braces, a stray inline image
      }
      if (!ok) return;
    }
  } catch (const std::exception&) {
    // Whatever the tokenizer could not read ends the stream; what ran before it stays.
  }
}

}  // namespace tavro::pdf_reader
