#pragma once

#include <optional>
#include <vector>

#include "core/model/primitive.hpp"
#include "core/svg/svg_context.hpp"

namespace tavro::svg {

// A clip group as written: possibly several nested groups folded into one.
struct ClipGroupView {
  Matrix matrix;
  const std::optional<std::vector<PathCommand>>* clip;
  FillRule clip_rule;
  const std::vector<Primitive>* children;
};

// The group as it stands.
ClipGroupView as_written(const ClipGroup& group);

// Folds a chain of groups that each hold only one clip group into one, as long as the result draws
// the same: the outer group has no clip, or the inner one has no clip and no transform.
ClipGroupView merge_clip_groups(const ClipGroup& group);

// Numbers the clip outlines in writing order and records their path data.
// merge: the list is the page's top list, whose clip groups are merged.
void collect_clip_paths(const std::vector<Primitive>& primitives, SvgContext& context, bool merge);

}  // namespace tavro::svg
