#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/svg/svg_context.hpp"
#include "core/svg/svg_ranges.hpp"

namespace tavro::svg {

using PieceSink = std::function<void(std::string_view)>;
// What a caller makes of the text before it goes to the sink: appends part, changed, to out. Parts
// each end after an ASCII byte; the step may run on several threads at once.
using PartStep = std::function<void(std::string_view part, std::string& out)>;

// Hands text to sink: as it is without a step, else as step makes it of runs of about 64 KiB, each
// ending after an ASCII byte, so that a long text is never held twice.
void hand_out(std::string_view text, const PartStep& step, const PieceSink& sink);

// The page SVG as one or more documents drawn one over another, each of at most max_elements elements
// (a single item of more stays whole). An item that would pass the limit starts the next document:
// from its top-level item, or, when that alone passes it, from the item itself, the groups open there
// closed and opened again in the next document. Each document holds the definitions its own elements
// name.
class SvgParts {
 public:
  // head: the text before the first document's body; next_head: before each later one's.
  SvgParts(std::string head, std::string next_head, std::size_t max_elements, SvgContext& context);
  // The one document of a sheet that names no definitions, handed to sink in order as it is written,
  // in pieces that each end after an ASCII byte, made by step first when given; finish hands over the
  // last and returns nothing.
  SvgParts(std::string head, SvgContext& context, PieceSink sink, PartStep step = {});
  // Part of a body written apart (see SvgContext::apart), held whole in out().
  explicit SvgParts(SvgContext& context);

  // Whether the text goes to a sink as it is written.
  bool streams() const { return static_cast<bool>(sink_); }
  // A range written apart, on the thread that wrote it: made by the step when small enough to hold twice.
  void step_apart(RangeText& range) const;
  // The text written so far, then the range's, handed to the sink: text written apart that goes here.
  void hand_over(const RangeText& range);

  // The text being written; the same string throughout.
  std::string& out() { return out_; }

  // Around each item at any depth: a shape, text, image or markup, or a group's start tag.
  void begin_item();
  void end_item();
  // The group whose start tag begins at tag_offset was opened, clipped by context.clips[clip] when it
  // has a clip; its end tag has been written when it is closed.
  void opened_group(std::size_t tag_offset, std::optional<std::size_t> clip);
  void closed_group();

  // The documents, the last one ended.
  std::vector<std::string> finish();

 private:
  // Where a document may end: before the text at offset, when context had clips and gradients of
  // these counts and depth groups were open.
  struct Cut {
    std::size_t offset, clips, gradients, depth;
  };
  struct OpenGroup {
    std::string tag;
    std::optional<std::size_t> clip;
  };

  void count_new_elements();
  void hand_over_written();
  void end_document(const Cut& cut);
  void close_document(std::size_t clips_end, std::size_t gradients_end);
  std::size_t definition_elements() const;

  std::string out_;
  std::string next_head_;
  std::size_t max_elements_;
  SvgContext& context_;
  std::vector<std::string> done_;
  std::vector<OpenGroup> open_;
  PieceSink sink_;
  PartStep step_;

  // The current document: where its definitions go, where its body starts, the clips its reopened
  // groups name, the first clip and gradient its own elements made, and its elements counted so far.
  std::size_t defs_at_ = 0, body_start_ = 0;
  std::vector<std::size_t> carried_clips_;
  std::size_t first_clip_ = 0, first_gradient_ = 0;
  std::size_t elements_ = 0, counted_to_ = 0, clips_counted_ = 0, gradients_counted_ = 0;
  Cut top_{}, last_{};
};

}  // namespace tavro::svg
