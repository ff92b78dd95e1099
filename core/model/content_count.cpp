#include "core/model/content_count.hpp"

namespace tavro {
namespace {

void add_count(const std::vector<Primitive>& list, ContentCount& count) {
  for (const Primitive& primitive : list) {
    if (const auto* group = std::get_if<Group>(&primitive)) {
      add_count(group->children, count);
      continue;
    }
    if (const auto* clip = std::get_if<ClipGroup>(&primitive)) {
      add_count(clip->children, count);
      continue;
    }
    ++count.leaves;
    if (const auto* polyline = std::get_if<Polyline>(&primitive)) count.points += polyline->points.size();
    else if (const auto* polygon = std::get_if<Polygon>(&primitive)) count.points += polygon->points.size();
    else if (const auto* path = std::get_if<Path>(&primitive)) count.points += path->commands.size();
    else if (std::holds_alternative<Line>(primitive)) count.points += 2;
  }
}

}  // namespace

ContentCount content_count(const std::vector<Primitive>& list) {
  ContentCount count;
  add_count(list, count);
  return count;
}

}  // namespace tavro
