/*
 * Walks a tree of primitives and records each clip outline in the context as path data with its
 * fill rule. A ClipGroupView points into the groups it was made from, so they must outlive it.
 * Merging carries on down through nested clip groups, but is off for everything inside a plain
 * Group.
 */
#include "core/svg/clip_groups.hpp"

#include "core/geometry/matrix_math.hpp"
#include "core/svg/path_data_svg.hpp"

namespace tavro::svg {

ClipGroupView as_written(const ClipGroup& group) { return {group.matrix, &group.clip, group.clip_rule, &group.children}; }

ClipGroupView merge_clip_groups(const ClipGroup& group) {
  ClipGroupView view = as_written(group);
  while (view.children->size() == 1) {
    const auto* inner = std::get_if<ClipGroup>(&view.children->front());
    if (!inner) break;
    // With an outer clip, the inner matrix must be the identity: the view has one matrix for clip
    // and children, and composing another into it would move the outer clip as well.
    const bool same_drawing = !*view.clip || (!inner->clip && is_identity(inner->matrix));
    if (!same_drawing) break;
    view.matrix = compose(view.matrix, inner->matrix);
    if (!*view.clip) {
      view.clip = &inner->clip;
      view.clip_rule = inner->clip_rule;
    }
    view.children = &inner->children;
  }
  return view;
}

void collect_clip_paths(const std::vector<Primitive>& primitives, SvgContext& context, bool merge) {
  for (const Primitive& primitive : primitives) {
    if (const auto* clip_group = std::get_if<ClipGroup>(&primitive)) {
      const ClipGroupView view = merge ? merge_clip_groups(*clip_group) : as_written(*clip_group);
      if (*view.clip) {
        std::string data;
        path_data_to_svg(data, **view.clip);
        // Pushed before the children are visited, so an outer clip gets a lower number than those
        // inside it.
        context.clips.push_back({"clip" + std::to_string(context.clip_counter++), std::move(data),
                                 view.clip_rule == FillRule::EvenOdd});
      }
      collect_clip_paths(*view.children, context, merge);
    } else if (const auto* group = std::get_if<Group>(&primitive)) {
      collect_clip_paths(group->children, context, false);
    }
  }
}

}  // namespace tavro::svg
