/*
 * Draws the XObjects a content stream names: forms by interpreting their own content, images by
 * placing a converted picture on the page. The name is resolved through the stream's resources,
 * and the object's optional-content layer surrounds whatever it draws. A form runs in a copy of
 * the caller's graphics state with its own matrix and box clip, and that state is taken down
 * afterwards. Decoded forms and converted images are remembered by object reference, so drawing
 * one again costs no second decoding. Nesting depth, the number of form runs and the decoded bytes
 * are bounded.
 */
#include <algorithm>

#include "pdf-reader/content_stream/content_interpreter.hpp"
#include "pdf-reader/image/image_xobject.hpp"
#include "pdf-reader/object_helpers.hpp"
#include "pdf-reader/page_content.hpp"

namespace tavro::pdf_reader {
namespace {

// Forms run only from streams shallower than this; deeper chains are skipped without notice.
constexpr int kMaxFormDepth = 12;

// The result is all or nothing: a missing entry, a length other than six or an element that is not
// a number gives nullopt, and the form then runs with the caller's matrix unchanged.
std::optional<Matrix> form_matrix(const PdfFile& file, const PdfObject& stream) {
  auto value = stream.get("/Matrix");
  if (!value) return std::nullopt;
  auto elements = lookup_array(file, *value);
  if (!elements || elements->size() != 6) return std::nullopt;
  double m[6];
  for (std::size_t i = 0; i < 6; ++i) {
    auto number = (*elements)[i].number();
    if (!number) return std::nullopt;
    m[i] = *number;
  }
  return Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

}  // namespace

// A name that cannot be followed to a stream draws nothing. The reference is read from the
// dictionary entry before resolving, because it is the key for the form and image caches and for
// spotting recursion.
void ContentInterpreter::do_xobject(const ContentOperand& name, const std::optional<PdfObject>& resources) {
  if (name.kind != ContentOperand::Kind::Name || !resources) return;
  auto xobjects = lookup_dict(file_, *resources, "/XObject");
  if (!xobjects) return;
  auto entry = xobjects->get(name.text);
  if (!entry) return;
  const std::optional<ObjectRef> identity = entry->reference();
  auto stream = file_.resolve(*entry);
  if (!stream || stream->kind() != ObjectKind::Stream) return;
  const auto subtype = stream->get("/Subtype");
  const std::optional<std::string> kind = subtype ? subtype->name() : std::nullopt;

  std::optional<std::size_t> layer;
  if (auto oc = stream->get("/OC")) {
    if (auto ref = oc->reference()) {
      layer = resolve_oc_ref(*ref, 0);
    } else if (oc->kind() == ObjectKind::Dictionary) {
      layer = resolve_oc_dict(*oc, 0);
    }
  }
  // Marked content a form leaves open ends with the form.
  const std::size_t open_sequences = marked_content_.size();
  // The layer is pushed like an opened marked-content sequence, so the object's shapes are tagged
  // the same way as content between marks.
  if (layer) {
    marked_content_.push_back(layer);
    update_layer_key();
  }
  if (kind == "/Form" && depth_ < kMaxFormDepth) {
    run_form_xobject(*stream, identity, resources);
  } else if (kind == "/Image") {
    place_image_xobject(*stream, identity);
  }
  // Cutting back to the length from before the push removes both the object's own layer and
  // anything the form left open. The layer key has to be brought up to date after the cut, or
  // later shapes would carry the wrong layer.
  if (marked_content_.size() > open_sequences) {
    marked_content_.resize(open_sequences);
    update_layer_key();
  }
}

// Sets up the form's state, interprets its content and undoes the setup. The early returns all
// come before the first change of state, so a skipped form leaves nothing to restore.
void ContentInterpreter::run_form_xobject(const PdfObject& stream, std::optional<ObjectRef> identity,
                                          const std::optional<PdfObject>& caller_resources) {
  // A form drawing itself, directly or through others, would only repeat what is being drawn.
  if (identity && std::find(active_forms_.begin(), active_forms_.end(), *identity) != active_forms_.end()) return;
  // The run is counted before the content is looked up, so forms that turn out to have no usable
  // content also use up the budget.
  if (++form_runs_ > budget_.form_runs) return;
  const auto content = form_content(stream, identity);
  if (!content) return;

  // A form without a usable resource dictionary of its own falls back on the caller's.
  std::optional<PdfObject> resources = caller_resources;
  if (auto own = stream.get("/Resources")) {
    if (auto dict = lookup_dict(file_, *own)) resources = std::move(dict);
  }

  const std::size_t stack_length = graphics_stack_.size();
  const std::size_t unsaved_q = unsaved_q_;
  unsaved_q_ = 0;
  graphics_stack_.push_back(graphics_stack_.back());
  auto caller_form_clip = form_clip_;
  // Clips set while the form runs take this one as their enclosing clip, so nothing inside the
  // form can draw beyond the clip it was drawn under.
  form_clip_ = current().clip;
  // The form's matrix must be applied before the box, since the box is given in form space and
  // transform_path maps it with the current matrix.
  if (auto matrix = form_matrix(file_, stream)) concat(*matrix);
  if (auto box = stream.get("/BBox")) {
    const auto corners = lookup_array(file_, *box);
    const std::vector<double> v = read_numbers(file_, *box);
    // read_numbers is checked next to the array itself, so a box with more or fewer than four
    // elements is ignored. The two corners may come in any order, as they span the same rectangle.
    if (corners && corners->size() == 4 && v.size() == 4) {
      const std::vector<PathCommand> rectangle{MoveTo{v[0], v[1]}, LineTo{v[2], v[1]}, LineTo{v[2], v[3]},
                                               LineTo{v[0], v[3]}, ClosePath{}};
      current().clip =
          std::make_shared<const ClipPath>(ClipPath{transform_path(rectangle), FillRule::NonZero, form_clip_});
    }
  }

  // The entry must stay on the list for exactly as long as the content is interpreted: the search
  // at the top finds a form that leads back to itself, while drawing the same form twice in a row
  // stays allowed.
  if (identity) active_forms_.push_back(*identity);
  ++depth_;
  interpret_content_stream(*content, resources, depth_);
  --depth_;
  if (identity) active_forms_.pop_back();

  form_clip_ = std::move(caller_form_clip);
  unsaved_q_ = unsaved_q;
  // Drops the copy pushed above together with states the form saved and did not restore. The test
  // keeps resize from growing the stack if it is already shorter.
  if (graphics_stack_.size() >= stack_length) graphics_stack_.resize(stack_length);
}

// Returns null when the stream cannot be read. That result is remembered too, so a broken form
// drawn many times is tried once; a form without a reference is decoded on each call.
std::shared_ptr<const std::vector<std::uint8_t>> ContentInterpreter::form_content(const PdfObject& stream,
                                                                                  std::optional<ObjectRef> identity) {
  if (identity) {
    if (auto found = form_contents_.find(*identity); found != form_contents_.end()) return found->second;
  }
  std::shared_ptr<const std::vector<std::uint8_t>> content;
  // The forms of a page share one content cap, as the page's own streams do.
  const std::size_t room = kMaxPageContentBytes - std::min(form_content_bytes_, kMaxPageContentBytes);
  auto data = file_.decoded_stream(stream, room);
  // A stream that names no filter holds its content as it is stored, so those bytes are used when
  // decoding fails for that reason.
  if (!data && data.error().kind == StreamFailure::Kind::Undecodable && !stream.get("/Filter")) {
    data = file_.stored_stream(stream, room);
  }
  if (data) {
    form_content_bytes_ += data->size();
    content = std::make_shared<const std::vector<std::uint8_t>>(std::move(data).value());
  }
  if (identity) form_contents_.emplace(*identity, content);
  return content;
}

// Hands the images among the names to image_conversions_ before they are drawn. Entries without a
// reference are passed over, since the results are later fetched by reference. The pixel limit is
// the same one that decode_image_xobject passes.
void ContentInterpreter::convert_images_ahead(const std::vector<std::string>& names,
                                              const std::optional<PdfObject>& resources) {
  if (!image_conversions_ || !resources || names.size() < 2) return;
  auto xobjects = lookup_dict(file_, *resources, "/XObject");
  if (!xobjects) return;
  std::vector<std::pair<ObjectRef, PdfObject>> images;
  for (const std::string& name : names) {
    auto entry = xobjects->get(name);
    auto ref = entry ? entry->reference() : std::nullopt;
    if (!ref) continue;
    auto stream = file_.lookup(*ref);
    if (!stream || stream->kind() != ObjectKind::Stream) continue;
    const auto subtype = stream->get("/Subtype");
    if (subtype && subtype->name() == "/Image") images.emplace_back(*ref, std::move(stream).value());
  }
  image_conversions_->convert_ahead(file_, images, budget_.image_pixel_bytes);
}

// The cache holds the resource name, or nullopt for an image that failed, so an image drawn
// repeatedly is converted once and shares one resource.
void ContentInterpreter::place_image_xobject(const PdfObject& stream, std::optional<ObjectRef> identity) {
  std::optional<std::string> name;
  if (!identity) {
    name = decode_image_xobject(stream, identity);
  } else if (auto found = image_cache_.find(*identity); found != image_cache_.end()) {
    name = found->second;
  } else {
    name = decode_image_xobject(stream, identity);
    image_cache_.emplace(*identity, name);
  }
  if (!name) return;
  const Matrix& m = state().ctm;
  Image image;
  image.name = std::move(*name);
  image.width = 1;
  image.height = 1;
  // PDF draws an image into the unit square with its top at y = 1, so the origin here is the
  // mapped point 0 1. With a matrix of 200 0 0 100 50 600 on a page 792 high, the picture is 200
  // by 100 with its top left corner at 50 92.
  image.matrix = {m.a, -m.b, -m.c, m.d, m.c + m.e, page_height_ - (m.d + m.f)};
  emit_primitive(Primitive(std::move(image)));
}

std::optional<std::string> ContentInterpreter::decode_image_xobject(const PdfObject& stream,
                                                                    std::optional<ObjectRef> identity) {
  std::optional<ConvertedImage> local;
  // A pointer lets both branches share the code below without copying the picture; local is
  // declared outside them so that it outlives the branch that fills it.
  const std::optional<ConvertedImage>* converted = &local;
  if (identity && image_conversions_) {
    converted = &image_conversions_->get(file_, *identity, stream, budget_.image_pixel_bytes);
  } else {
    local = convert_image_xobject(file_, stream, budget_.image_pixel_bytes);
  }
  if (!*converted) return std::nullopt;
  // The counter moves on only for a picture that was converted, and gives each added resource a
  // name of its own.
  std::string name = "pdfimg_" + std::to_string(image_counter_++);
  page_resources_.push_back(Resource{name, (*converted)->data, (*converted)->mime, ResourceKind::Image});
  return name;
}

}  // namespace tavro::pdf_reader
