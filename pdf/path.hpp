#pragma once

#include <vector>

#include "core/model/geometry_types.hpp"
#include "pdf/builder/page_layer.hpp"

namespace tavro::pdf {

// A point of a subpath; a set handle flag starts a cubic segment (see PointRun).
struct RunPoint {
  Point point;
  bool handle = false;
};

// One subpath as it goes to the page. It begins with a move to its first point. When a point has its
// handle flag set and so has the point after it, with at least two points after that one, those three
// are the controls and the end of a cubic curve; every other point is reached by a straight line.
struct PointRun {
  std::vector<RunPoint> points;
  bool closed = false;
};

// A cubic curve piece; it starts where the previous one ends.
struct CubicPiece {
  Point control1, control2, end;
};

// An SVG elliptical arc as cubic pieces (a quarter turn at most each); none when the end points
// coincide or a radius is zero.
std::vector<CubicPiece> arc_to_cubics(Point start, Point end, double rx, double ry, double rotation_degrees,
                                      bool large_arc, bool sweep);

std::vector<PointRun> path_to_point_runs(const std::vector<PathCommand>& commands);

// A move to the first point and lines to the others, each mapped by m; a close when closed.
std::vector<PathCommand> points_to_commands(const std::vector<Point>& points, bool closed, const Matrix& m);
// Every point mapped by m (arcs must have been expanded); an identity leaves the commands as they are.
std::vector<PathCommand> transform_commands(std::vector<PathCommand> commands, const Matrix& m);
// Arcs replaced by cubic curves, or by a line where an arc has no pieces.
std::vector<PathCommand> expand_arcs(const std::vector<PathCommand>& commands);

// Runs of commands already in page coordinates converted to points, empty runs dropped.
std::vector<PointRun> runs_in_points(const std::vector<PathCommand>& commands, double page_height);
// The subpaths of the runs: a move, lines and curves, "h" after each closed run when close_runs.
void append_runs(PageLayer& layer, const std::vector<PointRun>& runs, bool close_runs);

// One path in its own graphics state, with its stroke colour and width and its fill by the rule given;
// nothing at all when it is neither stroked nor filled or has no points.
void write_pdf_path(PageLayer& layer, const std::vector<PathCommand>& commands, const StrokeStyle& stroke,
                    const Paint& fill, double page_height, double stroke_scale,
                    FillRule fill_rule = FillRule::NonZero);

}  // namespace tavro::pdf
