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

template <typename Read>
auto load_table(const char* failure_prefix, Read&& read) {
  try {
    return read();
  } catch (const Error& e) {
    fail(failure_prefix + std::string(e.what()));
  }
}

WellProgramme load_document(const StageContext& context) {
  try {
    return WellProgramme::load(context.document_path());
  } catch (const Error& e) {
    context.out << "⚠️ 读取井数据失败: " << e.what() << "\n";
    // A document that cannot be read describes no well: nothing is drawn from it.
    fail(std::string("读取井数据失败: ") + e.what());
  }
}

const std::optional<SurveyPath>& read_survey_path(const WellProgramme& document) {
  try {
    return document.survey();
  } catch (const Error& e) {
    fail(std::string("测斜数据无效: ") + e.what());
  }
}

// Every top and bottom of the hole and casing sections, in metres.
std::vector<double> section_end_depths(const SectionLayers& layers) {
  std::vector<double> ends;
  for (const auto* list : {&layers.holes, &layers.casings})
    for (const SectionRecord& s : *list) ends.insert(ends.end(), {s.top_depth_m, s.bottom_depth_m});
  return ends;
}

}  // namespace

void WellTrajectoryGenerator::generate() const {
  std::ostream& out = context_.out;
  std::optional<WellProgramme> own;
  const WellProgramme& document = programme_ ? *programme_ : own.emplace(load_document(context_));
  out << "✓ 总井深: " << document.total_depth_text() << "m\n";
  ConsoleNarrator narrator(out);
  const WellType type = document.trajectory_type(narrator);
  out << "✓ 检测到井类型: " << well_type_text(type) << "\n";
  if (type != WellType::Straight) {
    out << "✓ " << well_type_text(type) << "模式：井身结构绘图区宽度调整为 " << real_form(trajectory_width_cm(type))
        << "cm\n";
  }
  const std::filesystem::path& folder = context_.folder;
  ConsoleTrajectoryNarrator trajectory_narrator(out);
  const KeyDepths key_depths = load_key_depths(folder, document, type, trajectory_narrator);
  SectionLayers layers = load_hole_and_casing_data(folder, trajectory_narrator);
  const std::vector<double> section_ends = section_end_depths(layers);
  WallLayout walls(std::move(layers));
  const deviation_file::Table deviation =
      load_table("读取井眼轨迹数据失败: ", [&] { return deviation_file::read(folder); });
  out << (type == WellType::Straight ? "✓ 直井模式：加载井眼轨迹数据用于获取造斜点映射值\n"
                                     : "✓ 成功加载井眼轨迹数据\n");
  using sections_file::Kind;
  out << "✓ 成功加载 "
      << load_table("读取井筒段数据失败: ", [&] { return sections_file::read(folder, Kind::Hole); }).row_count()
      << " 个井筒段数据\n";
  out << "✓ 成功加载 "
      << load_table("读取套管段数据失败: ", [&] { return sections_file::read(folder, Kind::Casing); }).row_count()
      << " 个套管段数据\n";

  out << "\n生成轨迹点...\n";
  if (const std::optional<SurveyPath>& survey = read_survey_path(document)) {
    // The well as drilled: the path follows the survey, not the design.
    const DepthMapping mapping = DepthMapping::load_stratigraphy_mapping(folder / strata_file::kFile, narrator);
    const SurveyDrawing drawing(*survey, mapping);
    const std::vector<TrajectoryPoint> points = survey_trajectory_points(drawing, section_ends);
    out << "✓ 实钻轨迹（最小曲率法）: " << survey->points().size() << " 个测点，视平移方位 "
        << fixed(survey->section_azimuth_deg(), 2) << "°，水平比例 " << fixed(drawing.scale_cm_per_m(), 6) << "cm/m\n";
    const double last = survey->last_station_md(), bottom = survey->bottom_md();
    if (bottom > last) {
      out << "✓ 测斜止于测深 " << real_form(last) << "m，按最后测点的方向直线投影至井底 " << real_form(bottom)
          << "m（投影 " << fixed(bottom - last, 2) << "m）\n";
    } else if (bottom < last) {
      out << "⚠️ 测斜最深测点 " << real_form(last) << "m 深于井底，轨迹只画到井底 " << real_form(bottom)
          << "m\n";
    }
    save_trajectory_points_to_csv(folder, points, walls, trajectory_narrator, context_.settings.durability);
    out << "\n轨迹点生成完成！\n";
    return;
  }
  const auto map_total_depth = [&] {
    const auto mapping = DepthMapping::load_stratigraphy_mapping(folder / strata_file::kFile, narrator);
    // An absent total depth counts as 0 m.
    if (document.total_depth().present && !document.total_depth_is_number()) fail("totalDepth_m 不是数字");
    return mapping.calculate_mapped_depth(document.total_depth_m());
  };
  constexpr double kTotalHeightCm = 20.0;
  const DeviationParameters parameters =
      type == WellType::Straight ? straight_well_parameters(deviation, map_total_depth, document.total_depth_text(),
                                                            kTotalHeightCm, trajectory_narrator)
                                 : deviated_well_parameters(deviation, type == WellType::Horizontal);
  const TrajectoryPath path = generate_trajectory_points(parameters, type, key_depths, trajectory_narrator);
  save_trajectory_points_to_csv(folder, path.points, walls, trajectory_narrator, context_.settings.durability);
  out << "\n轨迹点生成完成！\n";
}

StageResult WellTrajectoryGenerator::process() const {
  std::ostream& out = context_.out;
  out << "开始处理轨迹点生成:\n"
      << "  井眼轨迹数据: " << deviation_file::kFile << "\n"
      << "  井筒段数据: " << sections_file::mapped_file(sections_file::Kind::Hole) << "\n"
      << "  套管段数据: " << sections_file::mapped_file(sections_file::Kind::Casing) << "\n"
      << "  井数据: " << context_.document << "\n";
  try {
    generate();
    return StageResult::success();
  } catch (const std::exception& e) {
    out << "❌ 轨迹点生成失败: " << e.what() << "\n";
    return StageResult::failure("轨迹点生成", e.what());
  }
}

namespace location {

StageResult main_with_programme(const StageContext& context, const WellProgramme* programme) {
  if (!path_exists(context.document_path())) {
    context.out << "错误: 输入文件 '" << context.document << "' 不存在\n"
                << "使用方法: location <well_data.json>\n"
                << "示例: location well_data.json\n";
    return StageResult::failure("输入检查", "输入文件 '" + context.document + "' 不存在");
  }
  return WellTrajectoryGenerator(context, programme).process();
}

}  // namespace location
}  // namespace well
