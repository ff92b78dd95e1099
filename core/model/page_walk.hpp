#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/document.hpp"

namespace tavro {

// A line, polyline, polygon, arc, ellipse or path as one outline with its paint.
class Shape {
 public:
  Shape(const Primitive& source, const StrokeStyle& stroke, const Paint& fill, FillRule fill_rule)
      : source(source), stroke(stroke), fill(fill), fill_rule(fill_rule) {}

  const Primitive& source;  // for outputs with an element of their own per kind
  const StrokeStyle& stroke;
  const Paint& fill;  // a path's gradient where it has one
  FillRule fill_rule;

  // The outline in the primitive's own space, built on first use: a polygon and a closed polyline
  // end with a close; an arc of a full turn or more is two half turns, since an arc whose ends meet
  // draws nothing; an ellipse is four cubic quarters.
  const std::vector<PathCommand>& path() const;

 private:
  mutable std::optional<std::vector<PathCommand>> path_;
};

// A Group, or a ClipGroup with or without an outline.
struct GroupEntry {
  Matrix matrix;                           // the group's own
  const std::vector<PathCommand>* clip;    // in the group's inner space; null for none
  FillRule clip_rule = FillRule::NonZero;
  bool clip_group = false;
};

// A run of content in one layer, or in layers nested in one another: a Group carrying a layer key, or
// consecutive siblings whose keys name the same layers of the page. A run never crosses a group's
// bounds; a leaf whose layers are all in the runs around it starts none.
struct LayerRun {
  std::vector<const Layer*> layers;  // innermost first, as keys list them
  bool keyed_group = false;          // one Group that carries the key (how DWF and DWFx layers hold content)
};

class Device;

// A list of siblings that a device may walk itself, in ranges of consecutive entries, each onto a device
// of its own and on any thread.
class ListRanges {
 public:
  virtual std::span<const Primitive> entries() const = 0;
  // The entries [first, last) onto device, as the whole walk would draw them, with the matrices, clips
  // and layer runs around the list; a run of layer content inside the list is cut at the range's
  // bounds. Ranges may be walked at the same time on several threads.
  virtual void walk(std::size_t first, std::size_t last, Device& device) const = 0;

 protected:
  ~ListRanges() = default;
};

// What a page's content is drawn on. Every matrix given maps the item's own space onto the page.
class Device {
 public:
  virtual ~Device() = default;
  virtual void shape(const Shape&, const Matrix&) {}
  // Consecutive Line entries of one list, none with a layer key, each drawn as shape draws it (which
  // is what this does unless a device draws them together).
  virtual void lines(std::span<const Primitive> lines, const Matrix& m);
  // text_matrix is the text's own matrix with its rotation folded in; m maps that matrix's result.
  virtual void text(const Text&, const Matrix& /*text_matrix*/, const Matrix& /*m*/) {}
  virtual void image(const Image&, const Matrix&) {}
  // A group opens; the clip, if any, applies until the matching end. m includes the group's matrix.
  virtual void begin_group(const GroupEntry&, const Matrix& /*m*/) {}
  virtual void end_group(const GroupEntry&) {}
  // Around a run of layer content; a keyed group's matrix, when it has one, comes as a group inside.
  virtual void begin_layer(const LayerRun&) {}
  virtual void end_layer(const LayerRun&) {}
  // Before a list of siblings is walked: true when the device has walked it itself, through ranges.
  virtual bool walk_ranges(const ListRanges&) { return false; }
};

struct WalkOptions {
  // Hidden content too: for collecting what a page holds rather than what it shows.
  bool hidden_too = false;
  // Chains of clip groups of the page's own list that each hold only one clip group go as one group,
  // where that draws the same: the outer group has no clip, or the inner has none and no matrix.
  bool fold_clip_chains = false;
};

// The page's content in painting order. Matrices are composed; content whose layer key (of a leaf or
// of a group) names a hidden layer is left out.
void walk_visible(const Page& page, const WalkOptions& options, Device& device);

// The text's matrix with Text::rotation applied first, about the text's anchor.
Matrix text_matrix(const Text& text);

}  // namespace tavro
