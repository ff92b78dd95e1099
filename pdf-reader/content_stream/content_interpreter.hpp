#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/model/document.hpp"
#include "pdf-reader/content_stream/content_parser.hpp"
#include "pdf-reader/content_stream/graphics_state.hpp"
#include "pdf-reader/content_stream/pages_ahead.hpp"
#include "pdf-reader/content_stream/text_state.hpp"
#include "pdf-reader/content_stream/work_budget.hpp"
#include "pdf-reader/optional_content.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

class ImageConversions;

// Runs one page's content into primitives: paths with their strokes and fills, clip groups, and the
// optional-content layer each goes to. Never fails: what it cannot use it skips.
class ContentInterpreter {
 public:
  ContentInterpreter(const PdfFile& file, const OptionalContentMap& layers, double page_height,
                     const Matrix& initial_ctm, WorkBudget budget = {});

  void interpret_content_stream(std::span<const std::uint8_t> content, const std::optional<PdfObject>& resources,
                                int depth);
  // The same for content that source hands to its argument piece by piece (stopping when that answers
  // false), as it is decoded: the page's own content, which is never held whole. The page's list
  // is sized from a first reading, so source is asked twice.
  using ContentSource = std::function<void(const StreamPieces&)>;
  void interpret_content(const ContentSource& source, const std::optional<PdfObject>& resources, int depth);
  // Images already converted for other pages of the document are taken from conversions.
  void share_image_conversions(ImageConversions& conversions) { image_conversions_ = &conversions; }
  // Fonts already loaded for other pages of the document are taken from loads.
  void share_font_loads(FontLoads& loads) { font_loads_ = &loads; }
  // Content of a layer is hidden with the layers it sits under: for each layer, the one above it.
  void share_layer_parents(const std::vector<std::optional<std::size_t>>& parents) { layer_parents_ = &parents; }

  // Results.
  std::vector<Primitive>& primitives() { return primitives_; }
  // The optional-content layers the page's primitives are tagged with (layer_key of each index).
  const std::set<std::size_t>& used_layers() const { return used_layers_; }
  std::vector<Resource>& page_resources() { return page_resources_; }

  const GraphicsState& state() const { return graphics_stack_.back(); }
  // True once the page's work budget ran out; the page keeps what was drawn before.
  bool budget_exhausted() const { return budget_exhausted_; }

 private:
  bool run(const ContentOperation& operation, const std::optional<PdfObject>& resources);
  GraphicsState& current() { return graphics_stack_.back(); }

  void save_state();
  void restore_state();
  void concat_matrix(std::span<const ContentOperand> operands);
  void concat(const Matrix& m);
  void apply_ext_gstate(const ContentOperand& name, const std::optional<PdfObject>& resources);

  // Paths (path_painting.cpp).
  void move_to(double x, double y);
  void line_to(double x, double y);
  void curve_to(Point c1, Point c2, Point end);
  void close_subpath();
  void rectangle(double x, double y, double w, double h);
  void paint_path(bool fill, bool stroke, bool close, FillRule rule);
  bool stroke_as_line();  // true when the path was one segment, drawn (or dropped) as a line
  Point page_point(double x, double y) const;  // through the CTM, y down from the page top
  std::vector<PathCommand> transform_path(std::vector<PathCommand> path) const;  // to page space
  std::vector<PathCommand> take_page_path();  // the path built, in page space; path_ left empty
  // The stroke the state gives, worked out once until an operator that may change the state runs.
  const StrokeStyle& stroke_style();
  StrokeStyle stroke_style_from_state() const;

  // Text (text_showing.cpp).
  FontTable build_font_table(const std::optional<PdfObject>& resources);
  bool run_text_operator(const ContentOperation& operation);  // false when the operator is not a text one
  void move_text_line(double tx, double ty);
  void advance_text(double tx);
  std::optional<Text> show_text(std::string_view bytes);  // advances; the Text when something shows
  void show_text_array(const ContentOperand& array);
  Text text_primitive(std::string text, const PdfFont* font) const;
  // Shown strings that continue one another on a baseline become one text, emitted once another
  // operator runs.
  void emit_text(std::optional<Text> text);
  bool continues_pending_text(const Text& next) const;
  void append_continuing_text(Text& next);
  Point text_pen() const;  // page point of the text position
  void flush_text();

  // Marked content.
  std::optional<std::size_t> resolve_bdc_properties(const ContentOperand& operand,
                                                    const std::optional<PdfObject>& resources) const;
  std::optional<std::size_t> resolve_oc_ref(ObjectRef ref, int hops) const;
  std::optional<std::size_t> resolve_oc_dict(const PdfObject& dict, int hops) const;

  // XObjects (xobject_drawing.cpp).
  void do_xobject(const ContentOperand& name, const std::optional<PdfObject>& resources);
  void run_form_xobject(const PdfObject& stream, std::optional<ObjectRef> identity,
                        const std::optional<PdfObject>& caller_resources);
  std::shared_ptr<const std::vector<std::uint8_t>> form_content(const PdfObject& stream,
                                                                std::optional<ObjectRef> identity);
  // Images the page's own content draws by the names given, converted at once on several threads.
  void convert_images_ahead(const std::vector<std::string>& names, const std::optional<PdfObject>& resources);
  void place_image_xobject(const PdfObject& stream, std::optional<ObjectRef> identity);
  std::optional<std::string> decode_image_xobject(const PdfObject& stream, std::optional<ObjectRef> identity);

  void emit_primitive(Primitive primitive);
  // A line or path made from fields in its place in the page's list, when no clip wraps it.
  template <class Shape, class... Fields>
  void emit_shape(Fields&&... fields);
  // Called as an item is added to the page's list: its pages are mapped ahead of the writing.
  void map_primitives_ahead();
  // Recomputes the layer key from the open marked-content sequences; called whenever they change.
  void update_layer_key();

  const PdfFile& file_;
  const OptionalContentMap& layers_;
  double page_height_;

  std::vector<PathCommand> path_;
  std::optional<Point> subpath_start_;
  std::optional<Point> current_point_;
  std::optional<FillRule> pending_clip_;
  std::optional<StrokeStyle> stroke_style_;  // stroke_style_from_state() while the state stands
  std::vector<GraphicsState> graphics_stack_;
  std::size_t unsaved_q_ = 0;  // q's past the depth cap, whose Q's are swallowed
  std::vector<std::optional<std::size_t>> marked_content_;
  std::optional<std::string> layer_key_;  // what primitives drawn now are tagged with
  const std::vector<std::optional<std::size_t>>* layer_parents_ = nullptr;
  TextState text_;
  const FontTable* fonts_ = nullptr;  // the fonts of the stream being run
  FontLoads own_font_loads_;
  FontLoads* font_loads_ = &own_font_loads_;
  // Fonts this page has shown by object, their programs already among its resources.
  std::unordered_map<ObjectRef, std::shared_ptr<const PdfFont>, ObjectRefHash> page_fonts_;
  std::optional<Text> pending_text_;
  Point pending_end_;  // page point where the pending text's last string stopped

  std::vector<Primitive> primitives_;
  std::optional<PagesAhead> pages_ahead_;  // for a large page's list, while its content runs
  std::set<std::size_t> used_layers_;
  std::vector<Resource> page_resources_;

  // Forms and images.
  int depth_ = 0;                            // nesting of the stream being run: 0 the page, 1 a form...
  std::vector<ObjectRef> active_forms_;      // forms being run, outermost first
  std::shared_ptr<const ClipPath> form_clip_;  // the clip a running form was drawn under
  std::unordered_map<ObjectRef, std::shared_ptr<const std::vector<std::uint8_t>>, ObjectRefHash> form_contents_;
  std::size_t form_content_bytes_ = 0;       // form content decoded for the page
  std::unordered_map<ObjectRef, std::optional<std::string>, ObjectRefHash> image_cache_;
  std::size_t image_counter_ = 0;
  ImageConversions* image_conversions_ = nullptr;

  WorkBudget budget_;
  std::size_t operations_ = 0;
  std::size_t emitted_ = 0;
  std::size_t form_runs_ = 0;
  bool budget_exhausted_ = false;
};

}  // namespace tavro::pdf_reader
