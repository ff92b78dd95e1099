/*
 * Runs PDF content streams and collects what they paint as a flat list of primitives.
 * interpret_content feeds the stream to a parser, which hands each operation to run; that changes
 * the graphics state, builds a path, tracks marked content or paints. emit_primitive wraps a
 * painted primitive in the clips of the current state, tags it with the open layers' key and
 * appends it. The state stack, the list and the work counts live in the object and are shared with
 * nested runs, which have a depth above 0. Gathered text is flushed before a graphics operator
 * runs, so the list keeps painting order.
 */
#include "pdf-reader/content_stream/content_interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/support/map_ahead.hpp"
#include "pdf-reader/content_stream/operator_code.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// Deeper q nesting than any drawing uses; the q's past it are counted and their Q's swallowed.
constexpr std::size_t kMaxStateDepth = 4096;
// A page's list this long has its pages mapped in by a thread of its own.
constexpr std::size_t kPagesAheadItems = (std::size_t{16} << 20) / sizeof(Primitive);
// Chains of optional-content dictionaries pointing at each other end here.
constexpr int kMaxOcHops = 8;
// A primitive is tagged with at most this many layers (its own, the ones around it and above them);
// bounds the key of content nested in thousands of layers.
constexpr std::size_t kMaxKeyLayers = 32;

// Tags primitive, and every primitive inside a group, with the layer key.
void tag_with_layer(Primitive& primitive, const std::string& key) {
  // A group gets no key itself; the recursion goes down to the primitives in it, through any depth
  // of nested groups. A key set earlier is overwritten.
  visit_unboxed(
      [&](auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Line> || std::is_same_v<T, Path> || std::is_same_v<T, Text> ||
                      std::is_same_v<T, Image>) {
          p.layer = key;
        } else if constexpr (std::is_same_v<T, ClipGroup> || std::is_same_v<T, Group>) {
          for (Primitive& child : p.children) tag_with_layer(child, key);
        }
      },
      primitive);
}

// The path operators, m to Wstar, stand together.
enum class Op {
  // The order matters: run tests op < Op::m || op > Op::Wstar to decide whether stroke_style_ is
  // still valid. An operator that changes the state must stay outside that range, or later strokes
  // would use an outdated style.
  q, Q, cm, gs, w, J, j, d, g, G, rg, RG, k, K, cs, CS, sc, SC,
  m, l, c, v, y, h, re, S, s, f, fstar, B, Bstar, b, bstar, n, W, Wstar,
  BMC, BDC, EMC, Do,
};

// No value means that the operator is not a graphics one; run then offers it to run_text_operator.
// Spellings with the same effect here, such as f and F or sc and scn, share one Op.
std::optional<Op> graphics_operator(std::uint32_t code) {
  switch (code) {
    case operator_code("q"): return Op::q;
    case operator_code("Q"): return Op::Q;
    case operator_code("cm"): return Op::cm;
    case operator_code("gs"): return Op::gs;
    case operator_code("w"): return Op::w;
    case operator_code("J"): return Op::J;
    case operator_code("j"): return Op::j;
    case operator_code("d"): return Op::d;
    case operator_code("g"): return Op::g;
    case operator_code("G"): return Op::G;
    case operator_code("rg"): return Op::rg;
    case operator_code("RG"): return Op::RG;
    case operator_code("k"): return Op::k;
    case operator_code("K"): return Op::K;
    case operator_code("cs"): return Op::cs;
    case operator_code("CS"): return Op::CS;
    case operator_code("sc"): case operator_code("scn"): return Op::sc;
    case operator_code("SC"): case operator_code("SCN"): return Op::SC;
    case operator_code("m"): return Op::m;
    case operator_code("l"): return Op::l;
    case operator_code("c"): return Op::c;
    case operator_code("v"): return Op::v;
    case operator_code("y"): return Op::y;
    case operator_code("h"): return Op::h;
    case operator_code("re"): return Op::re;
    case operator_code("S"): return Op::S;
    case operator_code("s"): return Op::s;
    case operator_code("f"): case operator_code("F"): return Op::f;
    case operator_code("f*"): return Op::fstar;
    case operator_code("B"): return Op::B;
    case operator_code("B*"): return Op::Bstar;
    case operator_code("b"): return Op::b;
    case operator_code("b*"): return Op::bstar;
    case operator_code("n"): return Op::n;
    case operator_code("W"): return Op::W;
    case operator_code("W*"): return Op::Wstar;
    case operator_code("BMC"): return Op::BMC;
    case operator_code("BDC"): return Op::BDC;
    case operator_code("EMC"): return Op::EMC;
    case operator_code("Do"): return Op::Do;
    default: return std::nullopt;
  }
}

// Operands each operator needs; with fewer it has no effect.
std::size_t operands_needed(Op op) {
  // run checks this count before it indexes the operands, so a case there that reads o[n] needs at
  // least n + 1 here. Operators whose operands may vary, such as cs, sc and BDC, stay at 0 and
  // check for themselves.
  switch (op) {
    case Op::cm: case Op::c: return 6;
    case Op::k: case Op::K: case Op::v: case Op::y: case Op::re: return 4;
    case Op::rg: case Op::RG: return 3;
    case Op::m: case Op::l: return 2;
    case Op::gs: case Op::w: case Op::J: case Op::Do: case Op::j: case Op::d: case Op::g: case Op::G: return 1;
    default: return 0;
  }
}

// Dash lengths from a PDF array: negative and not-a-number lengths left out; a pattern whose lengths
// add up to nothing draws a solid line.
std::vector<double> dash_lengths(const std::vector<double>& values) {
  // Zero lengths stay as long as something else has a length: 3 0 is kept, 0 0 is cleared to
  // solid, and -1 4 becomes 4.
  std::vector<double> dash;
  double total = 0;
  for (const double v : values) {
    if (v >= 0 && std::isfinite(v)) {
      dash.push_back(v);
      total += v;
    }
  }
  if (total <= 0) dash.clear();
  return dash;
}

std::vector<double> operand_numbers(const ContentOperand& array) {
  std::vector<double> values;
  for (const ContentOperand& item : array.items) values.push_back(item.value());
  return values;
}

bool finite_matrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

LineCap line_cap_from(double value) {
  // Fractions are cut off, so 1.9 counts as 1 and gives Round; NaN and unknown numbers end as
  // Flat.
  const double t = std::isnan(value) ? 0 : std::trunc(value);
  return t == 1 ? LineCap::Round : t == 2 ? LineCap::Square : LineCap::Flat;
}

LineJoin line_join_from(double value) {
  // Same rule as for caps: 2.5 counts as 2 and gives Bevel, and whatever is neither 1 nor 2 gives
  // Miter.
  const double t = std::isnan(value) ? 0 : std::trunc(value);
  return t == 1 ? LineJoin::Round : t == 2 ? LineJoin::Bevel : LineJoin::Miter;
}

ContentInterpreter::ContentInterpreter(const PdfFile& file, const OptionalContentMap& layers, double page_height,
                                       const Matrix& initial_ctm, WorkBudget budget)
    : file_(file), layers_(layers), page_height_(page_height), budget_(budget) {
  // The stack starts with one state that restore_state never pops, so there is a current state
  // however many Q's the content has.
  GraphicsState initial;
  initial.ctm = initial_ctm;
  graphics_stack_.push_back(std::move(initial));
}

void ContentInterpreter::interpret_content_stream(std::span<const std::uint8_t> content,
                                                  const std::optional<PdfObject>& resources, int depth) {
  // Wraps the bytes as a source of one piece. The span owns nothing, so the bytes must stay alive
  // until the call returns; the source can be replayed, as interpret_content requires.
  interpret_content([content](const StreamPieces& pieces) { pieces(content); }, resources, depth);
}

void ContentInterpreter::interpret_content(const ContentSource& source, const std::optional<PdfObject>& resources,
                                           int depth) {
  // Sizing the page's list once spares moving every primitive each time the list grows.
  if (depth == 0 && primitives_.empty()) {
    // At depth 0 the source is run twice, here to count and below to parse, so it must deliver the
    // same content each time.
    std::size_t painting_words = 0;
    std::vector<std::string> drawn_names;
    source([&](std::span<const std::uint8_t> piece) {
      painting_words += count_painting_words(piece, &drawn_names);
      // Counting past the budget is pointless, since the reserve below is capped there.
      return painting_words < budget_.primitives;
    });
    primitives_.reserve(std::min(painting_words, budget_.primitives));
    if (primitives_.capacity() >= kPagesAheadItems) {
      // The helper gets the address of the reserved room, which holds only until the list has to
      // grow; map_primitives_ahead checks for that.
      pages_ahead_.emplace(primitives_.data(), primitives_.capacity() * sizeof(Primitive));
    }
    convert_images_ahead(drawn_names, resources);
  }
  const FontTable fonts = build_font_table(resources);
  // fonts_ points at a local table. A nested form run swaps in its own and puts the caller's back
  // at its end, so fonts_ must be restored before fonts goes out of scope.
  const FontTable* caller_fonts = std::exchange(fonts_, &fonts);
  ContentParser parser([&](const ContentOperation& operation) { return run(operation, resources); });
  source([&](std::span<const std::uint8_t> piece) { return parser.feed(piece); });
  parser.finish();
  // Text may still be waiting when the stream ends. It has to be flushed while this stream's fonts
  // are in place and before the caller goes on painting.
  flush_text();
  fonts_ = caller_fonts;
  // Nested runs append to the same list, so only the outermost one may end the mapping.
  if (depth == 0) pages_ahead_.reset();
}

bool ContentInterpreter::run(const ContentOperation& operation, const std::optional<PdfObject>& resources) {
  // The counts are members, so forms draw on the same budget as the page. With a budget of 100
  // operations the 101st is refused; with one of 10 primitives the first operation after the tenth
  // is refused, even one that paints nothing.
  if (++operations_ > budget_.operations || emitted_ >= budget_.primitives || form_runs_ > budget_.form_runs) {
    // The flag keeps the message to one line, as each enclosing run meets the spent budget again
    // on its next operation.
    if (!budget_exhausted_) std::fprintf(stderr, "tavro: PDF page content stopped at its work budget\n");
    budget_exhausted_ = true;
    return false;
  }
  // Painting operators, by far the most frequent, are looked up first; any operator but a text one
  // ends the text being gathered.
  const std::optional<Op> found = graphics_operator(operation.code);
  if (!found) {
    // Text operators may change state that the kept style was derived from, so it is dropped
    // before they run.
    stroke_style_.reset();
    if (!run_text_operator(operation)) flush_text();
    return true;
  }
  // Must come before the operator takes effect: the gathered text was shown under the state as it
  // is now and belongs before anything this operator paints.
  if (pending_text_) flush_text();
  const Op op = *found;
  // Only the operators that build and paint paths leave the state as it is.
  if (op < Op::m || op > Op::Wstar) stroke_style_.reset();
  const std::span<const ContentOperand> o = operation.operands;
  if (o.size() < operands_needed(op)) return true;
  // A reference to the top state. It may dangle once q or Q has changed the stack, so those cases
  // do not touch it after the call.
  GraphicsState& gs = current();
  switch (op) {
    case Op::q: save_state(); break;
    case Op::Q: restore_state(); break;
    case Op::cm: concat_matrix(o); break;
    case Op::gs: apply_ext_gstate(o[0], resources); break;
    case Op::w: gs.line_width = o[0].value(); break;
    case Op::J: gs.line_cap = line_cap_from(o[0].value()); break;
    case Op::j: gs.line_join = line_join_from(o[0].value()); break;
    case Op::d:
      // An operand that is no array leaves the earlier dash in force. Only the lengths are taken;
      // the phase that follows them is not read.
      if (o[0].kind == ContentOperand::Kind::Array) gs.dash = dash_lengths(operand_numbers(o[0]));
      break;
    case Op::g: gs.fill_color = gray_color(o[0].value()), gs.fill_space = ColorSpaceKind::Gray; break;
    case Op::G: gs.stroke_color = gray_color(o[0].value()), gs.stroke_space = ColorSpaceKind::Gray; break;
    case Op::rg:
      gs.fill_color = rgb_color(o[0].value(), o[1].value(), o[2].value()), gs.fill_space = ColorSpaceKind::Rgb;
      break;
    case Op::RG:
      gs.stroke_color = rgb_color(o[0].value(), o[1].value(), o[2].value()), gs.stroke_space = ColorSpaceKind::Rgb;
      break;
    case Op::k:
      gs.fill_color = cmyk_color(o[0].value(), o[1].value(), o[2].value(), o[3].value());
      gs.fill_space = ColorSpaceKind::Cmyk;
      break;
    case Op::K:
      gs.stroke_color = cmyk_color(o[0].value(), o[1].value(), o[2].value(), o[3].value());
      gs.stroke_space = ColorSpaceKind::Cmyk;
      break;
    case Op::cs: gs.fill_space = color_space_kind(file_, o.empty() ? nullptr : &o[0], resources); break;
    case Op::CS: gs.stroke_space = color_space_kind(file_, o.empty() ? nullptr : &o[0], resources); break;
    // The kind was stored by the last cs, g, rg or k, so the same operands can give different
    // colours: a lone 1 is white in Gray but black in Tint.
    case Op::sc: gs.fill_color = operand_color(o, gs.fill_space); break;
    case Op::SC: gs.stroke_color = operand_color(o, gs.stroke_space); break;
    case Op::m: move_to(o[0].value(), o[1].value()); break;
    case Op::l: line_to(o[0].value(), o[1].value()); break;
    case Op::c:
      curve_to({o[0].value(), o[1].value()}, {o[2].value(), o[3].value()}, {o[4].value(), o[5].value()});
      break;
    case Op::v: {
      const Point c2{o[0].value(), o[1].value()};
      // v uses the current point as its first control point. Without one, the second control point
      // takes its place.
      curve_to(current_point_.value_or(c2), c2, {o[2].value(), o[3].value()});
      break;
    }
    case Op::y: {
      // y has no second control point of its own; it coincides with the end point.
      const Point end{o[2].value(), o[3].value()};
      curve_to({o[0].value(), o[1].value()}, end, end);
      break;
    }
    case Op::h: close_subpath(); break;
    case Op::re: rectangle(o[0].value(), o[1].value(), o[2].value(), o[3].value()); break;
    case Op::S: paint_path(false, true, false, FillRule::NonZero); break;
    case Op::s: paint_path(false, true, true, FillRule::NonZero); break;
    // Filling treats open subpaths as closed, so f passes true for closing. B passes false,
    // because closing would add an edge that its stroke then shows; b is the variant that wants
    // that edge.
    case Op::f: paint_path(true, false, true, FillRule::NonZero); break;
    case Op::fstar: paint_path(true, false, true, FillRule::EvenOdd); break;
    case Op::B: paint_path(true, true, false, FillRule::NonZero); break;
    case Op::Bstar: paint_path(true, true, false, FillRule::EvenOdd); break;
    case Op::b: paint_path(true, true, true, FillRule::NonZero); break;
    case Op::bstar: paint_path(true, true, true, FillRule::EvenOdd); break;
    case Op::n: paint_path(false, false, false, FillRule::NonZero); break;
    // W only notes the rule. In PDF the clip takes effect with the painting operator that follows,
    // often n, which is why n goes through paint_path although it paints nothing.
    case Op::W: pending_clip_ = FillRule::NonZero; break;
    case Op::Wstar: pending_clip_ = FillRule::EvenOdd; break;
    // An empty entry keeps the nesting right: the EMC that ends this content must not close a
    // layer opened around it.
    case Op::BMC: marked_content_.push_back(std::nullopt); break;
    case Op::BDC:
      // Only /OC content whose properties lead to a known layer gets an index. Other BDC content
      // gets an empty entry, which leaves the key as it is, so no update is needed.
      marked_content_.push_back(o.size() >= 2 && o[0].is_name("/OC") ? resolve_bdc_properties(o[1], resources)
                                                                      : std::nullopt);
      if (marked_content_.back()) update_layer_key();
      break;
    case Op::EMC:
      // An EMC without an opening operator is ignored.
      if (marked_content_.empty()) break;
      if (marked_content_.back()) {
        // The entry goes first, because update_layer_key rebuilds the key from what is still open.
        marked_content_.pop_back();
        update_layer_key();
      } else {
        marked_content_.pop_back();
      }
      break;
    case Op::Do:
      do_xobject(o[0], resources);
      stroke_style_.reset();  // the form's last state, not the one restored
      break;
  }
  return true;
}

void ContentInterpreter::save_state() {
  // The initial state takes one place, so 4095 nested q's are stored and the 4096th is the first
  // to be only counted.
  if (graphics_stack_.size() >= kMaxStateDepth) {
    ++unsaved_q_;
    return;
  }
  graphics_stack_.push_back(graphics_stack_.back());
}

void ContentInterpreter::restore_state() {
  // The innermost Q's belong to the q's that were only counted. With two of those, the next two
  // Q's just lower the count and the third pops a state.
  if (unsaved_q_ > 0) {
    --unsaved_q_;
    return;
  }
  // A surplus Q leaves the bottom state alone.
  if (graphics_stack_.size() > 1) graphics_stack_.pop_back();
}

void ContentInterpreter::concat_matrix(std::span<const ContentOperand> o) {
  concat({o[0].value(), o[1].value(), o[2].value(), o[3].value(), o[4].value(), o[5].value()});
}

void ContentInterpreter::concat(const Matrix& m) {
  const Matrix& t = current().ctm;
  // m is applied before the present matrix. With a ctm that scales by 2 and an m that shifts by 5
  // along x, e becomes 5 * 2 = 10. The product is completed before it is stored because t refers
  // to the matrix being replaced.
  const Matrix product{m.a * t.a + m.b * t.c, m.a * t.b + m.b * t.d, m.c * t.a + m.d * t.c,
                       m.c * t.b + m.d * t.d, m.e * t.a + m.f * t.c + t.e, m.e * t.b + m.f * t.d + t.f};
  // An overflowing or NaN product is dropped and the old matrix stays, so that one bad cm does not
  // spoil the coordinates of what follows.
  if (finite_matrix(product)) current().ctm = product;
}

void ContentInterpreter::apply_ext_gstate(const ContentOperand& name, const std::optional<PdfObject>& resources) {
  if (name.kind != ContentOperand::Kind::Name || !resources) return;
  auto states = lookup_dict(file_, *resources, "/ExtGState");
  if (!states) return;
  auto state = lookup_dict(file_, *states, name.text);
  if (!state) return;
  GraphicsState& gs = current();
  // A missing key or one that is no number gives no value, and the matching state field keeps what
  // it had.
  auto number = [&](const char* key) -> std::optional<double> {
    auto value = state->get(key);
    return value ? value->number() : std::nullopt;
  };
  if (auto v = number("/LW")) gs.line_width = *v;
  if (auto v = number("/CA")) gs.stroke_alpha = static_cast<float>(*v);
  if (auto v = number("/ca")) gs.fill_alpha = static_cast<float>(*v);
  if (auto v = number("/LC")) gs.line_cap = line_cap_from(*v);
  if (auto v = number("/LJ")) gs.line_join = line_join_from(*v);
  if (auto dash = state->get("/D"); dash && dash->kind() == ObjectKind::Array && dash->array_size() >= 1) {
    // D holds an array of lengths followed by a phase; only the lengths are used.
    const PdfObject lengths = dash->element(0);
    if (lengths.kind() == ObjectKind::Array) {
      std::vector<double> values;
      // An item that is no number counts as 0 instead of being skipped, so dashes and gaps keep
      // alternating as written.
      for (const PdfObject& item : lengths.elements()) values.push_back(item.number().value_or(0));
      gs.dash = dash_lengths(values);
    }
  }
}

std::optional<std::size_t> ContentInterpreter::resolve_bdc_properties(
    const ContentOperand& operand, const std::optional<PdfObject>& resources) const {
  if (operand.kind != ContentOperand::Kind::Name || !resources) return std::nullopt;
  auto properties = lookup_dict(file_, *resources, "/Properties");
  if (!properties) return std::nullopt;
  auto entry = properties->get(operand.text);
  if (!entry) return std::nullopt;
  // The reference is tried as such before the object is read, because layers_ is keyed by object
  // reference; the dictionary alone could not be matched to its layer.
  if (auto ref = entry->reference()) return resolve_oc_ref(*ref, 0);
  if (entry->kind() == ObjectKind::Dictionary) return resolve_oc_dict(*entry, 0);
  return std::nullopt;
}

std::optional<std::size_t> ContentInterpreter::resolve_oc_ref(ObjectRef ref, int hops) const {
  // The map is asked before the hop limit, so a layer is still found at the last hop.
  if (auto found = layers_.find(ref); found != layers_.end()) return found->second;
  if (hops >= kMaxOcHops) return std::nullopt;
  auto object = file_.lookup(ref);
  if (!object || object->kind() != ObjectKind::Dictionary) return std::nullopt;
  // A reference and the dictionary behind it each count as a hop, so an /OC link costs two. From
  // hop 0, the dictionaries run at hops 1, 3, 5 and 7, and the reference at hop 8 is no longer
  // followed; a cycle ends the same way.
  return resolve_oc_dict(*object, hops + 1);
}

std::optional<std::size_t> ContentInterpreter::resolve_oc_dict(const PdfObject& dict, int hops) const {
  if (auto oc = dict.get("/OC")) {
    // An /OC reference decides alone: if it leads to no layer, OCGs is not tried.
    if (auto ref = oc->reference()) return resolve_oc_ref(*ref, hops + 1);
  }
  auto groups = dict.get("/OCGs");
  if (!groups) return std::nullopt;
  if (auto ref = groups->reference()) {
    auto found = layers_.find(*ref);
    return found != layers_.end() ? std::optional(found->second) : std::nullopt;
  }
  if (groups->kind() == ObjectKind::Array) {
    // A membership dictionary may list several groups; the first one in layers_ stands for all of
    // them, and unknown ones are passed over.
    for (const PdfObject& element : groups->elements()) {
      auto ref = element.reference();
      if (!ref) continue;
      if (auto found = layers_.find(*ref); found != layers_.end()) return found->second;
    }
  }
  return std::nullopt;
}

void ContentInterpreter::emit_primitive(Primitive primitive) {
  // The chain runs from the innermost clip outwards, and each step wraps the result of the last.
  // With clip B inside clip A, the primitive ends up in a group for B, which lies in a group for
  // A.
  for (const ClipPath* clip = current().clip.get(); clip; clip = clip->enclosing.get()) {
    ClipGroup group;
    group.children.push_back(std::move(primitive));
    group.clip = clip->commands;
    group.clip_rule = clip->rule;
    primitive = Primitive(std::move(group));
  }
  // Counts once for the budget, however many clip groups were wrapped around it.
  ++emitted_;
  // Tagging after the wrapping works because tag_with_layer reaches through the clip groups.
  if (layer_key_) tag_with_layer(primitive, *layer_key_);
  // Has to run before the append, so that the pages are asked for before they are written.
  map_primitives_ahead();
  primitives_.push_back(std::move(primitive));
}

void ContentInterpreter::map_primitives_ahead() {
  // The number of primitives in 2 MiB. If a Primitive took 256 bytes that would be 8192, so the
  // work below would run at sizes 0, 8192, 16384 and so on, and other appends would cost one test.
  constexpr std::size_t kStretch = (std::size_t{2} << 20) / sizeof(Primitive);
  if (primitives_.size() % kStretch != 0) return;
  if (pages_ahead_ && pages_ahead_->maps(primitives_.data())) {
    // Reports in bytes how far the list is filled.
    pages_ahead_->reach(primitives_.size() * sizeof(Primitive));
    return;
  }
  // No thread maps this list (none was started, or the list outgrew the room it was given): the
  // writing maps its pages itself.
  pages_ahead_.reset();
  map_list_ahead(primitives_);
}

// Rebuilt only when a layer opens or closes, and kept in layer_key_ so that emit_primitive need
// not walk the layers for each primitive.
void ContentInterpreter::update_layer_key() {
  // Innermost first: each open layer, then the layers above it in the layer tree.
  std::vector<std::size_t> layers;
  auto add = [&](std::size_t index) {
    // A layer already listed ends the climb: the layers above it were added along with it, up to
    // the cap. This also stops parent links that form a circle.
    if (layers.size() >= kMaxKeyLayers || std::find(layers.begin(), layers.end(), index) != layers.end()) return false;
    layers.push_back(index);
    return true;
  };
  for (auto entry = marked_content_.rbegin(); entry != marked_content_.rend() && layers.size() < kMaxKeyLayers; ++entry) {
    if (!*entry) continue;
    std::optional<std::size_t> index = **entry;
    // With layer 2 open, layer 5 open inside it and layer 1 above both, the list becomes 5, 1, 2;
    // the second climb ends when it meets 1 again.
    while (index && add(*index)) {
      index = layer_parents_ && *index < layer_parents_->size() ? (*layer_parents_)[*index] : std::nullopt;
    }
  }
  if (layers.empty()) {
    // Without a key, emit_primitive leaves primitives untagged.
    layer_key_.reset();
    return;
  }
  std::string key;
  for (const std::size_t index : layers) {
    if (!key.empty()) key += ' ';
    key += layer_key(index);
    // Layers above an open one are recorded as used too, even if nothing is painted while they are
    // open.
    used_layers_.insert(index);
  }
  layer_key_ = std::move(key);
}

}  // namespace tavro::pdf_reader
