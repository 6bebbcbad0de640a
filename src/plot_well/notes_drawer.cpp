#include "notes_drawer.h"

#include <algorithm>
#include <cmath>

#include "color_utils.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Moves a note down (y grows downwards) until its box meets none of the
// placed ones, and records where it stands.
Point place_clear_of(const Figure& ax, Point at, const std::string& text, const TextStyle& style,
                     std::vector<Box>& placed) {
  for (std::size_t attempt = 0; attempt <= placed.size(); ++attempt) {
    const Box box = ax.measure_text(at, text, style);
    const Box* hit = nullptr;
    for (const Box& other : placed)
      if (overlaps(box, other)) hit = &other;
    if (hit == nullptr) {
      placed.push_back(box);
      return at;
    }
    at.y += hit->y1 - box.y0 + kNoteGapCm;
  }
  placed.push_back(ax.measure_text(at, text, style));
  return at;
}

using SectionCol = sections_file::Col;

// A section's drawn top or bottom: where the surveyed path passes its
// measured depth, else its mapped depth.
double section_y(const PlotSetup& setup, const sections_file::Table& t, std::size_t r, bool top) {
  if (setup.survey) {
    const double md = t.number_or_nan(r, top ? SectionCol::Top_m : SectionCol::Bottom_m);
    if (std::isfinite(md)) return setup.survey->drawing().at(md).y;
  }
  return t.number_or_nan(r, top ? SectionCol::MappedTop_cm : SectionCol::MappedBottom_cm);
}

// The sampled hole walls of a surveyed path, to keep notes off them.
class WallExtent {
 public:
  explicit WallExtent(const location_file::PathTable* location) {
    if (location == nullptr) return;
    using location_file::Side;
    for (int layer : location->layers(Side::Hole))
      for (std::size_t r = 0; r < location->row_count(); ++r)
        for (const Point p : {location->inner(r, layer, Side::Hole), location->outer(r, layer, Side::Hole)})
          if (finite_points({p})) points_.push_back(p);
  }
  // The leftmost and rightmost wall within the box's height; none when no wall is there.
  std::optional<std::pair<double, double>> across(const Box& box) const {
    std::optional<std::pair<double, double>> span;
    for (const Point& p : points_) {
      if (p.y < box.y0 - kMargin || p.y > box.y1 + kMargin) continue;
      if (!span) span = {p.x, p.x};
      span->first = std::min(span->first, p.x), span->second = std::max(span->second, p.x);
    }
    return span;
  }
  static constexpr double kMargin = 0.1;

 private:
  std::vector<Point> points_;
};

void draw_hole_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& holes, const WallExtent& walls,
                     std::vector<Box>& placed) {
  const double w = setup.trajectory_width_cm;
  const double x = kTrajectoryStartCm + (setup.is_horizontal() ? w / 6 : w / 4);
  const TextStyle style = text_style(8, true, gray(), HAlign::Left, VAlign::Center);
  for (std::size_t r : sorted_rows(holes, SectionCol::MappedTop_cm)) {
    const double t = section_y(setup, holes, r, true);
    const double b = section_y(setup, holes, r, false);
    const Cell& note = holes.cell(r, SectionCol::Note_in);
    if (note.missing()) continue;  // no bare label for a section without a note
    Point at{x, t + (b - t) * 0.6};
    const std::string text = "井筒: " + note.str();
    if (setup.survey && finite_points({at})) {
      // Left of the walls, as far as the area allows.
      const Box box = ax.measure_text(at, text, style);
      if (const auto span = walls.across(box); span && box.x1 > span->first - WallExtent::kMargin)
        at.x = std::max(kTrajectoryStartCm + 0.1, span->first - WallExtent::kMargin - (box.x1 - box.x0));
    }
    draw_text(ax, at, text, style);
    if (finite_points({at})) placed.push_back(ax.measure_text(at, text, style));
  }
}

// Right of the walls when they reach the note.
Point clear_right_of_walls(const Figure& ax, Point at, const std::string& text, const TextStyle& style,
                           const WallExtent& walls) {
  const Box box = ax.measure_text(at, text, style);
  if (const auto span = walls.across(box); span && box.x0 < span->second + WallExtent::kMargin)
    at.x = span->second + WallExtent::kMargin;
  return at;
}

// Space between the well and a cement note, drawing cm.
constexpr double kCementNoteGapCm = 0.08;

void draw_cement_notes(Figure& ax, const std::vector<CementNote>& notes, std::vector<Box>& placed) {
  for (const CementNote& note : notes) {
    const TextStyle style = text_style(7, true, note.color, HAlign::Left, VAlign::Center);
    const Point at{note.at.x + kCementNoteGapCm, note.at.y};
    if (!finite_points({at})) continue;
    draw_text(ax, place_clear_of(ax, at, note.text, style, placed), note.text, style);
  }
}

void draw_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& casing_sections_df,
                       std::optional<double> a_y, std::optional<double> kickoff_depth, const WallExtent& walls,
                       std::vector<Box>& placed) {
  const double w = setup.trajectory_width_cm;
  const double x = kTrajectoryStartCm + (setup.is_straight() ? w * 3 / 4 : w * 2 / 3);
  const auto order = sorted_rows(casing_sections_df, SectionCol::MappedTop_cm);
  const auto colors = color_utils::get_casing_colors(static_cast<int>(order.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t r = order[i];
    const double t = section_y(setup, casing_sections_df, r, true);
    const double b = section_y(setup, casing_sections_df, r, false);
    const Cell& note = casing_sections_df.cell(r, SectionCol::Note_in);
    // A casing running past A is labelled on the vertical part, not on the bend.
    double y = t + (b - t) * 0.6;
    if (a_y && b > *a_y) y = (setup.is_horizontal() && kickoff_depth) ? *kickoff_depth : *a_y;
    if (note.missing()) continue;
    const std::string text = "套管: " + note.str();
    const TextStyle style = text_style(8, true, color_utils::to_color(colors[i]), HAlign::Left, VAlign::Center);
    if (!finite_points({{x, y}})) continue;
    const Point at = setup.survey ? clear_right_of_walls(ax, {x, y}, text, style, walls) : Point{x, y};
    draw_text(ax, place_clear_of(ax, at, text, style, placed), text, style);
  }
}

}  // namespace

void draw_hole_and_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& hole_sections_df,
                                const sections_file::Table& casing_sections_df, std::optional<double> a_y,
                                std::optional<double> kickoff_depth, const location_file::PathTable* location,
                                const std::vector<CementNote>& cement_notes) {
  std::vector<Box> placed;
  const WallExtent walls(setup.survey ? location : nullptr);
  if (setup.switch_on("holeLegend") && !hole_sections_df.empty())
    draw_hole_notes(ax, setup, hole_sections_df, walls, placed);
  // A cement note marks a depth: a casing note, which only names its string, gives way to it.
  draw_cement_notes(ax, cement_notes, placed);
  if (setup.switch_on("casingLegend") && !casing_sections_df.empty())
    draw_casing_notes(ax, setup, casing_sections_df, a_y, kickoff_depth, walls, placed);
}

double widest_casing_note(const Figure& ax, const sections_file::Table& casings) {
  const TextStyle style = text_style(8, true, black(), HAlign::Left, VAlign::Center);
  double widest = 0;
  for (std::size_t r = 0; r < casings.row_count(); ++r) {
    const Cell& note = casings.cell(r, SectionCol::Note_in);
    if (note.missing()) continue;
    const Box box = ax.measure_text({0, 0}, "套管: " + note.str(), style);
    widest = std::max(widest, box.x1 - box.x0);
  }
  return widest;
}

double draw_depth_legend(Figure& ax, const PlotSetup& setup, const deviation_file::Table& deviation_df,
                         double total_height_cm) {
  using namespace deviation_file;
  std::optional<std::string> a, b, real_kickoff;
  for (std::size_t r = 0; r < deviation_df.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_of(deviation_df, r);
    const Cell& value = deviation_df.cell(r, Col::Value_m);
    std::optional<std::string>* target = p == kPointA        ? &a
                                         : p == kPointB      ? &b
                                         : p == kRealKickoff ? &real_kickoff
                                                             : nullptr;
    if (target == nullptr) continue;
    const Json as_text = value.str();
    *target = (value.missing() || !is_given(&as_text)) ? std::nullopt : std::optional<std::string>(value.str());
  }
  const double w = setup.trajectory_width_cm;
  // Beside a survey the lines are longer: they start at the area's left edge.
  const double x =
      setup.survey ? kTrajectoryStartCm + 0.15 : kTrajectoryStartCm + (setup.is_straight() ? w / 4 : w / 6) + 0.5;
  const HAlign align = setup.survey ? HAlign::Left : HAlign::Right;
  double y = total_height_cm - 0.5;
  auto line = [&](const std::string& text, const Color& c) {
    draw_text(ax, {x, y}, text, text_style(9, true, c, align, VAlign::Center));
    y -= 0.3;
  };
  auto depth = [&](const std::string& md) {
    const std::optional<double> v = parse_number(md);
    if (!setup.survey || !v) return md + "m";
    return md + "m (垂深 " + fixed(setup.survey->path().at(*v).tvd_m, 1) + "m)";
  };
  if (setup.switch_on("targetPointsLegend") && b) line("B: " + depth(*b), red());
  if (setup.switch_on("targetPointsLegend") && a) line("A: " + depth(*a), red());
  if (setup.switch_on("kickoffLegend") && real_kickoff) {
    if (setup.is_side_tracking)
      line("侧钻点: " + depth(*real_kickoff), black());
    else
      line("造斜点: " + depth(*real_kickoff), color("blue"));
  }
  return y;
}

}  // namespace well::plot_well
