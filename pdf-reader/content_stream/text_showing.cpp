/*
 * Runs the text operators of a content stream and turns shown strings into Text primitives. The
 * operators update the text state; showing a string looks up its font, decodes its codes, moves
 * the pen and yields a primitive placed by the text and graphics matrices. That primitive is not
 * emitted at once but held as pending text, so that a string starting where the last one stopped
 * can be joined to it. A string that does not continue it, or a flush, sends the held text on. The
 * font table that names are looked up in is built from the stream's resources.
 */
#include <cmath>
#include <limits>
#include <string_view>
#include <optional>

#include "core/support/utf.hpp"
#include "pdf-reader/content_stream/content_interpreter.hpp"
#include "pdf-reader/content_stream/operator_code.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// A string that starts closer than this (in text sizes) to where the last one stopped, on its
// baseline, continues the same text: typesetters kern inside words by moving the pen between strings,
// and leave word gaps of about a third of the size.
constexpr double kWordGapEm = 0.15;
// How far off the last string's baseline a continuing string may start (in text sizes).
constexpr double kBaselineEm = 0.01;
// Without a font every byte counts this wide (thousandths of the text size).
constexpr double kFallbackWidth = 500;

enum class TextOp { BT, ET, Tf, Tc, Tw, Tz, TL, Ts, Tr, Td, TD, Tm, Tstar, Tj, TJ, quote, dquote };

// operator_code is constexpr, so the names serve as case labels and two names with the same code
// would fail to compile. Nullopt tells the caller that the operator is not about text.
std::optional<TextOp> text_operator(std::uint32_t code) {
  switch (code) {
    case operator_code("BT"): return TextOp::BT;
    case operator_code("ET"): return TextOp::ET;
    case operator_code("Tf"): return TextOp::Tf;
    case operator_code("Tc"): return TextOp::Tc;
    case operator_code("Tw"): return TextOp::Tw;
    case operator_code("Tz"): return TextOp::Tz;
    case operator_code("TL"): return TextOp::TL;
    case operator_code("Ts"): return TextOp::Ts;
    case operator_code("Tr"): return TextOp::Tr;
    case operator_code("Td"): return TextOp::Td;
    case operator_code("TD"): return TextOp::TD;
    case operator_code("Tm"): return TextOp::Tm;
    case operator_code("T*"): return TextOp::Tstar;
    case operator_code("Tj"): return TextOp::Tj;
    case operator_code("TJ"): return TextOp::TJ;
    case operator_code("'"): return TextOp::quote;
    case operator_code("\""): return TextOp::dquote;
    default: return std::nullopt;
  }
}

// The operators under default run without operands. That includes the single quote, which moves to
// the next line even when its string is absent and so checks for the string itself.
std::size_t text_operands_needed(TextOp op) {
  switch (op) {
    case TextOp::Tm: return 6;
    case TextOp::dquote: return 3;
    case TextOp::Tf: case TextOp::Td: case TextOp::TD: return 2;
    case TextOp::Tc: case TextOp::Tw: case TextOp::Tz: case TextOp::TL: case TextOp::Ts: case TextOp::Tr:
    case TextOp::Tj: case TextOp::TJ: return 1;
    default: return 0;
  }
}

int render_mode_from(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (t <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}

// The name must hold at least its slash, as substr(1) throws on an empty string. The result is
// sanitized just as the font table's keys are, so both sides of the lookup agree.
std::string name_without_slash(const std::string& name) { return sanitize_utf8(std::string_view(name).substr(1)); }

}  // namespace

// The font's to_unicode map is asked first, and may give several characters for one code. A
// two-byte code missing there adds nothing, as its number says nothing about the character. A
// single-byte code goes on to the encoding, where 0 marks an empty slot, and last stands for
// itself: 65 gives A, while control codes below 32 add nothing.
void code_to_text(const PdfFont& font, std::uint32_t code, std::string& text) {
  if (font.to_unicode) {
    if (const auto found = font.to_unicode->find(code); found != font.to_unicode->end()) {
      text += found->second;
      return;
    }
  }
  if (font.two_byte) return;
  if (font.encoding) {
    if (const char32_t c = (*font.encoding)[code & 0xFF]; c != 0) {
      append_utf8(text, c);
      return;
    }
  }
  if (code < 32) return;
  const bool scalar = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  append_utf8(text, scalar ? static_cast<char32_t>(code) : U'\uFFFD');
}

// Resources without a font dictionary give an empty table, and an entry that is of the wrong kind
// or fails to load is left out, so text naming it is shown as if it had no font.
FontTable ContentInterpreter::build_font_table(const std::optional<PdfObject>& resources) {
  FontTable table;
  if (!resources) return table;
  const auto fonts = lookup_dict(file_, *resources, "/Font");
  if (!fonts) return table;
  std::vector<Resource> programs;
  for (const std::string& key : fonts->keys()) {
    const auto entry = fonts->get("/" + key);
    if (!entry || (entry->kind() != ObjectKind::Dictionary && entry->kind() != ObjectKind::Reference)) continue;
    const auto ref = entry->reference();
    if (ref) {
      // Fonts given by reference are remembered for the page, so several streams or names that
      // point at one object share one PdfFont. A font written directly in the dictionary has no
      // such identity and is loaded each time.
      if (const auto cached = page_fonts_.find(*ref); cached != page_fonts_.end()) {
        table.insert_or_assign(sanitize_utf8(key), cached->second);
        continue;
      }
    }
    std::shared_ptr<const LoadedFont> loaded;
    if (ref) {
      loaded = font_loads_->get(file_, *ref);
    } else if (const auto dict = lookup_dict(file_, *entry)) {
      loaded = font_loads_->load(file_, *dict);
    }
    if (!loaded) continue;
    // Programs are gathered by name, so two entries using the same program add it once. The loop
    // at the end makes the same check against what the page already holds.
    if (loaded->program) {
      const auto same = [&](const Resource& r) { return r.name == loaded->program->name; };
      if (std::none_of(programs.begin(), programs.end(), same)) programs.push_back(*loaded->program);
    }
    // This pointer aims at the font inside the LoadedFont but shares ownership of the whole, so
    // the loaded object lives as long as any table uses the font.
    std::shared_ptr<const PdfFont> font(loaded, &loaded->font);
    if (ref) page_fonts_.emplace(*ref, font);
    table.insert_or_assign(sanitize_utf8(key), std::move(font));
  }
  for (Resource& program : programs) {
    const auto same = [&](const Resource& r) { return r.name == program.name; };
    if (std::none_of(page_resources_.begin(), page_resources_.end(), same)) page_resources_.push_back(std::move(program));
  }
  return table;
}

// Returns true once the operator is known to be a text operator, even if it has too few operands
// and is ignored. False leaves it to the caller to try other kinds of operators.
bool ContentInterpreter::run_text_operator(const ContentOperation& operation) {
  const std::optional<TextOp> found = text_operator(operation.code);
  if (!found) return false;
  const TextOp op = *found;
  const std::span<const ContentOperand> o = operation.operands;
  if (o.size() < text_operands_needed(op)) return true;
  TextState& ts = text_;
  switch (op) {
    case TextOp::BT: ts.text_matrix = ts.line_matrix = Matrix{}; break;
    case TextOp::ET: break;
    case TextOp::Tf:
      // An operand that is not a name keeps the former font, yet the size is still taken from the
      // second operand.
      if (o[0].kind == ContentOperand::Kind::Name) ts.font_name = name_without_slash(o[0].text);
      ts.font_size = o[1].value();
      break;
    case TextOp::Tc: ts.char_spacing = o[0].value(); break;
    case TextOp::Tw: ts.word_spacing = o[0].value(); break;
    case TextOp::Tz: ts.horizontal_scaling = o[0].value(); break;
    case TextOp::TL: ts.leading = o[0].value(); break;
    case TextOp::Ts: ts.rise = o[0].value(); break;
    case TextOp::Tr: ts.render_mode = render_mode_from(o[0].value()); break;
    case TextOp::Td: move_text_line(o[0].value(), o[1].value()); break;
    // The leading is the negated vertical move, so 0 -14 TD sets it to 14 and a later T* goes down
    // by 14 again.
    case TextOp::TD:
      ts.leading = -o[1].value();
      move_text_line(o[0].value(), o[1].value());
      break;
    case TextOp::Tm:
      ts.text_matrix = ts.line_matrix =
          Matrix{o[0].value(), o[1].value(), o[2].value(), o[3].value(), o[4].value(), o[5].value()};
      break;
    case TextOp::Tstar: move_text_line(0, -ts.leading); break;
    case TextOp::Tj:
      if (o[0].kind == ContentOperand::Kind::String) emit_text(show_text(o[0].text));
      break;
    case TextOp::TJ:
      if (o[0].kind == ContentOperand::Kind::Array) show_text_array(o[0]);
      break;
    case TextOp::quote:
      // The line moves before the string is shown, since showing starts from the text matrix that
      // this move sets.
      move_text_line(0, -ts.leading);
      if (!o.empty() && o[0].kind == ContentOperand::Kind::String) emit_text(show_text(o[0].text));
      break;
    case TextOp::dquote:
      // The operand order is word spacing, character spacing, string. Both spacings stay in force
      // for the strings after this one.
      ts.word_spacing = o[0].value();
      ts.char_spacing = o[1].value();
      move_text_line(0, -ts.leading);
      if (o[2].kind == ContentOperand::Kind::String) emit_text(show_text(o[2].text));
      break;
  }
  return true;
}

// The move is measured from the start of the current line, not from the pen, and in the line
// matrix's own units. With a matrix scaling by 2, a move of 10 0 adds 20 to e. The text matrix
// then restarts from the new line start.
void ContentInterpreter::move_text_line(double tx, double ty) {
  Matrix& m = text_.line_matrix;
  m.e += tx * m.a + ty * m.c;
  m.f += tx * m.b + ty * m.d;
  text_.text_matrix = m;
}

// Moves only the text matrix along its own horizontal axis; the line matrix keeps the line's start
// for the next line move. The caller applies the horizontal scaling to tx beforehand.
void ContentInterpreter::advance_text(double tx) {
  Matrix& t = text_.text_matrix;
  t.e += tx * t.a;
  t.f += tx * t.b;
}

// Moves the pen past the whole string and returns the primitive to draw, or nullopt when there is
// no text or the render mode hides it. The pen is left at the string's end in either case, so what
// follows is placed correctly.
std::optional<Text> ContentInterpreter::show_text(std::string_view bytes) {
  const PdfFont* font = nullptr;
  if (text_.font_name && fonts_) {
    if (const auto found = fonts_->find(*text_.font_name); found != fonts_->end()) font = found->second.get();
  }
  // Each code moves the pen by its width, the character spacing and, for a single-byte space, the word
  // spacing (text space, before horizontal scaling). Its characters share that move as their advances
  // (hundredths of the text size), known when the font gives widths; the pen move of codes before the
  // first character places the text.
  std::string text;
  std::vector<std::optional<double>> advances;
  double lead = 0, rest = 0;
  // A font size of 0 is excluded because the advances are divided by it. This does not change
  // during the string, so advances ends up either empty or with one entry per character.
  const bool widths_known = font && (font->two_byte || !font->widths.empty()) && text_.font_size != 0;
  const auto add_code = [&](std::uint32_t code, bool space, std::string_view raw) {
    double width = kFallbackWidth;
    if (font) {
      const auto found = font->widths.find(code);
      width = found != font->widths.end() ? found->second : font->default_width;
    }
    // With a width of 500, size 12 and character spacing 1 the move is 6 + 1 = 7.
    const double move = width / 1000 * text_.font_size + text_.char_spacing + (space ? text_.word_spacing : 0);
    const std::size_t before = text.size();
    if (font) code_to_text(*font, code, text);
    else text += latin1_to_string(raw);
    const std::size_t characters = code_point_count(std::string_view(text).substr(before));
    // Codes that give no characters before any text has appeared only shift where the text starts.
    // Without this test there would be no last character to add their move to.
    if (before == 0 && characters == 0) {
      lead += move;
      return;
    }
    rest += move;
    if (!widths_known) return;
    // For the move of 7 at size 12 this is about 58.3. If the code stands for two characters, as a
    // ligature may, each gets about 29.2.
    const double share = 100 * move / text_.font_size;
    if (characters == 0) {
      // A code without characters inside the text widens the character before it, so that the
      // characters after it keep their place.
      if (advances.back()) *advances.back() += share;
    } else {
      advances.insert(advances.end(), characters, share / static_cast<double>(characters));
    }
  };
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (font && font->two_byte) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      // Two bytes form one code, high byte first: 1 and 65 give 321. A lone byte at the end is
      // taken as a code by itself. Word spacing is not applied here, as it belongs to the
      // single-byte code 32.
      add_code(i + 1 < bytes.size() ? std::uint32_t{byte(i)} << 8 | byte(i + 1) : byte(i), false, {});
    }
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) add_code(byte(i), byte(i) == 32, bytes.substr(i, 1));
  }

  const double th = text_.horizontal_scaling / 100;
  // The pen must pass the leading codes before text_primitive reads the text matrix, and the rest
  // of the move must wait until after it, or the text would be placed at its own end.
  advance_text(lead * th);
  std::optional<Text> shown;
  // Mode 3 is invisible text and mode 7 only adds to the clip; neither paints.
  if (!text.empty() && text_.render_mode != 3 && text_.render_mode != 7) {
    shown = text_primitive(std::move(text), font);
    shown->advances = std::move(advances);
  }
  advance_text(rest * th);
  return shown;
}

// The text's matrix is the text matrix times the ctm, with horizontal scaling applied to the first
// axis and y turned to point down. The rise shifts the origin along the text's vertical axis. With
// both matrices unscaled, text at 72 700 on a page 792 high lands at 72 92.
Text ContentInterpreter::text_primitive(std::string text, const PdfFont* font) const {
  const GraphicsState& gs = graphics_stack_.back();
  const Matrix& t = text_.text_matrix;
  const Matrix& m = gs.ctm;
  const double th = text_.horizontal_scaling / 100;
  const double u = t.e + text_.rise * t.c, v = t.f + text_.rise * t.d;
  const double x = m.a * u + m.c * v + m.e, y = m.b * u + m.d * v + m.f;
  Text primitive;
  primitive.text = std::move(text);
  primitive.font_family = font ? font->family : "sans-serif";
  primitive.font_uri = font ? font->font_uri : "";
  primitive.font_size = text_.font_size;
  primitive.fill = gs.fill_color;
  primitive.fill.a *= std::clamp(gs.fill_alpha, 0.0f, 1.0f);
  primitive.matrix = Matrix{th * (t.a * m.a + t.b * m.c),  -th * (t.a * m.b + t.b * m.d), -(t.c * m.a + t.d * m.c),
                            t.c * m.b + t.d * m.d,         x,                              page_height_ - y};
  return primitive;
}

// Numbers are thousandths of the text size and are subtracted: 120 at size 10 and 100 percent
// scaling moves the pen back by 1.2. Items of other kinds are skipped.
void ContentInterpreter::show_text_array(const ContentOperand& array) {
  for (const ContentOperand& item : array.items) {
    if (item.kind == ContentOperand::Kind::String) {
      emit_text(show_text(item.text));
    } else if (item.is_number()) {
      advance_text(-item.number / 1000 * text_.font_size * text_.horizontal_scaling / 100);
    }
  }
}

// Maps the pen exactly as text_primitive maps a text's origin, rise included, so the end of one
// string can be compared with the start of the next.
Point ContentInterpreter::text_pen() const {
  const Matrix& t = text_.text_matrix;
  const Matrix& m = graphics_stack_.back().ctm;
  const double u = t.e + text_.rise * t.c, v = t.f + text_.rise * t.d;
  return {m.a * u + m.c * v + m.e, page_height_ - (m.b * u + m.d * v + m.f)};
}

// Both strings must look the same and share the same axes exactly; only the position may differ.
// At a size of 12 page units the next string may start up to 1.8 before or after the last one's
// end, and up to 0.12 off its baseline.
bool ContentInterpreter::continues_pending_text(const Text& next) const {
  const Text& last = *pending_text_;
  const Matrix &a = last.matrix, &b = next.matrix;
  if (last.font_family != next.font_family || last.font_uri != next.font_uri || last.font_size != next.font_size ||
      last.fill != next.fill || a.a != b.a || a.b != b.b || a.c != b.c || a.d != b.d) {
    return false;
  }
  // The gap from where the last string stopped, along its baseline and across it, in text sizes.
  const double em = next.font_size * std::hypot(b.c, b.d), run = std::hypot(b.a, b.b);
  // Written as negations so that NaN is refused along with zero and negative sizes; run is a
  // divisor below.
  if (!(em > 0) || !(run > 0)) return false;
  const double dx = b.e - pending_end_.x, dy = b.f - pending_end_.y;
  const double along = (dx * b.a + dy * b.b) / run, across = (dy * b.a - dx * b.b) / run;
  return std::abs(along) < kWordGapEm * em && std::abs(across) < kBaselineEm * em;
}

// The string has already moved the pen when it arrives here, so the end recorded last is that
// string's end. When nothing was shown, the old end stays, and the pen's move since then counts as
// part of the gap before the next string.
void ContentInterpreter::emit_text(std::optional<Text> text) {
  if (!text) return;
  if (pending_text_ && continues_pending_text(*text)) {
    append_continuing_text(*text);
  } else {
    flush_text();
    pending_text_ = std::move(text);
  }
  pending_end_ = text_pen();
}

// The gap between the strings joins the last advance. A text's advances are either none or one per
// character (none for characters whose advance is not known), so each join costs the new string only.
void ContentInterpreter::append_continuing_text(Text& next) {
  Text& last = *pending_text_;
  std::vector<std::optional<double>>& advances = last.advances;
  if (!next.advances.empty()) {
    // The held text had no known advances, so its characters get empty entries first; otherwise
    // the new entries would line up with the wrong characters.
    if (advances.empty()) advances.resize(code_point_count(last.text));
    if (!advances.empty() && advances.back()) {
      const Matrix& m = next.matrix;
      const double dx = m.e - pending_end_.x, dy = m.f - pending_end_.y;
      // Dividing by the squared axis length turns the page distance into text units. A gap of -1.2
      // at size 10 with an unscaled matrix changes the last advance by -12 hundredths.
      const double along = (dx * m.a + dy * m.b) / (m.a * m.a + m.b * m.b);  // in the text's own units
      *advances.back() += 100 * along / last.font_size;
    }
    advances.insert(advances.end(), next.advances.begin(), next.advances.end());
  } else if (!advances.empty()) {
    // The new string's widths are unknown, so its characters get empty entries to keep one entry
    // per character.
    advances.resize(advances.size() + code_point_count(next.text));
  }
  last.text += next.text;
}

void ContentInterpreter::flush_text() {
  if (!pending_text_) return;
  emit_primitive(Primitive(std::move(*pending_text_)));
  pending_text_.reset();
}

}  // namespace tavro::pdf_reader
