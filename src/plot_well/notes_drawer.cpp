/*
 * Labels the drawn well with hole, cement and casing notes and lists its key depths in a small
 * legend. One list of placed boxes runs through the three note drawers; cement and casing notes
 * step down past what it already holds, so the order of the calls decides which notes give way. A
 * survey changes both the height of a section's note, through section_y, and its place sideways,
 * through the sampled walls. Depths with a vertical depth beside them come from VerticalDepths,
 * which the caller hands in for the cement notes and the depth legend builds for itself.
 */
#include "notes_drawer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "build_hold.h"
#include "color_utils.h"
#include "design_check.h"
#include "drawn_tag.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

// A cell that gives a value: not empty, and not "null" in any letter case
// (an absent document value as a raw file may hold it).
bool is_given_text(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !text.empty() && text != "null";
}

using design_check::shown_number;

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Moves a note down (y grows downwards) until its box meets none of the
// placed ones, and records where it stands.
Point place_clear_of(const Figure& ax, Point at, const std::string& text, const TextStyle& style,
                     std::vector<Box>& placed) {
  // Moves go only downwards and clear the box that was hit for good, so a placed box causes one
  // move at most. With n boxes, n moves and one last look are enough, hence the bound.
  for (std::size_t attempt = 0; attempt <= placed.size(); ++attempt) {
    const Box box = ax.measure_text(at, text, style);
    const Box* hit = nullptr;
    for (const Box& other : placed)
      if (overlaps(box, other)) hit = &other;
    if (hit == nullptr) {
      placed.push_back(box);
      return at;
    }
    // Counted from the box's top, since the anchor of centred text is not its top. A note at 2.1
    // to 2.4 that meets a box at 2.0 to 2.3 moves by 2.3 - 2.1 + 0.05 = 0.25, to 2.35 to 2.65.
    at.y += hit->y1 - box.y0 + kNoteGapCm;
  }
  placed.push_back(ax.measure_text(at, text, style));
  return at;
}

using SectionCol = sections_file::Col;

// A section's drawn top or bottom: where the surveyed path passes its
// measured depth, else its mapped depth.
double section_y(const PlotSetup& setup, const sections_file::Table& t, std::size_t r, bool top) {
  // Without a finite measured depth a section falls back to its mapped depth even with a survey.
  // That may be NaN too, so the callers test the point with finite_points before they measure a
  // box there.
  if (setup.survey) {
    const double md = t.number_or_nan(r, top ? SectionCol::Top_m : SectionCol::Bottom_m);
    if (std::isfinite(md)) return setup.survey->drawing().at(md).y;
  }
  return t.number_or_nan(r, top ? SectionCol::MappedTop_cm : SectionCol::MappedBottom_cm);
}

// The sampled hole walls of a surveyed path, to keep notes off them.
class WallExtent {
 public:
  // Without a location table the list stays empty, across() finds no wall and no note moves
  // sideways. Points that are not finite would spoil the minimum and maximum.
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
      // The margin widens the band of heights, as the walls are known only at sampled points: a
      // box from 1.00 to 1.20 also counts walls from 0.90 to 1.30.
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

// Hole notes come first and never step down; their boxes are only recorded, so that later notes
// keep off them.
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
      // The right end of the note is brought to a margin left of the walls: with the left wall at
      // 3.0 and a box from 2.0 to 3.2, x becomes 3.0 - 0.1 - 1.2 = 1.7. The limit near the area's
      // left edge wins where the two conflict.
      if (const auto span = walls.across(box); span && box.x1 > span->first - WallExtent::kMargin)
        at.x = std::max(kTrajectoryStartCm + 0.1, span->first - WallExtent::kMargin - (box.x1 - box.x0));
    }
    draw_text(ax, at, text, style, drawn_tag(Drawn::HoleNote, static_cast<int>(r)));
    if (finite_points({at})) placed.push_back(ax.measure_text(at, text, style));
  }
}

// Right of the walls when they reach the note.
Point clear_right_of_walls(const Figure& ax, Point at, const std::string& text, const TextStyle& style,
                           const WallExtent& walls) {
  // The text is left-aligned, so its anchor is its left end and can be set straight to the wall
  // plus the margin: a right wall at 5.0 gives 5.1.
  const Box box = ax.measure_text(at, text, style);
  if (const auto span = walls.across(box); span && box.x0 < span->second + WallExtent::kMargin)
    at.x = span->second + WallExtent::kMargin;
  return at;
}

// Space between the well and a cement note, drawing cm.
constexpr double kCementNoteGapCm = 0.08;

void draw_cement_notes(Figure& ax, const std::vector<CementNote>& notes, const VerticalDepths* depths,
                       std::vector<Box>& placed) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const CementNote& note = notes[i];
    const TextStyle style = text_style(7, true, note.color, HAlign::Left, VAlign::Center);
    Point at{note.at.x + kCementNoteGapCm, note.at.y};
    if (!finite_points({at})) continue;
    const std::string text =
        depths && note.depth_m ? "水泥返至 " + depths->shown(shown_number(*note.depth_m), *note.depth_m) : note.text;
    // A cement top at the surface: the note goes just under the area's top line, not across it.
    const Box box = ax.measure_text(at, text, style);
    // y is 0 at the top line. A box top at -0.12 moves down by 0.20, to 0.08. This comes before
    // place_clear_of, which can only move the note further down.
    if (box.y0 < kCementNoteGapCm) at.y += kCementNoteGapCm - box.y0;
    draw_text(ax, place_clear_of(ax, at, text, style, placed), text, style,
              drawn_tag(Drawn::CementNote, static_cast<int>(i)));
  }
}

void draw_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& casing_sections_df,
                       std::optional<double> a_y, std::optional<double> kickoff_depth, const WallExtent& walls,
                       std::vector<Box>& placed) {
  const double w = setup.trajectory_width_cm;
  const double x = kTrajectoryStartCm + (setup.is_straight() ? w * 3 / 4 : w * 2 / 3);
  const auto order = sorted_rows(casing_sections_df, SectionCol::MappedTop_cm);
  // Colours go by position in depth order, index i, while the tag below carries the table's own
  // row r.
  const auto colors = color_utils::get_casing_colors(static_cast<int>(order.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t r = order[i];
    const double t = section_y(setup, casing_sections_df, r, true);
    const double b = section_y(setup, casing_sections_df, r, false);
    const Cell& note = casing_sections_df.cell(r, SectionCol::Note_in);
    // A casing running past A is labelled on the vertical part, not on the bend.
    double y = t + (b - t) * 0.6;
    // The test is strict, so a casing that ends exactly at A keeps the 60 % place. A horizontal
    // well without a kickoff depth falls back to A's level.
    if (a_y && b > *a_y) y = (setup.is_horizontal() && kickoff_depth) ? *kickoff_depth : *a_y;
    if (note.missing()) continue;
    const std::string text = "套管: " + note.str();
    const TextStyle style = text_style(8, true, color_utils::to_color(colors[i]), HAlign::Left, VAlign::Center);
    if (!finite_points({{x, y}})) continue;
    const Point at = setup.survey ? clear_right_of_walls(ax, {x, y}, text, style, walls) : Point{x, y};
    draw_text(ax, place_clear_of(ax, at, text, style, placed), text, style,
              drawn_tag(Drawn::CasingNote, static_cast<int>(r)));
  }
}

}  // namespace

void draw_hole_and_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& hole_sections_df,
                                const sections_file::Table& casing_sections_df, std::optional<double> a_y,
                                std::optional<double> kickoff_depth, const location_file::PathTable* location,
                                const std::vector<CementNote>& cement_notes, const VerticalDepths* depths) {
  std::vector<Box> placed;
  const WallExtent walls(setup.survey ? location : nullptr);
  if (setup.legend.hole && !hole_sections_df.empty()) draw_hole_notes(ax, setup, hole_sections_df, walls, placed);
  // A cement note marks a depth: a casing note, which only names its string, gives way to it.
  draw_cement_notes(ax, cement_notes, depths, placed);
  if (setup.legend.casing && !casing_sections_df.empty())
    draw_casing_notes(ax, setup, casing_sections_df, a_y, kickoff_depth, walls, placed);
}

// The prefix and text style must match those of draw_casing_notes, or the width is not that of the
// notes drawn; only the colour is free. The result is 0 when no casing has a note.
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

// Keeps a reference to the setup, which must therefore outlive this object. Where a parameter
// occurs in several rows, the last one counts.
VerticalDepths::VerticalDepths(const PlotSetup& setup, const deviation_file::Table& deviation_df) : setup_(setup) {
  using namespace deviation_file;
  for (std::size_t r = 0; r < deviation_df.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_of(deviation_df, r);
    std::optional<double>* target = p == kKickoff     ? &kickoff_m_
                                    : p == kPointA    ? &a_m_
                                    : p == kVerticalA ? &a_vertical_m_
                                    : p == kAngle     ? &angle_deg_
                                                      : nullptr;
    if (target != nullptr) *target = deviation_df.numeric(r, Col::Value_m);
  }
}

std::optional<double> VerticalDepths::at(double md_m) const {
  if (!std::isfinite(md_m)) return std::nullopt;
  if (setup_.survey) return setup_.survey->path().at(md_m).tvd_m;
  if (setup_.well_type == WellType::Straight) return std::nullopt;
  // Down to the kickoff point the hole is vertical and both depths are equal. This must come
  // before the test on A, which turns away whatever is shallower than A.
  if (kickoff_m_ && md_m <= *kickoff_m_) return md_m;
  if (!a_m_ || !a_vertical_m_ || !angle_deg_ || md_m < *a_m_) return std::nullopt;
  // From A on the hole runs straight at the hold angle from the vertical. With A at 2400 m, its
  // vertical depth 2210 m and an angle of 60°, 2500 m gives 2210 + 100 × 0.5 = 2260 m.
  return *a_vertical_m_ + (md_m - *a_m_) * std::cos(deg_to_rad(*angle_deg_));
}

std::string VerticalDepths::shown(const std::string& md_text, double md_m) const {
  const std::optional<double> tvd = at(md_m);
  // The depths are compared as printed, to one decimal, so 2300 and 2299.97 count as equal and no
  // bracket repeats the same figure.
  if (!tvd || !std::isfinite(*tvd) || fixed(*tvd, 1) == fixed(md_m, 1)) return md_text + "m";
  return md_text + "m (垂深 " + fixed(*tvd, 1) + "m)";
}

double draw_depth_legend(Figure& ax, const PlotSetup& setup, const deviation_file::Table& deviation_df,
                         double total_height_cm) {
  using namespace deviation_file;
  // Kept as text, so the legend prints the digits the table holds. A later row for the same point
  // replaces an earlier one, and clears it when its own value is missing or "null".
  std::optional<std::string> a, b, real_kickoff;
  for (std::size_t r = 0; r < deviation_df.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_of(deviation_df, r);
    const Cell& value = deviation_df.cell(r, Col::Value_m);
    std::optional<std::string>* target = p == kPointA        ? &a
                                         : p == kPointB      ? &b
                                         : p == kRealKickoff ? &real_kickoff
                                                             : nullptr;
    if (target == nullptr) continue;
    *target = value.missing() || !is_given_text(value.str()) ? std::nullopt : std::optional<std::string>(value.str());
  }
  const VerticalDepths depths(setup, deviation_df);
  auto depth = [&](const std::string& md) {
    const std::optional<double> v = parse_number(md);
    return v ? depths.shown(md, *v) : md + "m";
  };
  std::vector<std::pair<std::string, Color>> lines;
  if (setup.legend.target_points && b) lines.emplace_back("B: " + depth(*b), red());
  if (setup.legend.target_points && a) lines.emplace_back("A: " + depth(*a), red());
  if (setup.legend.kickoff && real_kickoff) {
    if (setup.is_side_tracking)
      lines.emplace_back("侧钻点: " + depth(*real_kickoff), black());
    else
      lines.emplace_back("造斜点: " + depth(*real_kickoff), color("blue"));
  }
  const double w = setup.trajectory_width_cm;
  // Beside a survey, or where a vertical depth makes a line too long to end
  // left of the well, the lines start at the area's left edge.
  const double left = kTrajectoryStartCm + 0.15;
  double x = kTrajectoryStartCm + (setup.is_straight() ? w / 4 : w / 6) + 0.5;
  HAlign align = HAlign::Right;
  // One line that is too long moves all of them, since x and align are shared and the lines keep a
  // common edge.
  for (const auto& [text, c] : lines)
    if (setup.survey || ax.measure_text({x, 0}, text, text_style(9, true, c, align, VAlign::Center)).x0 < left)
      x = left, align = HAlign::Left;
  // Later lines stand higher. With a height of 10 and three lines they are at 9.5, 9.2 and 8.9,
  // and 8.6 is returned; with no line the result is 9.5.
  double y = total_height_cm - 0.5;
  for (const auto& [text, c] : lines) {
    draw_text(ax, {x, y}, text, text_style(9, true, c, align, VAlign::Center), drawn_tag(Drawn::KeyDepth));
    y -= 0.3;
  }
  return y;
}

}  // namespace well::plot_well
