#include "finding_markers.h"

#include <algorithm>
#include <cmath>

#include "drawn_tag.h"

namespace well::plot_well {
namespace {

constexpr double kEdgeGapCm = 0.05;  // between a marker and the area's right edge
constexpr double kStepGapCm = 0.03;  // between markers side by side

// A code point as UTF-8 (the markers are all three bytes long).
std::string utf8(char32_t c) {
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

TextStyle marker_style() { return text_style(9, true, red(), HAlign::Right, VAlign::Center); }

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// The marker's centre at the depth, moved just enough to keep it inside the column.
double inside_column(const Figure& ax, double depth, const std::string& text, double column_height_cm) {
  const Box box = ax.measure_text({0, 0}, text, marker_style());
  const double half = (box.y1 - box.y0) / 2;
  if (column_height_cm < 2 * half) return column_height_cm / 2;
  return std::clamp(depth, half, column_height_cm - half);
}

// Level with its depth: a marker that would cover another steps left (past
// a note it would cover), and below the one before once a row reaches across
// the trajectory area.
Point free_place(const Figure& ax, Point at, const std::string& text, const std::vector<Box>& placed) {
  const double right = at.x;
  for (std::size_t tries = 0; tries <= placed.size() * 2 + 2; ++tries) {
    const Box box = ax.measure_text(at, text, marker_style());
    const auto hit = std::find_if(placed.begin(), placed.end(), [&](const Box& b) { return overlaps(box, b); });
    if (hit == placed.end()) break;
    const double width = std::max(box.x1 - box.x0, 0.1);
    at.x = std::min(at.x - (width + kStepGapCm), hit->x0 - kStepGapCm);
    if (at.x - width < kTrajectoryStartCm) at = {right, at.y + std::max(box.y1 - box.y0, 0.1) + kStepGapCm};
  }
  return at;
}

// The number and drawn depth of each finding that gets a marker. A number no
// finding has (the file edited by hand) gets none.
std::vector<std::pair<int, double>> marked_rows(const design_check_file::Table& findings) {
  using design_check_file::Col;
  std::vector<std::pair<int, double>> rows;
  if (findings.empty()) return rows;
  findings.require({Col::Number, Col::MappedDepth_cm});
  for (std::size_t r = 0; r < findings.row_count(); ++r) {
    const auto depth = findings.numeric(r, Col::MappedDepth_cm);
    const auto number = findings.numeric(r, Col::Number);
    if (!depth || !number || !std::isfinite(*depth) || !(*number >= 1 && *number <= 1e6)) continue;
    rows.emplace_back(static_cast<int>(*number), *depth);
  }
  return rows;
}

// The boxes of the notes and legend lines the trajectory area holds.
std::vector<Box> texts_in_area(const Figure& ax, double right) {
  std::vector<Box> boxes;
  for (const Item& it : ax.items()) {
    if (it.kind != Item::Kind::Text || it.text.empty() || !finite_points(it.points)) continue;
    const Box b = ax.text_extent(it);
    if (b.x1 > kTrajectoryStartCm && b.x0 < right && b.y0 >= 0) boxes.push_back(b);
  }
  return boxes;
}

}  // namespace

std::string finding_marker_text(int number) {
  // Unicode's circled numbers: 1–20, 21–35 and 36–50 in three runs.
  if (number >= 1 && number <= 20) return utf8(U'\u2460' + static_cast<char32_t>(number - 1));
  if (number >= 21 && number <= 35) return utf8(U'\u3251' + static_cast<char32_t>(number - 21));
  if (number >= 36 && number <= 50) return utf8(U'\u32B1' + static_cast<char32_t>(number - 36));
  return "(" + std::to_string(number) + ")";
}

bool is_finding_marker_text(const std::string& text) {
  for (int n = 1; n <= 50; ++n)
    if (text == finding_marker_text(n)) return true;
  return text.size() > 2 && text.front() == '(' && text.back() == ')' &&
         std::all_of(text.begin() + 1, text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool has_finding_markers(const design_check_file::Table& findings) { return !marked_rows(findings).empty(); }

void draw_finding_markers(Figure& ax, const PlotSetup& setup, const design_check_file::Table& findings,
                          double column_height_cm) {
  const double right = kTrajectoryStartCm + setup.trajectory_width_cm - kEdgeGapCm;
  const TextStyle style = marker_style();
  std::vector<Box> placed = texts_in_area(ax, right);
  for (const auto& [number, depth] : marked_rows(findings)) {
    const std::string text = finding_marker_text(number);
    const Point at = free_place(ax, {right, inside_column(ax, depth, text, column_height_cm)}, text, placed);
    placed.push_back(ax.measure_text(at, text, style));
    draw_text(ax, at, text, style, drawn_tag(Drawn::FindingMarker, number));
  }
}

}  // namespace well::plot_well
