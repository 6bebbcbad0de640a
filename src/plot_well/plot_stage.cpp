#include "plot_stage.h"

#include <cmath>

#include "build_hold.h"
#include "casing_drawer.h"
#include "clock.h"
#include "depth_mapping.h"
#include "detail_mode.h"
#include "display.h"
#include "document.h"
#include "drawn_tag.h"
#include "fallbacks.h"
#include "files.h"
#include "finding_markers.h"
#include "guide_line.h"
#include "legend_block.h"
#include "notes_drawer.h"
#include "numfmt.h"
#include "path_views.h"
#include "picture_thumbnail.h"
#include "png_io.h"
#include "schema.h"
#include "strata_drawer.h"
#include "survey_drawer.h"

namespace well::plot_well {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPlotDpi = 300;
// The window shows the saved pixels, unless a very tall diagram would not fit
// in memory: then it shows them at the resolution that does.
constexpr double kDisplayPixelBudget = 100e6;

double display_dpi(const Figure& fig) {
  const double pixels = fig.width_in() * fig.height_in() * kPlotDpi * kPlotDpi;
  return pixels <= kDisplayPixelBudget ? kPlotDpi : kPlotDpi * std::sqrt(kDisplayPixelBudget / pixels);
}

// A table the diagram is drawn from; one that cannot be read fails the stage
// when it is required, else leaves its part empty with a warning.
template <typename Read>
auto load_table(Read&& read, const char* failure_prefix, const char* loaded_words, bool required, PlotNarrator told) {
  try {
    auto t = read();
    told.rows_loaded(t.row_count(), loaded_words);
    return t;
  } catch (const Error& e) {
    if (required) fail(failure_prefix + std::string(e.what()));
    told.table_unreadable(failure_prefix, e.what());
    return decltype(read())();
  }
}

// The side-tracking switch of the pilot hole guide line.
bool side_tracking(const WellProgramme& document, PlotNarrator told) {
  try {
    // An absent member counts as empty; one that is present must be an object.
    document.check_structure();
    const PilotGuide& guide = document.pilot_guide();
    if (guide.object) {
      const bool on = guide.side_tracking.set;
      told.side_tracking_found(on);
      return on;
    }
    told.side_tracking_default();
  } catch (const Error& e) {
    told.side_tracking_unreadable(e.what());
  }
  return false;
}

// Says where a missing kickoff point would come from (REAL_kickoffPoint_m,
// else the total depth, else 0); the construction itself reads the mapped
// table. The members were checked by the well-type rule before.
void print_kickoff_source(const WellProgramme& document, PlotNarrator told) {
  const std::optional<Fallback> rule = plot_kickoff_rule(document);
  if (!rule) return;
  const std::string value = *rule == Fallback::PlotKickoffFromRealKickoff
                                ? document.key_point(deviation_file::kRealKickoff).written
                                : document.total_depth_text();
  told.kickoff_source(*rule, value);
}

// The mapped angle of a deviated well, for the 89° rule.
std::optional<double> mapped_angle(const std::filesystem::path& folder, PlotNarrator told) {
  try {
    using namespace deviation_file;
    const deviation_file::Table t = deviation_file::read(folder);
    for (std::size_t r = 0; r < t.row_count(); ++r) {
      if (t.cell(r, Col::Name).str() != name(kAngle)) continue;
      const auto angle = t.numeric(r, Col::Mapped_cm);
      if (angle && *angle >= kDrawnHorizontalFromDeg) told.near_horizontal(t.cell(r, Col::Mapped_cm).str());
      return angle;
    }
  } catch (const Error& e) {
    told.angle_unreadable(e.what());
  }
  return std::nullopt;
}

// What the report layout's title block says about the well.
ReportInfo report_info(const PlotSetup& setup, const WellProgramme& document, const StageSettings& settings) {
  ReportInfo info;
  info.well_name = document.shown_name();
  info.type_name = well_type_name(setup.well_type);
  info.total_depth = setup.total_depth_m > 0 ? setup.total_depth_text + " m" : "未给出";
  info.date = settings.date.empty() ? format_date(WallClock::now()) : settings.date;
  // The axis is the strata column's vertical depth; sections, shoes and key
  // points are given along the hole, which departs from the vertical only
  // off a straight well or with a survey.
  info.measured_depths = setup.well_type != WellType::Straight || setup.survey.has_value();
  info.trajectory_width_cm = setup.trajectory_width_cm;
  info.families = plot_font_families();
  return info;
}

// The cement top of each casing layer, in the mapped file's order (the
// layers of location.csv); none where the file has no cement columns.
std::vector<std::optional<double>> cement_tops(const sections_file::Table& casings) {
  std::vector<std::optional<double>> tops;
  if (!casings.has(sections_file::Col::CementTop_m)) return tops;
  for (std::size_t r = 0; r < casings.row_count(); ++r)
    tops.push_back(casings.numeric(r, sections_file::Col::CementTop_m));
  return tops;
}

// The range of a density scale as the console shows it: "1.0–2.2 g/cm³".
std::string shown_scale(const DensityScale& scale) {
  return fixed(scale.low(), 1) + "–" + fixed(scale.high(), 1) + " g/cm³";
}

// The standard layout's scale is fixed: the values it stops at the column's
// edge are named, and where the report layout shows them.
void tell_off_scale(const std::vector<OffScaleValue>& values, Narrator& narrator) {
  if (values.empty()) return;
  std::string listed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const OffScaleValue& v = values[i];
    const bool same_interval = i > 0 && values[i - 1].interval == v.interval;
    listed += same_interval ? "、" : (i > 0 ? "；第" : "第") + std::to_string(v.interval) + "段";
    listed += v.what + " " + v.value;
  }
  narrator.warning("压力剖面刻度 " + shown_scale(kStandardDensityScale) + " 之外的值画在栏边: " + listed +
                   "（--layout report 放宽刻度）");
}

// The column that places a designed well's vertical part by depth; none for
// a surveyed path (its points stand at their own depths) or when the column
// cannot be read (the file's depths are used then).
std::optional<DepthMapping> design_column(const PlotSetup& setup) {
  if (setup.survey) return std::nullopt;
  try {
    return DepthMapping::read_column(setup.folder / strata_file::kFile);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

namespace {

// The surveyed path and its column; a survey the data stage accepted is
// accepted here, so a failure means the files and the document disagree.
void load_survey(const WellProgramme& document, PlotSetup& setup, Narrator& narrator) {
  try {
    const std::optional<SurveyPath>& path = document.survey();
    if (!path) return;
    setup.survey.emplace(*path, DepthMapping::load_stratigraphy_mapping(setup.folder / strata_file::kFile, narrator));
    setup.has_design = setup.well_type != WellType::Straight || document.has_deviation();
  } catch (const Error& e) {
    fail(std::string("测斜数据无效: ") + e.what());
  }
}

}  // namespace

const std::vector<std::string>& plot_font_families() {
  static const std::vector<std::string> families{"SimHei", "Microsoft YaHei", "DejaVu Sans"};
  return families;
}

LegendSwitches StratigraphyPlotter::load_legend_config(const WellProgramme& document) const {
  try {
    LegendSwitches legend = document.legend();
    told().legend_config_loaded(legend.shown);
    return legend;
  } catch (const Error& e) {
    told().legend_config_failed(e.what());
    return LegendSwitches{};
  }
}

PlotSetup StratigraphyPlotter::load_setup(const WellProgramme& document) const {
  PlotSetup setup;
  setup.folder = context_.folder;
  setup.pilot_guide = document.pilot_guide();
  setup.total_depth_text = document.total_depth_text();
  setup.total_depth_m = document.total_depth_m();
  told().total_depth(setup.total_depth_text);
  setup.is_side_tracking = side_tracking(document, told());

  Narrator& narrator = context_.narrator;
  const DeclaredWellType declared = document.declared_type();
  if (declared.type == WellType::Deviated || declared.type == WellType::Horizontal) {
    // The type by the trajectory stage's rule, on the same document: the two
    // stages build the same well or fail together.
    setup.well_type = document.trajectory_type(narrator);
    print_kickoff_source(document, told());
  } else {
    setup.well_type = document.trajectory_type(narrator);
    if (declared.type == WellType::Straight) told().straight_defaults(setup.total_depth_text);
  }
  told().well_type_found(setup.well_type);
  const std::optional<double> angle =
      setup.well_type == WellType::Deviated ? mapped_angle(setup.folder, told()) : std::nullopt;
  setup.drawn_type = drawn_well_type(setup.well_type, angle);
  load_survey(document, setup, narrator);
  setup.trajectory_width_cm = trajectory_width_cm(setup.drawn_type);
  if (setup.drawn_type != WellType::Straight) told().area_width(setup.drawn_type, setup.trajectory_width_cm);
  return setup;
}

PlotTables StratigraphyPlotter::load_tables(const PlotSetup& setup) const {
  PlotTables t;
  const std::filesystem::path& folder = setup.folder;
  using sections_file::Kind;
  t.strata = load_table([&] { return strata_file::read(folder); }, "读取地层数据失败: ", "个地层数据", true, told());
  t.fluid =
      load_table([&] { return fluid_file::read(folder); }, "读取钻井液数据失败: ", "个钻井液段数据", true, told());
  if (setup.well_type == WellType::Straight) {
    told().deviation_skipped();
  } else {
    try {
      t.deviation = deviation_file::read(folder);
      told().deviation_loaded();
    } catch (const Error& e) {
      fail(std::string("读取井眼轨迹数据失败: ") + e.what());
    }
  }
  t.holes = load_table([&] { return sections_file::read(folder, Kind::Hole); }, "读取井筒段数据失败: ", "个井筒段数据",
                       false, told());
  t.casings = load_table([&] { return sections_file::read(folder, Kind::Casing); },
                         "读取套管段数据失败: ", "个套管段数据", false, told());
  t.findings = load_table([&] { return design_check_file::read(folder); }, "读取设计校核结果失败: ", "个设计校核问题",
                          false, told());
  return t;
}

bool StratigraphyPlotter::decide_detail_mode(const WellProgramme& document) const {
  if (!document.has_legend()) {
    told().no_legend_config();
    return false;
  }
  if (document.detail_mode(context_.settings)) {
    told().key_accepted();
    return true;
  }
  // The key is an access code: a wrong one is never shown.
  if (document.detail_key().set)
    told().key_refused();
  else
    told().key_absent(document.detail_key().present ? document.detail_key().written : std::string("None"));
  return false;
}

// Beside a wandering path the casing notes stand right of the walls: the
// area takes them in. Texts are measured at true scale on an empty figure.
void StratigraphyPlotter::widen_for_casing_notes(PlotSetup& setup, const sections_file::Table& casings,
                                                 double rightmost_wall, double height) const {
  const double W = kTrajectoryStartCm + setup.trajectory_width_cm;
  if (!std::isfinite(height) || height <= 0) return;
  Figure scratch((W + W / 60.0) / 2.54, (height + height / 60.0) / 2.54);
  scratch.set_axes_rect(0, 0, 1, 1);
  scratch.set_default_families(plot_font_families());
  scratch.set_limits(0, W + W / 60.0, 0, height + height / 60.0, true, true);
  const double needed = rightmost_wall + 0.1 + widest_casing_note(scratch, casings) + 0.2 - W;
  if (needed <= 0) return;
  setup.trajectory_width_cm += needed;
  told().widened_for_casing_notes(needed);
}

StratigraphyPlotter::CombinedFigure StratigraphyPlotter::build_combined_figure(
    PlotSetup& setup, const PlotTables& tables, std::optional<VirtualPoint> virtual_point,
    bool draw_virtual_point) const {
  double H = kNaN;
  for (std::size_t r = 0; r < tables.strata.row_count(); ++r) {
    const double b = tables.strata.number_or_nan(r, strata_file::Col::MappedBottom_cm);
    if (!std::isnan(b) && (std::isnan(H) || b > H)) H = b;
  }
  if (virtual_point) {
    H = std::isnan(H) ? H : std::max(H, virtual_point->y + 0.5);
    const double end = kTrajectoryStartCm + setup.trajectory_width_cm;
    if (virtual_point->x > end) {
      const double extra = virtual_point->x - end + 1.0;
      const double old_width = setup.trajectory_width_cm;
      setup.trajectory_width_cm += extra;
      told().widened_for_virtual_point(extra, old_width, setup.trajectory_width_cm, virtual_point->x,
                                       kTrajectoryStartCm, kTrajectoryStartCm + setup.trajectory_width_cm);
    }
  }
  if (setup.survey && virtual_point && setup.legend.casing)
    widen_for_casing_notes(setup, tables.casings, virtual_point->x, H);
  const double W = kTrajectoryStartCm + setup.trajectory_width_cm;
  const double x_max = W + W / 60.0;
  const double y_max = H + H / 60.0;
  if (!std::isfinite(x_max) || !std::isfinite(y_max) || x_max <= 0 || y_max <= 0) {
    fail("地层数据为空或映射深度无效，无法确定图形尺寸");
  }
  // The size is known before anything is drawn: a column too tall for any
  // picture is refused now, naming what makes it so.
  const double height_px = y_max / 2.54 * kPlotDpi;
  if (height_px > kMaxPictureSide) {
    fail("图高约 " + std::to_string(static_cast<long long>(std::min(height_px, 1e15))) + " 像素（地层柱高 " +
         real_form(round_half_even(H)) + "cm，stratigraphy 共 " + std::to_string(tables.strata.row_count()) +
         " 个地层），超过每边 " + std::to_string(kMaxPictureSide) + " 像素的上限");
  }
  auto fig = std::make_unique<Figure>(x_max / 2.54, y_max / 2.54);
  Figure& ax = *fig;
  ax.set_axes_rect(0, 0, 1, 1);
  ax.set_default_families(plot_font_families());
  // Limits first, so that notes can be measured where they will stand.
  ax.set_limits(0, x_max, 0, y_max, true, true);

  draw_stratigraphy_column(ax, tables.strata);
  Narrator& narrator = context_.narrator;
  if (context_.settings.layout == Layout::Report) {
    const DensityScale scale = density_scale_of(tables.fluid);
    if (scale.low_tenths != kStandardDensityScale.low_tenths || scale.high_tenths != kStandardDensityScale.high_tenths)
      narrator.progress("压力剖面刻度放宽为 " + shown_scale(scale) + "，容纳全部孔隙压力和密度窗口");
    draw_drilling_fluid_design(ax, tables.fluid, H, scale, true);
  } else {
    tell_off_scale(draw_drilling_fluid_design(ax, tables.fluid, H), narrator);
  }
  const auto design =
      draw_trajectory_design(ax, setup, tables.deviation, H, virtual_point, draw_virtual_point, narrator);
  if (!design) fail("井眼轨迹数据不完整，无法生成组合图");
  std::vector<CementNote> cement_notes;
  if (tables.location && !tables.location->empty()) {
    const std::optional<DepthMapping> column = design_column(setup);
    const StringDepths strings{section_spans(tables.holes), section_spans(tables.casings), column ? &*column : nullptr};
    cement_notes =
        CasingDrawer(setup, narrator).draw_hole_and_casing(ax, *tables.location, cement_tops(tables.casings), strings);
    GuideLineDrawer(setup, narrator).draw_pilot_hole_guide_line(ax, kWellAxisX);
    if (setup.survey) draw_surveyed_path(ax, *tables.location, setup.survey->path().last_station_md());
  }
  const VerticalDepths depths(setup, tables.deviation);
  draw_hole_and_casing_notes(ax, setup, tables.holes, tables.casings, design->a_y, design->kickoff_depth,
                             tables.location ? &*tables.location : nullptr, cement_notes, &depths);
  LegendBlock legend(ax, x_max, y_max);
  const double legend_top = draw_depth_legend(legend.scratch(), setup, tables.deviation, H);
  if (setup.survey) draw_survey_legend(legend.scratch(), setup, legend_top);
  bool markers = false;
  try {
    markers = has_finding_markers(tables.findings);
  } catch (const Error& e) {
    narrator.warning(std::string("绘制设计校核标记失败: ") + e.what());
  }
  if (markers)
    legend.add_line_on_top({kTrajectoryStartCm + 0.15, H - 0.5}, kFindingMarkerKey,
                           text_style(8, true, red(), HAlign::Left, VAlign::Center));
  legend.place(ax, {kTrajectoryStartCm, 0, kTrajectoryStartCm + setup.trajectory_width_cm, H});
  if (markers) draw_finding_markers(ax, setup, tables.findings, H);

  if (virtual_point) {
    told().display_area(virtual_point->x, virtual_point->y, x_max, y_max);
  }
  const TextStyle title = text_style(12, true, black(), HAlign::Center, VAlign::Top);
  draw_text(ax, {kLayerWidthCm / 2, -0.5}, "地层", title, drawn_tag(Drawn::ColumnHeader, 0));
  draw_text(ax, {kTrajectoryStartCm + setup.trajectory_width_cm / 2, -0.5}, "井身结构", title,
            drawn_tag(Drawn::ColumnHeader, 2));
  return {std::move(fig), H, x_max};
}

StratigraphyPlotter::Diagram StratigraphyPlotter::draw(const WellProgramme& document) const {
  const LegendSwitches legend = load_legend_config(document);
  told().stage_started(context_.document);
  PlotSetup setup = load_setup(document);
  setup.legend = legend;
  PlotTables tables = load_tables(setup);
  Narrator& narrator = context_.narrator;
  // Read once: both the virtual point and the walls come from it, and a
  // failure is reported where each would have used it.
  std::string location_failure;
  try {
    tables.location = location_file::PathTable::read(context_.folder);
  } catch (const Error& e) {
    location_failure = e.what();
  }
  std::optional<VirtualPoint> virtual_point;
  if (tables.location) {
    virtual_point = virtual_point_from_location(*tables.location, narrator);
  } else {
    told().virtual_point_failed(location_failure);
  }
  const bool detail = decide_detail_mode(document);
  told().drawing_started();
  if (tables.location)
    told().location_loaded(tables.location->row_count());
  else
    told().location_unreadable(location_failure);
  Diagram diagram;
  diagram.combined = build_combined_figure(setup, tables, virtual_point, detail);
  diagram.setup = setup;
  if (context_.settings.layout != Layout::Report) return diagram;
  diagram.info = report_info(setup, document, context_.settings);
  const double H = diagram.combined.height_cm;
  diagram.info.column_height_cm = H;
  diagram.info.plot_area = {0, 0, diagram.combined.width_cm, H + H / 60.0};
  diagram.report = build_report_figure(*diagram.combined.figure, diagram.info);
  return diagram;
}

WellProgramme StratigraphyPlotter::load_document() const {
  try {
    return WellProgramme::load(context_.document_path());
  } catch (const Error& e) {
    told().document_unreadable(e.what());
    fail(std::string("读取井数据失败: ") + e.what());
  }
}

PlotSetup StratigraphyPlotter::run(const WellProgramme& document) const {
  const Diagram diagram = draw(document);
  const CombinedFigure& combined = diagram.combined;
  const Figure& fig = *combined.figure;
  if (context_.settings.layout == Layout::Report) {
    save_report(diagram);
    offer_for_display(diagram.picture(), document);
    told().drawing_done();
    return diagram.setup;
  }
  PictureThumbnail thumbnail(context_, schema::kPlotThumbnail);
  try {
    fig.save_png(os::to_utf8(context_.file(schema::kPlot)), kPlotDpi, true, 0.0, std::nullopt, thumbnail.filler(),
                 context_.settings.durability);
  } catch (const PictureTooLarge& e) {
    // The height was checked before drawing: what is left is the width, set
    // by the notes beside the hole and casing walls.
    fail(std::string(e.what()) + "（图宽由 wellboreStructure 中井筒段和套管段的直径决定，请检查 diameter_mm）");
  }
  told().plot_saved(schema::kPlot, combined.width_cm, combined.height_cm);
  thumbnail.write(context_.narrator);
  if (context_.settings.svg) save_vector_copy(fig, schema::kPlotSvg, false);
  if (context_.settings.pdf) save_vector_copy(fig, schema::kPlotPdf, true);
  offer_for_display(fig, document);
  told().drawing_done();
  return diagram.setup;
}

// The report picture, its vector copies at true scale, and its PDF on paper.
void StratigraphyPlotter::save_report(const Diagram& diagram) const {
  const Figure& fig = *diagram.report.figure;
  PictureThumbnail thumbnail(context_, schema::kPlotThumbnail);
  try {
    fig.save_png(os::to_utf8(context_.file(schema::kPlot)), kPlotDpi, false, 0.0, std::nullopt, thumbnail.filler(),
                 context_.settings.durability);
  } catch (const PictureTooLarge& e) {
    fail(std::string(e.what()) + "（图宽由 wellboreStructure 中井筒段和套管段的直径决定，请检查 diameter_mm）");
  }
  const double width_cm = fig.width_in() * 2.54, height_cm = fig.height_in() * 2.54;
  told().report_plot_saved(schema::kPlot, width_cm, height_cm, kReportMarginCm);
  thumbnail.write(context_.narrator);
  const ReportFigure& r = diagram.report;
  told().labels_moved(r.moved, r.shrunk);
  told().labels_haloed(r.haloed);
  if (context_.settings.svg) save_vector_copy(fig, schema::kPlotSvg, false);
  if (!context_.settings.pdf) return;
  const PaperChoice paper = choose_paper(width_cm, height_cm);
  PaperPage page;
  page.width_pt = paper.width_mm / 25.4 * 72;
  page.height_pt = paper.height_mm / 25.4 * 72;
  page.scale = 1.0 / paper.scale_denominator;
  page.title = report_title(diagram.info);
  page.subject = report_subject(diagram.info);
  fig.save_pdf_on_paper(os::to_utf8(context_.file(schema::kPlotPdf)), page);
  told().paper_saved(schema::kPlotPdf, paper.name, paper.landscape, paper.scale_denominator);
}

// The same drawing at true scale, text kept as text in the PDF.
void StratigraphyPlotter::save_vector_copy(const Figure& fig, const char* file, bool pdf) const {
  const std::string path = os::to_utf8(context_.file(file));
  if (pdf)
    fig.save_pdf(path, true, 0.0);
  else
    fig.save_svg(path, true, 0.0);
  told().copy_saved(file);
}

// Shows the finished diagram where a desktop can, and waits until its window
// is closed. The picture is saved already: nothing here fails the stage.
void StratigraphyPlotter::offer_for_display(const Figure& fig, const WellProgramme& document) const {
  if (!context_.settings.show_plot) {
    told().display_off(schema::kPlot);
    return;
  }
  if (!display_available()) {
    told().no_display(schema::kPlot);
    return;
  }
  const std::string title = document.shown_name() + " - " + schema::kPlot;
  try {
    const DisplayResult shown = show_picture(title, fig.render_rgba(display_dpi(fig), true, 0.0));
    if (shown.outcome == DisplayOutcome::Shown)
      told().window_closed();
    else if (shown.outcome == DisplayOutcome::NoDisplay)
      told().no_display(schema::kPlot);
    else
      told().display_failed(shown.message, schema::kPlot);
  } catch (const std::exception& e) {
    told().display_failed(e.what(), schema::kPlot);
  }
}

StageResult StratigraphyPlotter::process() const {
  try {
    std::optional<WellProgramme> own;
    const WellProgramme& document = programme_ ? *programme_ : own.emplace(load_document());
    const PlotSetup setup = run(document);
    write_path_views(context_, setup, document, context_.narrator);
    context_.narrator.flush();
    return StageResult::success();
  } catch (const std::exception& e) {
    told().stage_failed(e.what());
    return StageResult::failure("图形绘制", e.what());
  }
}

StageResult main_with_programme(const StageContext& context, const WellProgramme* programme) {
  if (!path_exists(context.document_path())) {
    PlotNarrator(context.narrator).document_missing(context.document);
    return StageResult::failure("输入检查", "输入文件 '" + context.document + "' 不存在");
  }
  return StratigraphyPlotter(context, programme).process();
}

}  // namespace well::plot_well
