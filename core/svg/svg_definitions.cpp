/*
 * Searches nested primitives for the first gradient fill or clip outline, keeping pending child
 * lists on an explicit stack.
 */
#include "core/svg/svg_definitions.hpp"

namespace tavro::svg {

bool uses_definitions(const std::vector<Primitive>& primitives) {
  // Lists still to look through, so that deep nesting needs no deep recursion.
  std::vector<const std::vector<Primitive>*> lists{&primitives};
  while (!lists.empty()) {
    // The stack holds pointers to lists owned by the primitives, so this reference survives the
    // pop and the pushes made while looping.
    const std::vector<Primitive>& list = *lists.back();
    lists.pop_back();
    for (const Primitive& primitive : list) {
      if (const auto* path = std::get_if<Path>(&primitive.base())) {
        if (path->fill_gradient) return true;
      } else if (const auto* clip_group = std::get_if<ClipGroup>(&primitive.base())) {
        if (clip_group->clip) return true;
        lists.push_back(&clip_group->children);
      } else if (const auto* group = std::get_if<Group>(&primitive.base())) {
        lists.push_back(&group->children);
      }
    }
  }
  return false;
}

}  // namespace tavro::svg
