/*
 * Draws the path of one well as seen from above and as a vertical section, and saves both
 * pictures. gather_path_views first turns the document, the design table and the casing table into
 * one PathViews, with positions taken from the survey where there is one and from the design
 * otherwise. Each view then fits a ViewLayout to the points it will show, makes a sheet measured
 * in centimetres and draws through that layout, from the grid up to the marks. write_path_views
 * runs these steps and writes the files.
 */
#include "path_views.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "deviation_file.h"
#include "numfmt.h"
#include "os.h"
#include "schema.h"
#include "sections_file.h"

namespace well::plot_well {
namespace {

constexpr double kDpi = 300;

Color survey_red() { return color("#8B0000"); }
Color design_blue() { return color("#1F4E9A"); }
Color grid_gray() { return color("#C8C8C8"); }

// The design's depths in metres as deviationData.csv holds them; the angle
// as the data stage resolved it (default, near-vertical rule), a horizontal
// well at 90° as it is built.
DesignDepths design_depths(const std::filesystem::path& folder, WellType type) {
  using namespace deviation_file;
  const deviation_file::Table t = deviation_file::read(folder);
  DesignDepths d;
  std::optional<double> kickoff;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_of(t, r);
    if (!p) continue;
    const std::optional<double> m = t.numeric(r, Col::Value_m);
    switch (*p) {
      case kKickoff:
        kickoff = m;
        break;
      case kAngle:
        // The angle alone is read from the Mapped_cm column, where its resolved value in degrees
        // stands; a missing one counts as 0, which is vertical.
        d.angle_deg = t.numeric(r, Col::Mapped_cm).value_or(0.0);
        break;
      case kPointA:
        d.target_a_m = m;
        break;
      case kPointB:
        d.target_b_m = m;
        break;
      case kVerticalA:
        d.target_a_vertical_m = m;
        break;
      case kDistanceAB:
        d.ab_distance_m = m;
        break;
      default:
        break;
    }
  }
  // Set after the loop so that it replaces whatever angle the table gave.
  if (type == WellType::Horizontal) d.angle_deg = 90.0;
  d.kickoff_m = kickoff;
  return d;
}

std::string metres(double m) { return fixed(m, 1) + "m"; }

// The survey takes precedence, so with both paths present the key points stand on the drilled one.
// The depth in the label is the measured depth, not the vertical one.
void add_point(PathViews& v, const std::string& label, double md, const SurveyPath* survey, const DesignPath* design) {
  if (survey)
    v.key_points.push_back({label + " " + metres(md), survey_position(*survey, md)});
  else if (design)
    v.key_points.push_back({label + " " + metres(md), design->at(md)});
}

// Casing data that cannot be read costs only the shoes: the error becomes a warning and the views
// are drawn without them. Exceptions of other types pass through.
std::vector<sections_file::RawSectionValues> casings_of(const std::filesystem::path& folder, Narrator& narrator) {
  try {
    return sections_file::read_raw_values(folder, sections_file::Kind::Casing);
  } catch (const Error& e) {
    narrator.warning(std::string("读取套管段数据失败，水平投影图和垂直剖面图不画套管鞋: ") + e.what());
    return {};
  }
}

}  // namespace

PathViews gather_path_views(const PlotSetup& setup, const WellProgramme& document, Narrator& narrator) {
  PathViews v;
  const std::optional<double> design_azimuth = document.design_azimuth_deg();
  const std::optional<SurveyPath>& survey = document.survey();
  // One bottom serves the design and v.bottom: the survey's own end if there is one, else the
  // document's depth, else the setup's total depth.
  const double bottom = survey ? survey->bottom_md() : document.bottom_depth_m().value_or(setup.total_depth_m);
  std::optional<DesignPath> design;
  DesignDepths depths;
  if (setup.well_type != WellType::Straight) {
    depths = design_depths(setup.folder, setup.well_type);
    // Without an azimuth the design is drawn in the section's plane.
    const std::optional<double> plane = design_azimuth ? design_azimuth
                                        : survey       ? std::optional(survey->section_azimuth_deg())
                                                       : std::nullopt;
    design.emplace(depths, plane, bottom);
  } else if (!survey || setup.has_design) {
    // A straight design is made when there is no survey, or beside one if the setup has a design.
    // A well that is not straight got its design above, so at least one of survey and design is
    // there in every case.
    design.emplace(DesignDepths{}, design_azimuth, bottom);
  }
  if (survey) v.actual = survey_line(*survey);
  if (design) v.design = design->line();
  // A design that never leaves the vertical stands at the wellhead in plan.
  v.design_has_azimuth = design && (design_azimuth || !design->builds());
  v.section_azimuth_deg = survey ? survey->section_azimuth_deg() : design_azimuth.value_or(0.0);

  const SurveyPath* on_survey = survey ? &*survey : nullptr;
  const DesignPath* on_design = design ? &*design : nullptr;
  // The same test created the design above, so it can be used here without a check.
  if (setup.well_type != WellType::Straight) {
    const DesignDepths& d = design->depths();
    if (d.kickoff_m) add_point(v, "造斜点", *d.kickoff_m, on_survey, on_design);
    if (d.target_a_m) add_point(v, "A", *d.target_a_m, on_survey, on_design);
    if (d.target_b_m) add_point(v, "B", *d.target_b_m, on_survey, on_design);
  }
  v.bottom = on_survey ? survey_position(*on_survey, bottom) : on_design ? on_design->at(bottom) : PathPosition{};
  for (const auto& casing : casings_of(setup.folder, narrator)) {
    const std::string label = metres(casing.bottom_m);
    if (on_survey)
      v.shoes.push_back({label, survey_position(*on_survey, casing.bottom_m)});
    else if (on_design)
      v.shoes.push_back({label, on_design->at(casing.bottom_m)});
  }
  return v;
}

namespace {

// The figure of a view: cm on the sheet, y down, true scale at 300 dpi.
std::unique_ptr<Figure> sheet(double width_cm, double height_cm) {
  // Figure takes inches. Axes over the whole sheet, with limits equal to its size in cm, make one
  // drawing unit one centimetre, which the printed scale relies on. An 18 cm sheet is 7.09 in
  // wide.
  auto fig = std::make_unique<Figure>(width_cm / 2.54, height_cm / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families({"SimHei", "Microsoft YaHei", "DejaVu Sans"});
  fig->set_limits(0, width_cm, 0, height_cm, true, true);
  return fig;
}

// The wellhead's line comes as -0 when the depth axis is flipped: shown as 0.
std::string grid_label(double m, double step) {
  if (m == 0) m = 0;
  // Steps under 1 m need decimals, or a line at 0.5 would be labelled as a whole metre.
  return step >= 1 ? fixed(m, 0) : real_form(m);
}

void draw_grid(Figure& fig, const ViewLayout& view, const char* across, const char* down) {
  const Box area = view.plot_area();
  const double g = view.grid_m();
  const TextStyle below = text_style(7, false, black(), HAlign::Center, VAlign::Top);
  const TextStyle left = text_style(7, false, black(), HAlign::Right, VAlign::Center);
  // The half step of slack keeps the last line when repeated adding leaves x a hair past x1. From
  // 0 to 300 by 100 this draws 0, 100, 200 and 300; 400 is beyond 350.
  for (double x = view.x0(); x <= view.x1() + g / 2; x += g) {
    const double px = view.to_picture({x, 0}).x;
    fig.polyline({{px, area.y0}, {px, area.y1}}, line_style(grid_gray(), 0.5));
    fig.text({px, area.y1 + 0.15}, grid_label(x, g), below);
  }
  for (double y = view.y0(); y <= view.y1() + g / 2; y += g) {
    const double py = view.to_picture({0, y}).y;
    fig.polyline({{area.x0, py}, {area.x1, py}}, line_style(grid_gray(), 0.5));
    fig.text({area.x0 - 0.15, py}, grid_label(y, g), left);
  }
  fig.rect(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0, {std::nullopt, black(), 1.0, 1.0});
  fig.text({(area.x0 + area.x1) / 2, area.y1 + 0.7}, across, text_style(9, true, black(), HAlign::Center, VAlign::Top));
  fig.text({area.x0 - 0.15, area.y0 - 0.35}, down, text_style(9, true, black(), HAlign::Right, VAlign::Bottom));
}

void draw_title(Figure& fig, double width_cm, const std::string& title, const std::vector<std::string>& lines) {
  fig.text({width_cm / 2, 0.5}, title, text_style(14, true, black(), HAlign::Center, VAlign::Top));
  double y = 1.35;
  for (const auto& line : lines) {
    fig.text({width_cm / 2, y}, line, text_style(8.5, false, black(), HAlign::Center, VAlign::Top));
    y += 0.45;
  }
}

void draw_path(Figure& fig, const ViewLayout& view, const PathLine& path, double azimuth, const Color& c, double width,
               Dash dash) {
  std::vector<Point> solid, projected;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    const Point p = view.to_picture(ViewLayout::world_of(view.kind(), path.points[i], azimuth));
    if (i < path.measured) solid.push_back(p);
    // The last measured point goes into both lists, so the dashed part starts where the solid one
    // ends. With 8 points and 5 measured, solid takes 0 to 4 and projected 4 to 7. With all 8
    // measured, projected holds a single point and is not drawn.
    if (i + 1 >= path.measured) projected.push_back(p);
  }
  if (solid.size() >= 2) fig.polyline(solid, line_style(c, width, 1.0, dash));
  if (projected.size() >= 2) fig.polyline(projected, line_style(c, width, 1.0, Dash::Dashed));
}

// Marks at one place on the sheet share one label: "套管鞋 200.0m、1200.0m".
struct PlacedLabel {
  Point at;
  std::string text;
};
std::vector<PlacedLabel> merged(const std::vector<MarkedPoint>& marks,
                                const std::function<Point(const PathPosition&)>& at, const char* prefix,
                                const char* joint) {
  std::vector<PlacedLabel> out;
  for (const auto& m : marks) {
    const Point p = at(m.at);
    // Places closer than 0.25 cm count as one. The distance is taken to the label's first mark,
    // which stays put: of three marks in a row 0.2 apart, the first two share a label and the
    // third, 0.4 away, gets its own.
    const auto near = std::find_if(out.begin(), out.end(),
                                   [&](const PlacedLabel& l) { return std::hypot(l.at.x - p.x, l.at.y - p.y) < 0.25; });
    if (near == out.end())
      out.push_back({p, prefix + m.label});
    else
      near->text += joint + m.label;
  }
  return out;
}

TextStyle mark_words(double size, bool bold, HAlign h) {
  TextStyle style = text_style(size, bold, black(), h, VAlign::Center);
  style.halo = true;  // lines under a label do not cut it
  return style;
}

void draw_marks(Figure& fig, const ViewLayout& view, const PathViews& v) {
  const auto at = [&](const PathPosition& p) {
    return view.to_picture(ViewLayout::world_of(view.kind(), p, v.section_azimuth_deg));
  };
  // An empty position stands for the wellhead.
  const Point head = at({});
  fig.marker(head, marker_style(MarkerKind::HollowCircle, 7, black(), black(), 1.2));
  TextStyle head_words = mark_words(8, false, HAlign::Left);
  head_words.valign = VAlign::Bottom;
  fig.text({head.x + 0.25, head.y - 0.2}, "井口", head_words);
  const double s = 0.12;
  for (const auto& shoe : v.shoes) {
    const Point p = at(shoe.at);
    // y grows downwards, so the upper corners lie at y - 0.12 and the tip at y + 0.096: the
    // triangle points down.
    fig.polygon({{p.x - s, p.y - s}, {p.x, p.y + s * 0.8}, {p.x + s, p.y - s}}, {black(), black(), 0.5, 1.0});
  }
  // Left of the shoe, or under it on the right where the sheet ends first.
  for (const auto& label : merged(v.shoes, at, "套管鞋 ", "、")) {
    // Measured before it is drawn, to see whether its left end stays more than 0.1 cm inside the
    // sheet. On the right it goes 0.35 lower, because a key point's label at the same place starts
    // at the same x.
    const TextStyle left = mark_words(7, false, HAlign::Right);
    const Box box = fig.measure_text({label.at.x - 0.2, label.at.y}, label.text, left);
    if (box.x0 > 0.1)
      fig.text({label.at.x - 0.2, label.at.y}, label.text, left);
    else
      fig.text({label.at.x + 0.2, label.at.y + 0.35}, label.text, mark_words(7, false, HAlign::Left));
  }
  for (const auto& key : v.key_points)
    fig.marker(at(key.at), marker_style(MarkerKind::FilledCircle, 5, survey_red(), black(), 0.6));
  for (const auto& label : merged(v.key_points, at, "", "，"))
    fig.text({label.at.x + 0.2, label.at.y}, label.text, mark_words(7.5, true, HAlign::Left));
}

// The key of the lines and marks, one row under the axis title.
void draw_key(Figure& fig, const ViewLayout& view, const PathViews& v, bool with_design) {
  const Box area = view.plot_area();
  double x = area.x0;
  const double y = area.y1 + 1.5;
  const TextStyle words = text_style(8, false, black(), HAlign::Left, VAlign::Center);
  // Draws one line sample with its words and moves x on to the next entry. Measuring at the origin
  // makes x1 the width of the left-aligned text: words 1.6 wide move x by 0.95 + 1.6 + 0.5 = 3.05.
  const auto entry = [&](const LineStyle& style, const char* text) {
    fig.polyline({{x, y}, {x + 0.8, y}}, style);
    fig.text({x + 0.95, y}, text, words);
    x += 0.95 + fig.measure_text({0, 0}, text, words).x1 + 0.5;
  };
  if (v.actual) entry(line_style(survey_red(), 1.5), "实钻轨迹");
  // Entered only when there are points past the measured ones, so the key does not name a dashed
  // part that is not there.
  if (v.actual && v.actual->measured < v.actual->points.size())
    entry(line_style(survey_red(), 1.5, 1.0, Dash::Dashed), "投影段");
  if (with_design) entry(line_style(design_blue(), 1.0, 1.0, Dash::Dashed), "设计轨迹");
  // Repeats the shape of the shoes in draw_marks, so the two have to change together. It is shown
  // even when the list of shoes is empty.
  fig.polygon({{x + 0.28, y - 0.12}, {x + 0.4, y + 0.1}, {x + 0.52, y - 0.12}}, {black(), black(), 0.5, 1.0});
  fig.text({x + 0.75, y}, "套管鞋", words);
}

// In the margin right of the frame, clear of the path.
void draw_north_arrow(Figure& fig, const Box& area) {
  const double x = area.x1 + 0.9, y = area.y0 + 0.4;
  // The black and the white half share the tip and the notch at y + 0.55. The tip has the smaller
  // y and so points to the top of the sheet.
  fig.polygon({{x, y}, {x - 0.2, y + 0.7}, {x, y + 0.55}}, {black(), black(), 0.6, 1.0});
  fig.polygon({{x, y}, {x + 0.2, y + 0.7}, {x, y + 0.55}}, {color("white"), black(), 0.6, 1.0});
  fig.text({x, y - 0.08}, "N", text_style(9, true, black(), HAlign::Center, VAlign::Bottom));
}

std::string scale_line(const ViewLayout& view) {
  return "比例 1:" + std::to_string(view.denominator()) + "　网格 " + grid_label(view.grid_m(), view.grid_m()) +
         " m　横纵同比例";
}

// The layout is fitted to these points, so with_design has to match the caller's choice to draw
// the design; otherwise a line left out would still take up room, or a drawn one might not fit.
std::vector<Point> world_points(const PathViews& v, ViewKind kind, bool with_design) {
  std::vector<Point> out;
  const auto add = [&](const PathPosition& p) { out.push_back(ViewLayout::world_of(kind, p, v.section_azimuth_deg)); };
  if (v.actual)
    for (const auto& p : v.actual->points) add(p);
  if (with_design && v.design)
    for (const auto& p : v.design->points) add(p);
  for (const auto& k : v.key_points) add(k.at);
  for (const auto& s : v.shoes) add(s.at);
  return out;
}

}  // namespace

ViewFigure draw_plan_view(const PathViews& v, const std::string& well_name) {
  const std::string title = well_name + " 水平投影图";
  // Without a direction a small sheet says so in words, so a picture is written all the same. Its
  // layout is empty, which write_path_views takes as no scale to report.
  if (!v.plan_possible()) {
    auto fig = sheet(18, 5);
    draw_title(*fig, 18, title, {});
    const TextStyle s = text_style(10, false, black(), HAlign::Center, VAlign::Top);
    fig->text({9, 2.0}, "设计轨迹没有方位，无法画出水平投影。", s);
    fig->text({9, 2.8}, "请给出实钻测点 surveyStations 或设计方位 designAzimuth_deg。", s);
    return {std::move(fig), std::nullopt};
  }
  const bool with_design = v.design && v.design_has_azimuth;
  const ViewLayout view = ViewLayout::fit(ViewKind::Plan, world_points(v, ViewKind::Plan, with_design));
  auto fig = sheet(view.picture_width_cm(), view.picture_height_cm());
  const Closure c = closure_of(v.bottom);
  draw_title(*fig, view.picture_width_cm(), title,
             {scale_line(view) + "　北向上，东向右", "井底闭合距 " + fixed(c.distance_m, 1) + " m，闭合方位 " +
                                                         fixed(c.azimuth_deg, 1) + "°（井底测深 " +
                                                         fixed(v.bottom.md_m, 1) + " m）"});
  // Later items cover earlier ones: the grid lies lowest, then the closure line, the design, the
  // drilled path over it, and the marks on top.
  draw_grid(*fig, view, "东 (m)", "北 (m)");
  draw_north_arrow(*fig, view.plot_area());
  const Point head = view.to_picture({0, 0}), end = view.to_picture(ViewLayout::world_of(ViewKind::Plan, v.bottom, 0));
  fig->polyline({head, end}, line_style(gray(), 0.6, 1.0, Dash::Dashed));
  if (with_design) draw_path(*fig, view, *v.design, 0, design_blue(), 1.0, Dash::Dashed);
  if (v.actual) draw_path(*fig, view, *v.actual, 0, survey_red(), 1.5, Dash::Solid);
  draw_marks(*fig, view, v);
  draw_key(*fig, view, v, with_design);
  return {std::move(fig), view};
}

ViewFigure draw_section_view(const PathViews& v, const std::string& well_name) {
  // The design counts here even without an azimuth, since a section can be drawn along the
  // design's own direction.
  const ViewLayout view = ViewLayout::fit(ViewKind::Section, world_points(v, ViewKind::Section, true));
  auto fig = sheet(view.picture_width_cm(), view.picture_height_cm());
  // A design that builds without an azimuth, with no survey beside it, leaves section_azimuth_deg
  // at its fallback of 0. Printing that would state a direction the document does not give, so
  // words take its place.
  const std::string plane = v.actual || v.design_has_azimuth ? "剖面方位 " + fixed(v.section_azimuth_deg, 1) + "°"
                                                             : std::string("剖面沿设计方向（设计未给方位）");
  draw_title(*fig, view.picture_width_cm(), well_name + " 垂直剖面图", {scale_line(view), plane});
  draw_grid(*fig, view, "视平移 (m)", "垂深 (m)");
  const double az = v.section_azimuth_deg;
  if (v.design) draw_path(*fig, view, *v.design, az, design_blue(), 1.0, Dash::Dashed);
  if (v.actual) draw_path(*fig, view, *v.actual, az, survey_red(), 1.5, Dash::Solid);
  draw_marks(*fig, view, v);
  draw_key(*fig, view, v, v.design.has_value());
  return {std::move(fig), view};
}

void write_path_views(const StageContext& context, const PlotSetup& setup, const WellProgramme& document,
                      Narrator& narrator) {
  const PathViews views = gather_path_views(setup, document, narrator);
  const std::string name = document.shown_name();
  struct Output {
    const char* what;
    ViewFigure view;
    const char *png, *svg, *pdf;
  };
  if (!views.plan_possible())
    narrator.note("设计轨迹没有方位: 水平投影图需要 surveyStations 或 designAzimuth_deg，" +
                  std::string(schema::kPlanView) + " 中写明了这一点");
  // Both views are drawn before the first file is saved, so an exception while drawing leaves
  // neither picture written.
  Output outputs[] = {
      {"水平投影图", draw_plan_view(views, name), schema::kPlanView, schema::kPlanViewSvg, schema::kPlanViewPdf},
      {"垂直剖面图", draw_section_view(views, name), schema::kSectionView, schema::kSectionViewSvg,
       schema::kSectionViewPdf}};
  for (const Output& o : outputs) {
    const Figure& fig = *o.view.figure;
    // The PNG is saved each time, SVG and PDF only when the settings ask for them. The resolution
    // and the durability setting go to the PNG alone.
    fig.save_png(os::to_utf8(context.file(o.png)), kDpi, false, 0.0, std::nullopt, nullptr,
                 context.settings.durability);
    const std::string scale = o.view.layout ? "（比例 1:" + std::to_string(o.view.layout->denominator()) + "）" : "";
    narrator.progress(std::string(o.what) + "已保存到 " + o.png + scale);
    if (context.settings.svg) {
      fig.save_svg(os::to_utf8(context.file(o.svg)), false, 0.0);
      narrator.progress(std::string(o.what) + "已保存到 " + o.svg);
    }
    if (context.settings.pdf) {
      fig.save_pdf(os::to_utf8(context.file(o.pdf)), false, 0.0);
      narrator.progress(std::string(o.what) + "已保存到 " + o.pdf);
    }
  }
}

}  // namespace well::plot_well
