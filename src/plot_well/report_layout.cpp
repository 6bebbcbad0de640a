#include "report_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "build_hold.h"
#include "color.h"
#include "drawn_tag.h"
#include "label_placer.h"
#include "legend_block.h"
#include "plot_layout.h"

namespace well::plot_well {
namespace {

constexpr double kFar = 1e9;
constexpr double kRoomCm = 40;  // room round the standard area while the report is composed

struct Panels {
  double width, height;  // the diagram's columns: W and H, drawing cm
};

Box bounds_of(const std::vector<Point>& points) {
  Box b{kFar, kFar, -kFar, -kFar};
  for (const Point& p : points)
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  return b;
}

Box united(const Box& a, const Box& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool finite_all(const std::vector<Point>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The pieces of a polyline inside the box (Liang–Barsky per segment), as the
// standard figure's clip to its area shows it.
std::vector<std::vector<Point>> clipped(const std::vector<Point>& points, const Box& box) {
  std::vector<std::vector<Point>> pieces;
  std::vector<Point> piece;
  auto flush = [&] {
    if (piece.size() >= 2) pieces.push_back(piece);
    piece.clear();
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point a = points[i - 1], b = points[i];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    double t0 = 0, t1 = 1;
    bool outside = false;
    for (int k = 0; k < 4 && !outside; ++k) {
      if (p[k] == 0) {
        outside = q[k] < 0;
      } else if (p[k] < 0) {
        t0 = std::max(t0, q[k] / p[k]);
      } else {
        t1 = std::min(t1, q[k] / p[k]);
      }
    }
    if (outside || t0 > t1) {
      flush();
      continue;
    }
    const Point s{a.x + t0 * dx, a.y + t0 * dy}, e{a.x + t1 * dx, a.y + t1 * dy};
    if (piece.empty() || t0 > 0) {
      flush();
      piece.push_back(s);
    }
    piece.push_back(e);
    if (t1 < 1) flush();
  }
  flush();
  return pieces;
}

std::unique_ptr<Figure> true_scale_figure(const Box& limits, const std::vector<std::string>& families) {
  auto fig = std::make_unique<Figure>((limits.x1 - limits.x0) / 2.54, (limits.y1 - limits.y0) / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families(families);
  fig->set_limits(limits.x0, limits.x1, limits.y0, limits.y1, true, true);
  return fig;
}

// The standard headers are drawn again in the report's header row.
bool is_standard_header(const Item& it) { return drawn_as(it) == Drawn::ColumnHeader; }

// How a standard text is placed, by what its drawer tagged it; the lower
// kinds are placed first, so the most movable (the notes) give way.
enum class TextKind { Scale, Depth, Formation, Pressure, DepthLegend, Marker, Finding, Note };

TextKind kind_of(const Item& it) {
  switch (drawn_as(it)) {
    case Drawn::ScaleFigure:
      return TextKind::Scale;
    case Drawn::DepthLabel:
      return TextKind::Depth;
    case Drawn::FormationName:
      return TextKind::Formation;
    case Drawn::PressureFigure:
      return TextKind::Pressure;
    case Drawn::FindingMarker:
      return TextKind::Finding;
    case Drawn::KeyDepth:
      // Ending left of the well they go before the trajectory's marks; set
      // from the area's left edge, they stand with the legend's lines.
      return it.text_style.halign == HAlign::Right ? TextKind::DepthLegend : TextKind::Marker;
    case Drawn::HoleNote:
    case Drawn::CementNote:
    case Drawn::CasingNote:
      return TextKind::Note;
    default:
      return TextKind::Marker;
  }
}

// Where a standard text may go: its panel, and how far.
LabelRequest request_for(const Item& it, const Panels& panels) {
  LabelRequest r{it.points[0], it.text, it.text_style, {}, 0, 0, 1};
  switch (kind_of(it)) {
    case TextKind::Scale:  // above the columns
      r.home = {-kFar, -kFar, kFar, 0};
      r.max_dx = 0.2, r.max_dy = 1.0;
      break;
    case TextKind::Depth:  // beside the strata column: keep the depth, step aside
      r.home = {-kFar, -kFar, 0, kFar};
      r.max_dx = 2.0, r.max_dy = 0.15, r.dy_cost = 6;
      break;
    case TextKind::Formation:  // inside its layer, however thin: smaller rather than across a boundary
      r.home = {0, 0, kLayerWidthCm, panels.height};
      r.max_dy = 0.1, r.may_shrink = true, r.clearance = 0.005;
      break;
    case TextKind::Pressure:  // stay in the interval's row, between its lines
      r.home = {kLayerWidthCm, 0, kTrajectoryStartCm, panels.height};
      r.max_dx = kDrillingFluidWidthCm, r.max_dy = 0.4, r.dy_cost = 3, r.may_shrink = true;
      break;
    case TextKind::Finding:  // a finding's number keeps to its depth, along the right of the trajectory area
      r.home = {kTrajectoryStartCm, 0, panels.width, panels.height};
      r.max_dx = panels.width - kTrajectoryStartCm, r.max_dy = 0.6, r.dy_cost = 4;
      break;
    default:  // notes keep their side of the well where there is room, smaller where a wide hole leaves little
      r.home = {kTrajectoryStartCm, 0, panels.width, panels.height};
      r.max_dx = panels.width - kTrajectoryStartCm, r.max_dy = 1.5, r.dy_cost = 1.5, r.may_shrink = true;
      (r.at.x > kWellAxisX ? r.left_cost : r.right_cost) = 3;
      break;
  }
  return r;
}

// The ink of a figure that only grows: each look adds the items drawn since
// the last, so every text is measured once however often it is asked.
class GrowingInk {
 public:
  explicit GrowingInk(const Figure& fig) : fig_(fig) {}
  Box bounds() {
    for (; seen_ < fig_.items().size(); ++seen_) add(fig_.items()[seen_]);
    return box_;
  }

 private:
  void add(const Item& it) {
    if (!finite_all(it.points) || it.points.empty()) return;
    if (it.kind == Item::Kind::Text) {
      if (!it.text.empty()) box_ = united(box_, fig_.text_extent(it));
      return;
    }
    const Box p = bounds_of(it.points);
    const double pad = 0.05;  // strokes and marks reach a little past their points
    box_ = united(box_, {p.x0 - pad, p.y0 - pad, p.x1 + pad, p.y1 + pad});
  }

  const Figure& fig_;
  std::size_t seen_ = 0;
  Box box_{kFar, kFar, -kFar, -kFar};
};

TextStyle style_of(double size, bool bold, HAlign h, VAlign v) {
  TextStyle s;
  s.size_pt = size;
  s.bold = bold;
  s.color = color("black");
  s.halign = h;
  s.valign = v;
  return s;
}

// A new text of the report at a fixed place, registered like the others.
void put_text(Figure& fig, InkMap& map, Point at, const std::string& text, const TextStyle& style,
              ReportFigure& report) {
  const Placement p = place_label(fig, map, {at, text, style, {-kFar, -kFar, kFar, kFar}});
  if (p.haloed) report.haloed.push_back(text);
  fig.text(p.at, text, p.style);
}

void put_line(Figure& fig, InkMap& map, std::vector<Point> points, const LineStyle& style) {
  for (std::size_t i = 1; i < points.size(); ++i)
    map.add_segment({points[i - 1], points[i], half_width_cm(style.width_pt)});
  fig.polyline(std::move(points), style);
}

// Legend words stay beside their samples: the words are placed first, and
// each sample moves as its words moved and joins the map after them. Gives,
// per item, the words of a sample (none for other items): the words of the
// same entry number.
std::vector<std::optional<std::size_t>> samples_of(const Figure& standard, std::vector<bool>& sampled) {
  const auto& items = standard.items();
  std::vector<std::optional<std::size_t>> words(items.size());
  sampled.assign(items.size(), false);
  std::map<int, std::size_t> entry_words;
  for (std::size_t t = 0; t < items.size(); ++t)
    if (items[t].kind == Item::Kind::Text && drawn_as(items[t]) == Drawn::LegendWords)
      entry_words[items[t].tag.number] = t;
  for (std::size_t l = 0; l < items.size(); ++l) {
    if (items[l].kind != Item::Kind::Polyline || drawn_as(items[l]) != Drawn::LegendSample) continue;
    if (const auto t = entry_words.find(items[l].tag.number); t != entry_words.end())
      words[l] = t->second, sampled[t->second] = true;
  }
  return words;
}

Placement place_text(Figure& body, LabelPlacer& placer, const LabelRequest& request, ReportFigure& report) {
  const Placement p = placer.place(request);
  report.moved += p.moved ? 1 : 0;
  report.shrunk += p.shrunk ? 1 : 0;
  if (p.haloed) report.haloed.push_back(request.text);
  body.text(p.at, request.text, p.style);
  return p;
}

// Legend words: a small step aside, their sample following.
LabelRequest sampled_request(const Item& it, const Panels& panels) {
  LabelRequest r{it.points[0], it.text, it.text_style, {kTrajectoryStartCm, 0, panels.width, panels.height}};
  r.max_dx = 0.5, r.max_dy = 0.5;
  return r;
}

// The standard drawing's lines and marks, cut to its area, and its texts
// placed clear of them and of each other.
void compose_body(const Figure& standard, const ReportInfo& info, Figure& body, InkMap& map, ReportFigure& report) {
  std::vector<bool> sampled;
  const auto words = samples_of(standard, sampled);
  const auto& items = standard.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.kind == Item::Kind::Text || words[i] || !finite_all(it.points)) continue;
    if (it.kind != Item::Kind::Polyline) {
      copy_item(it, body);
      continue;
    }
    for (auto& piece : clipped(it.points, info.plot_area)) body.polyline(std::move(piece), it.line);
  }
  map = InkMap(body);
  const Panels panels{kTrajectoryStartCm + info.trajectory_width_cm, info.column_height_cm};
  LabelPlacer placer(body, map);
  std::vector<Point> moved_by(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!sampled[i]) continue;
    const Point at = place_text(body, placer, sampled_request(items[i], panels), report).at;
    moved_by[i] = {at.x - items[i].points[0].x, at.y - items[i].points[0].y};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!words[i]) continue;
    std::vector<Point> line = items[i].points;
    for (Point& p : line) p = {p.x + moved_by[*words[i]].x, p.y + moved_by[*words[i]].y};
    put_line(body, map, std::move(line), items[i].line);
  }
  std::vector<const Item*> texts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.kind == Item::Kind::Text && !sampled[i] && !it.text.empty() && finite_all(it.points) &&
        !is_standard_header(it))
      texts.push_back(&it);
  }
  std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) { return kind_of(*a) < kind_of(*b); });
  for (const Item* text : texts) place_text(body, placer, request_for(*text, panels), report);
}

// The header row over the three columns, the pressure column's unit under
// its header.
void draw_headers(Figure& body, InkMap& map, GrowingInk& ink, const ReportInfo& info, ReportFigure& report) {
  const double top = ink.bounds().y0;
  const TextStyle unit = style_of(8, false, HAlign::Center, VAlign::Bottom);
  const double fluid_x = kLayerWidthCm + kDrillingFluidWidthCm / 2;
  put_text(body, map, {fluid_x, top - 0.08}, "g/cm³", unit, report);
  const double row = body.measure_text({fluid_x, top - 0.08}, "g/cm³", unit).y0 - 0.1;
  const TextStyle header = style_of(12, true, HAlign::Center, VAlign::Bottom);
  put_text(body, map, {kLayerWidthCm / 2, row}, "地层", header, report);
  put_text(body, map, {fluid_x, row}, "压力剖面", header, report);
  put_text(body, map, {kTrajectoryStartCm + info.trajectory_width_cm / 2, row}, "井身结构", header, report);
}

// One legend entry: a sample of the mark, then its words; returns its right end.
double legend_entry(Figure& body, InkMap& map, Point at, bool band, const std::string& words, ReportFigure& report) {
  const double sample = 0.7;
  if (band) {
    AreaStyle fill;
    fill.fill = color("lightblue");
    fill.opacity = 0.3;
    body.rect(at.x, at.y - 0.12, sample, 0.24, fill);
    for (double x : {at.x, at.x + sample}) {
      LineStyle edge;
      edge.color = color("lightblue");
      put_line(body, map, {{x, at.y - 0.12}, {x, at.y + 0.12}}, edge);
    }
  } else {
    LineStyle red;
    red.color = color("red");
    red.width_pt = 2;
    put_line(body, map, {{at.x, at.y}, {at.x + sample, at.y}}, red);
  }
  const TextStyle style = style_of(9, false, HAlign::Left, VAlign::Center);
  put_text(body, map, {at.x + sample + 0.15, at.y}, words, style, report);
  return body.measure_text({at.x + sample + 0.15, at.y}, words, style).x1;
}

// The legend of the pressure column, under the diagram; the second entry
// goes on a line of its own when the two do not fit the diagram's width.
void draw_legend(Figure& body, InkMap& map, GrowingInk& ink, const ReportInfo& info, ReportFigure& report) {
  const double width = kTrajectoryStartCm + info.trajectory_width_cm;
  double y = ink.bounds().y1 + 0.4;
  const TextStyle head = style_of(9, true, HAlign::Left, VAlign::Center);
  put_text(body, map, {0, y}, "图例：", head, report);
  const double start = body.measure_text({0, y}, "图例：", head).x1 + 0.15;
  const double end = legend_entry(body, map, {start, y}, false, "孔隙压力（g/cm³）", report);
  const std::string window = "钻井液密度窗口（g/cm³）";
  const Box words = body.measure_text({0, 0}, window, style_of(9, false, HAlign::Left, VAlign::Center));
  double x = end + 0.5;
  if (x + 0.85 + (words.x1 - words.x0) > width) x = start, y += 0.45;
  legend_entry(body, map, {x, y}, true, window, report);
}

// The facts of the title block packed into lines no wider than `width`.
std::vector<std::string> info_lines(const Figure& fig, const ReportInfo& info, const TextStyle& style, double width) {
  std::vector<std::string> pieces = {"井型：" + info.type_name, "完钻井深：" + info.total_depth, "日期：" + info.date};
  pieces.push_back(depth_meaning(info));
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    const std::string joined = lines.empty() ? piece : lines.back() + "　　" + piece;
    const Box b = fig.measure_text({0, 0}, joined, style);
    if (!lines.empty() && b.x1 - b.x0 <= width)
      lines.back() = joined;
    else
      lines.push_back(piece);
  }
  return lines;
}

// The framed title block over the whole width of the drawing.
void draw_title_block(Figure& body, InkMap& map, GrowingInk& drawn, const ReportInfo& info, ReportFigure& report) {
  const Box ink = drawn.bounds();
  const double pad = 0.25, gap = 0.12;
  const TextStyle title = style_of(16, true, HAlign::Center, VAlign::Top);
  const TextStyle facts = style_of(9, false, HAlign::Center, VAlign::Top);
  const std::string name = report_title(info);
  const Box title_box = body.measure_text({0, 0}, name, title);
  const double width = std::max(ink.x1 - ink.x0, title_box.x1 - title_box.x0 + 2 * pad);
  const double centre = (ink.x0 + ink.x1) / 2;
  const std::vector<std::string> lines = info_lines(body, info, facts, width - 2 * pad);
  double height = pad + (title_box.y1 - title_box.y0) + pad;
  for (const auto& line : lines) {
    const Box b = body.measure_text({0, 0}, line, facts);
    height += gap + (b.y1 - b.y0);
  }
  const double top = ink.y0 - 0.3 - height;
  LineStyle frame;
  frame.color = color("black");
  const double x0 = centre - width / 2, x1 = centre + width / 2, y1 = top + height;
  put_line(body, map, {{x0, top}, {x1, top}, {x1, y1}, {x0, y1}, {x0, top}}, frame);
  double y = top + pad;
  put_text(body, map, {centre, y}, name, title, report);
  y += title_box.y1 - title_box.y0 + gap;
  for (const auto& line : lines) {
    put_text(body, map, {centre, y}, line, facts, report);
    y += body.measure_text({0, 0}, line, facts).y1 - body.measure_text({0, 0}, line, facts).y0 + gap;
  }
}

}  // namespace

ReportFigure build_report_figure(const Figure& standard, const ReportInfo& info) {
  const Box a = info.plot_area;
  auto body = true_scale_figure({a.x0 - kRoomCm, a.y0 - kRoomCm, a.x1 + kRoomCm, a.y1 + kRoomCm}, info.families);
  ReportFigure report;
  InkMap map(*body);
  compose_body(standard, info, *body, map, report);
  GrowingInk drawn(*body);
  draw_headers(*body, map, drawn, info, report);
  draw_legend(*body, map, drawn, info, report);
  draw_title_block(*body, map, drawn, info, report);
  const Box ink = drawn.bounds();
  const double m = kReportMarginCm;
  report.figure = true_scale_figure({ink.x0 - m, ink.y0 - m, ink.x1 + m, ink.y1 + m}, info.families);
  for (const Item& it : body->items()) copy_item(it, *report.figure);
  return report;
}

PaperChoice choose_paper(double width_cm, double height_cm) {
  struct Sheet {
    const char* name;
    double short_mm, long_mm;
  };
  const Sheet sheets[] = {{"A4", 210, 297}, {"A3", 297, 420}};
  PaperChoice best;
  best.scale_denominator = 0;
  for (const Sheet& sheet : sheets) {
    // The page turned as the picture is first: it wins a tie.
    const bool wide = width_cm > height_cm;
    for (bool landscape : {wide, !wide}) {
      const double w = landscape ? sheet.long_mm : sheet.short_mm, h = landscape ? sheet.short_mm : sheet.long_mm;
      const double need = std::max(width_cm * 10 / (w - 2 * kPaperMarginMm), height_cm * 10 / (h - 2 * kPaperMarginMm));
      // A hair over a whole ratio (rounding of the picture's pixels) is that ratio.
      const int n = std::max(1, static_cast<int>(std::ceil(need - 1e-9)));
      if (best.scale_denominator == 0 || n < best.scale_denominator) best = {sheet.name, landscape, w, h, n};
    }
  }
  return best;
}

std::string report_title(const ReportInfo& info) { return info.well_name + "井身结构图"; }

std::string report_subject(const ReportInfo& info) {
  std::string s = "井型：" + info.type_name + "；完钻井深：" + info.total_depth + "；日期：" + info.date;
  return s + "；" + depth_meaning(info);
}

std::string depth_meaning(const ReportInfo& info) {
  return info.measured_depths ? "纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）" : "直井：斜深（MD）即垂深（TVD）";
}

}  // namespace well::plot_well
