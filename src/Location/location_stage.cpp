/*
 * Turns one well document and its mapped tables into location.csv. The entry checks that the
 * document exists, process() turns exceptions into a failed result, and generate() does the work.
 * There, key depths, section layers and the deviation table are read first. Control then splits: a
 * document with a survey has its path sampled from the survey, any other has it built from design
 * parameters. Both branches end in the same save call, with the same walls.
 */
#include "location_stage.h"

#include "depth_mapping.h"
#include "deviation_file.h"
#include "files.h"
#include "numfmt.h"
#include "plot_layout.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"
#include "survey_drawing.h"
#include "survey_trajectory.h"
#include "trajectory_geometry.h"
#include "trajectory_setup.h"
#include "trajectory_walls.h"
#include "well_programme.h"
#include "well_type.h"

namespace well {

namespace {

// Puts a stage-specific prefix before the reader's message. Only Error is caught, so other
// exceptions reach process() without the prefix.
template <typename Read>
auto load_table(const char* failure_prefix, Read&& read) {
  try {
    return read();
  } catch (const Error& e) {
    fail(failure_prefix + std::string(e.what()));
  }
}

WellProgramme load_document(const StageContext& context, TrajectoryNarrator& told) {
  try {
    return WellProgramme::load(context.document_path());
  } catch (const Error& e) {
    told.document_unreadable(e.what());
    // A document that cannot be read describes no well: nothing is drawn from it.
    fail(std::string("读取井数据失败: ") + e.what());
  }
}

// An empty optional is a normal result and selects the design path in generate(); only a survey
// that raises Error ends the stage.
const std::optional<SurveyPath>& read_survey_path(const WellProgramme& document) {
  try {
    return document.survey();
  } catch (const Error& e) {
    fail(std::string("测斜数据无效: ") + e.what());
  }
}

// Every top and bottom of the hole and casing sections, in metres.
std::vector<double> section_end_depths(const SectionLayers& layers) {
  // Holes come first, then casings, unsorted and with repeats: holes 0–500 and 500–2000 give 0,
  // 500, 500, 2000. survey_trajectory_points sorts and removes duplicates.
  std::vector<double> ends;
  for (const auto* list : {&layers.holes, &layers.casings})
    for (const SectionRecord& s : *list) ends.insert(ends.end(), {s.top_depth_m, s.bottom_depth_m});
  return ends;
}

}  // namespace

void WellTrajectoryGenerator::generate() const {
  Narrator& narrator = context_.narrator;
  ConsoleTrajectoryNarrator told(narrator);
  std::optional<WellProgramme> own;
  // Both arms are lvalues, so a programme handed in is used without a copy. `own` is declared
  // outside the expression because `document` refers into it until generate() returns.
  const WellProgramme& document = programme_ ? *programme_ : own.emplace(load_document(context_, told));
  told.total_depth(document.total_depth_text());
  const WellType type = document.trajectory_type(narrator);
  told.well_type_found(type);
  if (type != WellType::Straight) told.plot_width_for(type, trajectory_width_cm(type));
  const std::filesystem::path& folder = context_.folder;
  const KeyDepths key_depths = load_key_depths(folder, document, type, told);
  SectionLayers layers = load_hole_and_casing_data(folder, told);
  // Must run before the next statement, which moves `layers` into the walls.
  const std::vector<double> section_ends = section_end_depths(layers);
  WallLayout walls(std::move(layers));
  // Read before the survey is looked at, so an unreadable deviation table fails a surveyed well
  // too, although only the design branch uses its rows.
  const deviation_file::Table deviation =
      load_table("读取井眼轨迹数据失败: ", [&] { return deviation_file::read(folder); });
  told.deviation_loaded(type == WellType::Straight);
  using sections_file::Kind;
  // These two reads serve only the reported row counts; the walls already hold their sections from
  // load_hole_and_casing_data.
  told.hole_rows_loaded(
      load_table("读取井筒段数据失败: ", [&] { return sections_file::read(folder, Kind::Hole); }).row_count());
  told.casing_rows_loaded(
      load_table("读取套管段数据失败: ", [&] { return sections_file::read(folder, Kind::Casing); }).row_count());

  told.generating_points();
  if (const std::optional<SurveyPath>& survey = read_survey_path(document)) {
    // The well as drilled: the path follows the survey, not the design.
    const DepthMapping mapping = DepthMapping::load_stratigraphy_mapping(folder / strata_file::kFile, narrator);
    const SurveyDrawing drawing(*survey, mapping);
    const std::vector<TrajectoryPoint> points = survey_trajectory_points(drawing, section_ends);
    told.survey_path(survey->points().size(), survey->section_azimuth_deg(), drawing.scale_cm_per_m());
    const double last = survey->last_station_md(), bottom = survey->bottom_md();
    // Equal depths print nothing, since the path then ends exactly at the last station.
    if (bottom > last)
      told.survey_projected(last, bottom);
    else if (bottom < last)
      told.survey_below_bottom(last, bottom);
    save_trajectory_points_to_csv(folder, points, walls, told, context_.settings.durability);
    told.points_generated();
    return;
  }
  // Passed as a callable, so the strata mapping and the total depth check run only if the
  // straight-well construction calls it; the deviated construction never receives it.
  const auto map_total_depth = [&] {
    const auto mapping = DepthMapping::load_stratigraphy_mapping(folder / strata_file::kFile, narrator);
    // An absent total depth counts as 0 m.
    if (document.total_depth().present && !document.total_depth_is_number()) fail("totalDepth_m 不是数字");
    return mapping.calculate_mapped_depth(document.total_depth_m());
  };
  constexpr double kTotalHeightCm = 20.0;
  const DeviationParameters parameters =
      type == WellType::Straight
          ? straight_well_parameters(deviation, map_total_depth, document.total_depth_text(), kTotalHeightCm, told)
          : deviated_well_parameters(deviation, type == WellType::Horizontal);
  const TrajectoryPath path = generate_trajectory_points(parameters, type, key_depths, told);
  save_trajectory_points_to_csv(folder, path.points, walls, told, context_.settings.durability);
  told.points_generated();
}

StageResult WellTrajectoryGenerator::process() const {
  ConsoleTrajectoryNarrator told(context_.narrator);
  told.stage_started(context_.document);
  try {
    generate();
    return StageResult::success();
  } catch (const std::exception& e) {
    told.stage_failed(e.what());
    return StageResult::failure("轨迹点生成", e.what());
  }
}

namespace location {

StageResult main_with_programme(const StageContext& context, const WellProgramme* programme) {
  // Checked even when a programme is handed in, so the document must still be on disk.
  if (!path_exists(context.document_path())) {
    ConsoleTrajectoryNarrator(context.narrator).document_missing(context.document);
    return StageResult::failure("输入检查", "输入文件 '" + context.document + "' 不存在");
  }
  return WellTrajectoryGenerator(context, programme).process();
}

}  // namespace location
}  // namespace well
