#include "core/model/page_walk.hpp"

#include <cmath>
#include <numbers>
#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/model/layer_visibility.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_layers.hpp"

namespace tavro {
namespace {

// From this sweep on an arc is a full turn.
constexpr double kFullTurn = 2 * std::numbers::pi - 1e-9;
// Sweeps below this draw nothing.
constexpr double kNoSweep = 1e-9;
// The control distance of a quarter ellipse as a cubic curve.
constexpr double kKappa = 0.5522847498307935;

std::vector<PathCommand> points_path(const std::vector<Point>& points, bool closed) {
  std::vector<PathCommand> commands;
  if (points.empty()) return commands;
  commands.reserve(points.size() + 1);
  commands.push_back(MoveTo{points[0].x, points[0].y});
  for (std::size_t i = 1; i < points.size(); ++i) commands.push_back(LineTo{points[i].x, points[i].y});
  if (closed) commands.push_back(ClosePath{});
  return commands;
}

std::vector<PathCommand> arc_path(const Arc& arc) {
  std::vector<PathCommand> commands;
  const double sweep = arc.sweep_angle;
  if (!(std::abs(sweep) >= kNoSweep)) return commands;
  const auto point_at = [&](double angle) {
    return Point{arc.cx + arc.rx * std::cos(angle), arc.cy + arc.ry * std::sin(angle)};
  };
  const Point start = point_at(arc.start_angle);
  commands.push_back(MoveTo{start.x, start.y});
  const int parts = std::abs(sweep) >= kFullTurn ? 2 : 1;
  const double part_sweep = sweep / parts;
  for (int i = 1; i <= parts; ++i) {
    const Point to = point_at(arc.start_angle + part_sweep * i);
    commands.push_back(ArcTo{std::abs(part_sweep) > std::numbers::pi, part_sweep > 0, arc.rx, arc.ry, 0, to.x, to.y});
  }
  return commands;
}

std::vector<PathCommand> ellipse_path(const Ellipse& e) {
  const double cx = e.cx, cy = e.cy, rx = e.rx, ry = e.ry, kx = kKappa * rx, ky = kKappa * ry;
  return {MoveTo{cx + rx, cy},
          CubicTo{cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
          CubicTo{cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
          CubicTo{cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
          CubicTo{cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
          ClosePath{}};
}

const Paint kNoPaint = NoPaint{};

// Lines handed to a device together at most: few enough to be read again from the cache.
constexpr std::size_t kMostLinesTogether = 256;

// The Line entries without a layer key at the start of the list, up to kMostLinesTogether.
std::size_t unkeyed_lines(std::span<const Primitive> list) {
  const std::size_t most = std::min(list.size(), kMostLinesTogether);
  std::size_t count = 0;
  for (; count < most; ++count) {
    const auto* line = std::get_if<Line>(&list[count]);
    if (!line || line->layer) break;
  }
  return count;
}

// The layer key a primitive carries itself, if any.
const LayerKey* layer_key_of(const Primitive& primitive) {
  return visit_unboxed(
      [](const auto& p) -> const LayerKey* {
        if constexpr (requires { p.layer; }) return &p.layer;
        return nullptr;
      },
      primitive);
}

class Walker {
 public:
  // hidden: the names of the layers whose content is left out; open_runs: the runs around what is walked.
  Walker(const Page& page, const WalkOptions& options, Device& device, const std::set<std::string>& hidden,
         std::vector<const LayerRun*> open_runs = {})
      : page_(page), options_(options), device_(device), hidden_(hidden), open_runs_(std::move(open_runs)) {}

  void walk_page() { walk_list(page_.primitives, Matrix{}, options_.fold_clip_chains); }

 private:
  // A list offered to the device, walked in ranges by walkers of their own.
  class Ranges : public ListRanges {
   public:
    Ranges(const Walker& walker, std::span<const Primitive> list, const Matrix& m, bool fold)
        : walker_(walker), list_(list), m_(m), fold_(fold) {}
    std::span<const Primitive> entries() const override { return list_; }
    void walk(std::size_t first, std::size_t last, Device& device) const override {
      Walker range(walker_.page_, walker_.options_, device, walker_.hidden_, walker_.open_runs_);
      range.walk_entries(list_.subspan(first, last - first), m_, fold_);
    }

   private:
    const Walker& walker_;
    std::span<const Primitive> list_;
    const Matrix& m_;
    bool fold_;
  };

  // The leaf run open in one list of siblings, with the key text it was last resolved for.
  struct OpenRun {
    std::string key;
    LayerRun run;
    bool open = false;
  };

  bool hidden(const LayerKey& key) const {
    return !hidden_.empty() && is_hidden_layer(key, page_.layer_refs, hidden_);
  }

  // The layer a key names: the one at the key's position when it is a position key of a layer of that
  // name (layers may share a name), else the first of that name.
  const Layer* layer_named(const std::string& name, std::string_view key) {
    if (const auto at = layer_position(key); at && *at < page_.layers.size() && page_.layers[*at].name == name) {
      return &page_.layers[*at];
    }
    if (by_name_.empty()) {
      for (const Layer& layer : page_.layers) by_name_.emplace(layer.name, &layer);
    }
    const auto layer = by_name_.find(name);
    return layer == by_name_.end() ? nullptr : layer->second;
  }

  // The page's layers a key names, innermost first; keys naming no layer of the page are passed over.
  std::vector<const Layer*> layers_named_by(std::string_view keys) {
    std::vector<const Layer*> layers;
    any_layer_named(keys, page_.layer_refs, [&](const std::string& name, const std::string& key) {
      const Layer* layer = layer_named(name, key);
      if (layer && std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
      return false;
    });
    return layers;
  }

  // Whether a run around the current list holds the layer; the open leaf run of that list, the
  // innermost, is left out when skip_innermost.
  bool in_enclosing_runs(const Layer* layer, bool skip_innermost) const {
    const std::size_t count = open_runs_.size() - (skip_innermost ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
      const auto& layers = open_runs_[i]->layers;
      if (std::find(layers.begin(), layers.end(), layer) != layers.end()) return true;
    }
    return false;
  }

  void begin_run(const LayerRun& run) {
    device_.begin_layer(run);
    open_runs_.push_back(&run);
  }
  void end_run(const LayerRun& run) {
    open_runs_.pop_back();
    device_.end_layer(run);
  }
  void close(OpenRun& leaf_run) {
    if (leaf_run.open) end_run(leaf_run.run);
    leaf_run.open = false;
  }

  // Opens, keeps or closes the leaf run for a leaf with that key.
  void follow(OpenRun& leaf_run, const LayerKey* key) {
    if (!key || !*key || (*key)->empty()) {
      close(leaf_run);
      leaf_run.key.clear();
      return;
    }
    const std::string& text = **key;
    if (text == leaf_run.key) return;
    leaf_run.key = text;
    std::vector<const Layer*> layers = layers_named_by(text);
    std::erase_if(layers, [&](const Layer* layer) { return in_enclosing_runs(layer, leaf_run.open); });
    if (leaf_run.open && layers == leaf_run.run.layers) return;
    close(leaf_run);
    if (layers.empty()) return;
    leaf_run.run = LayerRun{std::move(layers), false};
    leaf_run.open = true;
    begin_run(leaf_run.run);
  }

  void walk_list(std::span<const Primitive> list, const Matrix& m, bool fold) {
    if (list.size() > 1 && device_.walk_ranges(Ranges(*this, list, m, fold))) return;
    walk_entries(list, m, fold);
  }

  void walk_entries(std::span<const Primitive> list, const Matrix& m, bool fold) {
    OpenRun leaf_run;
    for (std::size_t at = 0; at < list.size(); ++at) {
      if (const std::size_t lines = unkeyed_lines(list.subspan(at)); lines > 0) {
        follow(leaf_run, nullptr);
        device_.lines(list.subspan(at, lines), m);
        at += lines - 1;
        continue;
      }
      const Primitive& primitive = list[at];
      const LayerKey* key = layer_key_of(primitive);
      if (key && hidden(*key)) continue;
      if (const auto* group = std::get_if<Group>(&primitive); group && group->layer) {
        follow(leaf_run, nullptr);
        walk_keyed_group(*group, m);
        continue;
      }
      follow(leaf_run, key);
      walk(primitive, m, fold);
    }
    close(leaf_run);
  }

  void walk(const Primitive& primitive, const Matrix& m, bool fold) {
    visit_unboxed([&](const auto& p) { visit(primitive, p, m, fold); }, primitive);
  }

  void visit(const Primitive& source, const Line& line, const Matrix& m, bool) {
    device_.shape(Shape(source, line.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Polyline& polyline, const Matrix& m, bool) {
    device_.shape(Shape(source, polyline.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Polygon& polygon, const Matrix& m, bool) {
    device_.shape(Shape(source, polygon.stroke, polygon.fill, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Arc& arc, const Matrix& m, bool) {
    device_.shape(Shape(source, arc.stroke, kNoPaint, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Ellipse& ellipse, const Matrix& m, bool) {
    device_.shape(Shape(source, ellipse.stroke, ellipse.fill, FillRule::NonZero), m);
  }
  void visit(const Primitive& source, const Path& path, const Matrix& m, bool) {
    device_.shape(Shape(source, path.stroke, path.fill_gradient ? *path.fill_gradient : path.fill, path.fill_rule), m);
  }
  void visit(const Primitive&, const Text& text, const Matrix& m, bool) { device_.text(text, text_matrix(text), m); }
  void visit(const Primitive&, const Image& image, const Matrix& m, bool) { device_.image(image, m); }
  void visit(const Primitive&, const ClipGroup& group, const Matrix& m, bool fold) {
    GroupEntry entry{group.matrix, group.clip ? &*group.clip : nullptr, group.clip_rule, true};
    const std::vector<Primitive>* children = &group.children;
    while (fold && children->size() == 1) {
      const auto* inner = std::get_if<ClipGroup>(&children->front());
      if (!inner || (entry.clip && (inner->clip || !is_identity(inner->matrix)))) break;
      entry.matrix = compose(entry.matrix, inner->matrix);
      if (!entry.clip && inner->clip) {
        entry.clip = &*inner->clip;
        entry.clip_rule = inner->clip_rule;
      }
      children = &inner->children;
    }
    walk_children(entry, *children, m, fold);
  }
  void visit(const Primitive&, const Group& group, const Matrix& m, bool) {
    walk_children(GroupEntry{group.matrix, nullptr, FillRule::NonZero, false}, group.children, m, false);
  }

  // A layer's run held in one group: the run, then the group's matrix as a group of its own when it
  // has one. A key naming no layer of the page leaves a plain group.
  void walk_keyed_group(const Group& group, const Matrix& m) {
    LayerRun run{layers_named_by(*group.layer), true};
    if (run.layers.empty()) {
      walk_children(GroupEntry{group.matrix, nullptr, FillRule::NonZero, false}, group.children, m, false);
      return;
    }
    begin_run(run);
    if (is_identity(group.matrix)) {
      walk_list(group.children, m, false);
    } else {
      walk_children(GroupEntry{group.matrix, nullptr, FillRule::NonZero, false}, group.children, m, false);
    }
    end_run(run);
  }

  void walk_children(const GroupEntry& entry, const std::vector<Primitive>& children, const Matrix& m, bool fold) {
    const Matrix inner = compose(m, entry.matrix);
    device_.begin_group(entry, inner);
    walk_list(children, inner, fold);
    device_.end_group(entry);
  }

  const Page& page_;
  const WalkOptions& options_;
  Device& device_;
  const std::set<std::string>& hidden_;
  std::unordered_map<std::string, const Layer*> by_name_;
  std::vector<const LayerRun*> open_runs_;
};

}  // namespace

const std::vector<PathCommand>& Shape::path() const {
  if (const auto* own = std::get_if<Path>(&source)) return own->commands;
  if (!path_) {
    path_ = std::visit(
        [](const auto& p) -> std::vector<PathCommand> {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, Line>) return {MoveTo{p.x1, p.y1}, LineTo{p.x2, p.y2}};
          else if constexpr (std::is_same_v<T, Polyline>) return points_path(p.points, p.closed);
          else if constexpr (std::is_same_v<T, Polygon>) return points_path(p.points, true);
          else if constexpr (std::is_same_v<T, Arc>) return arc_path(p);
          else if constexpr (std::is_same_v<T, Ellipse>) return ellipse_path(p);
          else return {};
        },
        source.base());
  }
  return *path_;
}

void Device::lines(std::span<const Primitive> lines, const Matrix& m) {
  for (const Primitive& primitive : lines) {
    shape(Shape(primitive, std::get<Line>(primitive).stroke, kNoPaint, FillRule::NonZero), m);
  }
}

void walk_visible(const Page& page, const WalkOptions& options, Device& device) {
  const std::set<std::string> hidden = options.hidden_too ? std::set<std::string>{} : hidden_layer_names(page);
  Walker(page, options, device, hidden).walk_page();
}

Matrix text_matrix(const Text& text) {
  if (text.rotation == 0 || !std::isfinite(text.rotation)) return text.matrix;
  const double cos_r = std::cos(text.rotation), sin_r = std::sin(text.rotation);
  const Matrix r{cos_r, sin_r, -sin_r, cos_r, text.x - text.x * cos_r + text.y * sin_r,
                 text.y - text.x * sin_r - text.y * cos_r};
  return compose(text.matrix, r);
}

}  // namespace tavro
