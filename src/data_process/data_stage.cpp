#include "data_stage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "build_hold.h"
#include "depth_mapping.h"
#include "design_check.h"
#include "design_check_file.h"
#include "detail_mode.h"
#include "deviation_extractor.h"
#include "deviation_file.h"
#include "drilling_fluid_extractor.h"
#include "fallbacks.h"
#include "files.h"
#include "fluid_file.h"
#include "member_check.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_extractor.h"
#include "sections_file.h"
#include "strata_file.h"
#include "stratigraphy_extractor.h"
#include "survey_file.h"
#include "survey_step.h"
#include "well_type.h"

namespace well {

namespace {

const std::string kRule70(70, '=');
const std::string kStepRule70(70, '-');

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// The five files of phase 2, in the order the stage makes them.
std::vector<const char*> mapped_files() {
  return {strata_file::kFile, fluid_file::kFile, deviation_file::kFile,
          sections_file::mapped_file(sections_file::Kind::Hole),
          sections_file::mapped_file(sections_file::Kind::Casing)};
}

// A path in quotes, as a path is shown inside an error message.
std::string quoted_path(const std::string& path) {
  const bool single = path.find('\'') != std::string::npos, dbl = path.find('"') != std::string::npos;
  const char q = single && !dbl ? '"' : '\'';
  return q + path + q;
}

}  // namespace

WellStructureDataPipeline::WellStructureDataPipeline(const StageContext& context, std::optional<WellProgramme>* next)
    : context_(context), told_(context.narrator), report_generator_(context.folder), next_(next) {}

template <typename Step>
bool WellStructureDataPipeline::renews(const char* file, Step&& step) {
  const FileStamp before = FileStamp::of(context_.file(file));
  step();
  const FileStamp after = FileStamp::of(context_.file(file));
  const bool renewed = after.exists && after != before;
  if (renewed) written_.insert(file);
  return renewed;
}

void WellStructureDataPipeline::print_line(const std::string& line) {
  told_.plain(line);
  capture_output(line);
}

void WellStructureDataPipeline::print_banner(const std::string& title, bool first) {
  if (!first) print_line("");
  print_line(kRule70);
  print_line(title);
  print_line(kRule70);
}

void WellStructureDataPipeline::print_step_header(const std::string& title) {
  print_line("");
  print_line(kStepRule70);
  print_line(title);
  print_line(kStepRule70);
}

void WellStructureDataPipeline::log_step(const std::string& step_name, bool success, const std::string& message) {
  const std::string text = step_name + ": " + message;
  if (success) {
    report_generator_.add_success(text);
    told_.step_succeeded(text);
  } else {
    report_generator_.add_error(text);
    told_.step_failed(text);
    if (first_problem_.empty()) first_problem_ = text;
  }
}

void WellStructureDataPipeline::log_warning(const std::string& message) {
  if (first_problem_.empty()) first_problem_ = message;
  report_generator_.add_warning(message);
  told_.step_skipped(message);
}

void WellStructureDataPipeline::capture_output(const std::string& message) {
  if (should_generate_report_) report_generator_.capture_terminal_output(message);
}

StageResult WellStructureDataPipeline::run() {
  print_banner("井身结构数据提取流水线启动（两步处理模式）", true);
  try {
    const std::optional<std::string> problem = run_phases();
    context_.narrator.flush();
    if (!problem) {
      if (next_ != nullptr) *next_ = std::move(file_normalised_ ? document_ : loaded_);
      return StageResult::success();
    }
    // The run goes on no further than the files it could not make.
    told_.unfinished(*problem);
    context_.narrator.flush();
    return StageResult::failure("数据处理", *problem, true);
  } catch (const std::exception& e) {
    told_.run_failed(e.what());
    log_step("流水线执行", false, e.what());
    if (report_error_.empty()) save_report();
    context_.narrator.error_description(describe_exception(e));
    return StageResult::failure("流水线执行", e.what(), true);
  }
}

std::optional<std::string> WellStructureDataPipeline::run_phases() {
  load_well_data();
  check_document();
  normalize_straight_well_data();
  read_survey();
  save_normalized_data();
  check_report_requirement();

  // One parsed document for every extractor: what each reads cannot depend
  // on whether the straight-well write-back succeeded in between.
  const Extractors extractors(context_.document_path(), document_->document(),
                              {context_.folder, told_, context_.settings.durability});
  print_banner("【第一阶段】原始数据提取");
  phase1_extract(extractors);
  print_banner("【第一阶段完成】所有原始数据已提取");
  print_banner("【第二阶段】数据映射");
  phase2_map(extractors);
  survey_step();
  print_banner("【第二阶段完成】所有数据已映射");
  run_design_check();

  calculate_and_add_coordinates();
  save_report();
  if (auto problem = unfinished_outputs()) return problem;

  print_banner("流水线执行完成！");
  print_line("");
  print_line("生成的文件:");
  print_line("  - stratigraphy.csv (地层数据)");
  print_line("  - drilling_fluid_pressure.csv (钻井液数据)");
  print_line("  - deviationData.csv (井眼轨迹数据)");
  print_line("  - hole_sections.csv (井筒段数据)");
  print_line("  - casing_sections.csv (套管段数据)");
  if (survey_) print_line(std::string("  - ") + survey_file::kFile + " (实钻轨迹数据)");
  print_line("  - design_check.csv (设计校核)");
  return std::nullopt;
}

// Every mapped file and the report are the stage's outputs: one that this run
// did not make fails the stage, naming the first cause.
std::optional<std::string> WellStructureDataPipeline::unfinished_outputs() const {
  if (!report_error_.empty()) return "保存报告失败: " + report_error_;
  std::string missing;
  std::vector<const char*> outputs = mapped_files();
  outputs.push_back(design_check_file::kFile);
  for (const char* file : outputs) {
    if (!written_.count(file)) missing += (missing.empty() ? "" : ", ") + std::string(file);
  }
  if (missing.empty()) return std::nullopt;
  return (first_problem_.empty() ? std::string() : first_problem_ + "；") + "未生成: " + missing;
}

WellStructureDataPipeline::Extractors::Extractors(const std::filesystem::path& path, const Json& document,
                                                  const ExtractorPlace& place)
    : stratigraphy(path, document, place),
      deviation(path, document, place),
      fluid(path, document, place),
      holes(path, document, place),
      casings(path, document, place) {}

void WellStructureDataPipeline::phase1_extract(const Extractors& x) {
  print_step_header("步骤1.1：提取地层原始数据");
  run_stratigraphy_step("地层原始数据提取", "原始地层数据文件 ", strata_file::kRawFile,
                        [&] { x.stratigraphy.process_step1_extract_with_data(document_->document()); });

  print_step_header("步骤1.2：提取其他原始数据");
  const OptionalStep steps[] = {
      {"井眼轨迹原始数据", "", deviation_file::kRawFile,
       [&] { x.deviation.process_step1_extract_with_data(document_->document()); }},
      {"钻井液原始数据", "", fluid_file::kRawFile, [&] { x.fluid.process_step1_extract(); }},
      {"井筒段原始数据", "", sections_file::raw_file(sections_file::Kind::Hole),
       [&] { x.holes.process_step1_extract(); }},
      {"套管段原始数据", "", sections_file::raw_file(sections_file::Kind::Casing),
       [&] { x.casings.process_step1_extract(); }},
  };
  for (const auto& step : steps) run_optional_step(step, "提取", "，跳过");
}

void WellStructureDataPipeline::phase2_map(const Extractors& x) {
  print_step_header("步骤2.1：映射地层数据");
  run_stratigraphy_step("地层数据映射", "映射后的地层数据文件 ", strata_file::kFile,
                        [&] { x.stratigraphy.process_step2_map(); });

  print_step_header("步骤2.2：映射其他数据");
  const OptionalStep steps[] = {
      {"钻井液数据", fluid_file::kRawFile, fluid_file::kFile, [&] { x.fluid.process_step2_map(); }},
      {"井眼轨迹数据", deviation_file::kRawFile, deviation_file::kFile, [&] { x.deviation.process_step2_map(); }},
      {"井筒段数据", sections_file::raw_file(sections_file::Kind::Hole),
       sections_file::mapped_file(sections_file::Kind::Hole), [&] { x.holes.process_step2_map(); }},
      {"套管段数据", sections_file::raw_file(sections_file::Kind::Casing),
       sections_file::mapped_file(sections_file::Kind::Casing), [&] { x.casings.process_step2_map(); }},
  };
  for (const auto& step : steps) {
    if (written_.count(step.input_file)) {
      run_optional_step(step, "映射", "");
      continue;
    }
    told_.step_started("映射" + step.name);
    // A raw file this run did not write belongs to another document.
    const std::string why =
        path_exists(context_.file(step.input_file)) ? " 不是本次运行生成的（保留的是之前运行的文件）" : " 不存在";
    log_warning(std::string("原始文件 ") + step.input_file + why + "，跳过" + step.name + "映射");
  }
}

// The stratigraphy sets the scale of everything else: without it the stage stops.
void WellStructureDataPipeline::run_stratigraphy_step(const char* name, const char* file_words, const char* file,
                                                      const std::function<void()>& call) {
  if (!renews(file, call)) {
    log_step(name, false, "文件未生成");
    fail(std::string(file_words) + file + " 未生成");
  }
  report_generator_.mark_written(file);
  log_step(name, true, "文件生成成功");
}

// Logged and skipped on failure: only the stratigraphy is indispensable.
void WellStructureDataPipeline::run_optional_step(const OptionalStep& step, const char* verb,
                                                  const char* missing_suffix) {
  context_.interrupt.check();
  told_.step_started(verb + step.name);
  try {
    if (!renews(step.output_file, step.call)) {
      log_warning(step.name + "文件 " + step.output_file + " 未生成" + missing_suffix);
      return;
    }
    report_generator_.mark_written(step.output_file);
    log_step(step.name + verb, true, "文件生成成功");
  } catch (const std::exception& e) {
    log_step(step.name + verb, false, e.what());
  }
}

// ---------------------------------------------------------------------------
// The survey: checked before any file is written, computed once the
// stratigraphy column (its vertical scale) is there.

void WellStructureDataPipeline::read_survey() {
  try {
    // The path is computed here, once, for every later reader.
    survey_ = document_->survey_input();
  } catch (const Error& e) {
    fail(std::string("测斜数据无效: ") + e.what());
  }
  if (survey_) told_.survey_read(survey_->given);
}

void WellStructureDataPipeline::survey_step() {
  if (!survey_) return;
  context_.interrupt.check();
  print_step_header("步骤2.3：计算实钻轨迹（最小曲率法）");
  // The path as drawn, to the well's bottom; survey.csv holds its stations.
  const SurveyPath& path = *document_->survey();
  try {
    check_survey_in_column(
        path, DepthMapping::load_stratigraphy_mapping(context_.file(strata_file::kFile), context_.narrator));
  } catch (const Error& e) {
    fail(std::string("测斜数据无效: ") + e.what());
  }
  report_generator_.set_survey_summary(
      write_survey(context_.folder, path, survey_->given, context_.settings.durability));
  written_.insert(survey_file::kFile);
  report_generator_.mark_written(survey_file::kFile);
  log_step("实钻轨迹计算", true, "文件生成成功");
}

// ---------------------------------------------------------------------------
// Design check

namespace {

// The findings as rows of design_check.csv, each depth also on the drawing:
// through the column, a depth along the hole of a surveyed well at its
// vertical depth on the surveyed path.
std::vector<design_check_file::Row> finding_rows(const std::vector<design_check::Finding>& findings,
                                                 const DepthMapping& mapping, const SurveyPath* survey) {
  std::vector<design_check_file::Row> rows;
  for (const auto& f : findings) {
    std::string entries;
    for (const auto& e : f.entries) entries += (entries.empty() ? "" : "、") + e;
    design_check_file::Row row{f.severity, f.check, entries, f.sentence, f.depth_m, std::nullopt};
    if (f.depth_m) {
      const bool along_hole = survey && f.scale == design_check::DepthScale::AlongHole;
      const double cm = mapping.calculate_mapped_depth(along_hole ? survey->at(*f.depth_m).tvd_m : *f.depth_m);
      if (std::isfinite(cm)) row.mapped_depth_cm = cm;  // no marker for a depth the drawing cannot hold
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void WellStructureDataPipeline::run_design_check() {
  context_.interrupt.check();
  print_step_header("步骤3：设计校核");
  if (!phases_complete()) {
    // Entries the extractors refused are missing from the programme the rules
    // would read, and they would report the gaps as faults of the design.
    told_.design_check_withheld();
    report_generator_.withhold_design_check();
    return;
  }
  try {
    const auto mapping = DepthMapping::load_stratigraphy_mapping(context_.file(strata_file::kFile), context_.narrator);
    // The path as the drawing has it: projected to the well's bottom.
    const SurveyPath* survey = survey_ ? &*document_->survey() : nullptr;
    const auto rows = finding_rows(design_check::check_design(*document_), mapping, survey);
    told_.findings(rows);
    if (!renews(design_check_file::kFile,
                [&] { design_check_file::write(context_.folder, rows, context_.settings.durability); })) {
      log_step("设计校核", false, std::string(design_check_file::kFile) + " 未生成");
      return;
    }
    report_generator_.set_design_check(rows);
    report_generator_.mark_written(design_check_file::kFile);
    log_step("设计校核", true, "文件生成成功");
  } catch (const Error& e) {
    log_step("设计校核", false, e.what());
  }
}

bool WellStructureDataPipeline::phases_complete() const {
  if (!first_problem_.empty()) return false;
  const auto files = mapped_files();
  return std::all_of(files.begin(), files.end(), [&](const char* file) { return written_.count(file) > 0; });
}

// ---------------------------------------------------------------------------
// Loading, the document's own checks, straight-well normalisation and write-back

void WellStructureDataPipeline::load_well_data() {
  try {
    loaded_.emplace(WellProgramme::load(context_.document_path()));
    told_.document_loaded(loaded_->shown_name());
  } catch (const Error& e) {
    told_.document_unreadable(e.what());
    // Nothing can be extracted from a document that cannot be read: say why last.
    fail(std::string("井数据加载失败: ") + e.what());
  }
}

// Members the system does not know are told and passed over; a well type or
// a total depth that means nothing fails the stage here, before any file is
// written from it.
void WellStructureDataPipeline::check_document() {
  loaded_->warn_unknown_members(context_.narrator);
  loaded_->check_declared_type();
  loaded_->check_total_depth();
  (void)loaded_->design_azimuth_deg();
}

namespace {

bool is_loaded_straight_well(const WellProgramme& doc) {
  return !doc.is_empty() && doc.declared_type().type == WellType::Straight;
}

// A well given by its survey alone: no declared type, no design.
bool surveyed_without_design(const WellProgramme& doc) {
  return doc.has_survey() && !doc.declares_type() && !doc.has_deviation();
}

}  // namespace

void WellStructureDataPipeline::normalize_straight_well_data() {
  if (surveyed_without_design(*loaded_)) {
    // The survey is the path; the trajectory table gets a straight well's
    // rows, and the user's document is not rewritten for it.
    told_.survey_only_straight();
    document_.emplace(loaded_->completed_straight(context_.narrator));
    return;
  }
  if (!is_loaded_straight_well(*loaded_)) {
    document_ = loaded_;
    return;
  }
  told_.straight_normalising();
  document_.emplace(loaded_->completed_straight(context_.narrator));
  told_.straight_normalised();
}

void WellStructureDataPipeline::save_normalized_data() {
  if (!is_loaded_straight_well(*document_)) return;
  // An unchanged document keeps its file and its first backup, the user's original.
  if (document_->same_as(*loaded_)) {
    file_normalised_ = true;
    told_.document_already_normal(context_.document);
    return;
  }
  try {
    const std::string backup = data_process::backup_path(context_.document);
    // Never let the backup take the document's place.
    if (backup == context_.document) {
      fail("文档 " + quoted_path(context_.document) + " 的名字不以 .json 结尾，无法在旁边建立备份，文档未改写");
    }
    // The written form is indented: it may outgrow what the next stages read.
    const std::string text = document_->written_form();
    if (text.size() > kMaxDocumentBytes) {
      fail("改写后的文档有 " + std::to_string(text.size()) + " 字节，将超过井数据文档的上限 " +
           std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MB，文档未改写");
    }
    copy_file_with_mtime(context_.document_path(), os::from_utf8(backup));
    told_.backup_made(backup);
    replace_file_atomically(context_.document_path(), text);
    file_normalised_ = true;
    told_.normalised_saved(context_.document);
  } catch (const Error& e) {
    told_.normalised_not_saved(e.what());
  }
}

// ---------------------------------------------------------------------------
// Report decision, coordinates, report file

void WellStructureDataPipeline::check_report_requirement() {
  if (document_->is_empty()) return;
  document_->check_legend();  // one that is no object fails the stage
  should_generate_report_ = true;
  if (document_->detail_mode(context_.settings)) {
    detailed_report_ = true;
    told_.report_due(true, true);
    return;
  }
  detailed_report_ = false;
  // The key is an access code: it is never shown, only whether it is there.
  told_.report_due(false, document_->detail_key().set);
}

namespace {

// The report's own placement of the trajectory, in drawing cm.
constexpr double kReportKickoffX = 8.123;

std::vector<std::string> coordinate_lines(double k, double angle_deg, double a, double b, double v) {
  const BuildHoldGeometry g = build_and_hold({k, angle_deg, a, v, std::abs(b - a), kReportKickoffX});
  std::vector<std::string> lines;
  if (g.radius_from_vertical_depth) {
    lines.push_back("辅助圆半径 R = (" + fixed(v, 4) + " - " + fixed(k, 4) + ") / sin(" + real_form(angle_deg) +
                    "°) = " + fixed(g.radius, 4) + "cm");
  } else {
    lines.push_back("辅助圆半径 R = (" + fixed(a, 4) + " - " + fixed(k, 4) + ") / π = " + fixed(g.radius, 4) + "cm");
  }
  auto point = [](double x, double y) { return "(" + fixed(x, 4) + ", " + fixed(y, 4) + ")cm"; };
  lines.push_back("辅助圆圆心坐标 = " + point(g.center_x, g.center_y));
  lines.push_back("A点坐标 = " + point(g.a_x, g.a_y));
  lines.push_back("B点坐标 = " + point(g.b_x, g.b_y));
  lines.push_back("虚拟点坐标: " + point((g.a_x + g.b_x) / 2, g.b_y + 0.5));
  lines.push_back("造斜点坐标 = " + point(kReportKickoffX, k));
  return lines;
}

}  // namespace

void WellStructureDataPipeline::calculate_and_add_coordinates() {
  if (!detailed_report_) return;
  try {
    using namespace deviation_file;
    if (!written_.count(kFile)) fail(std::string(kFile) + " 未在本次运行中生成");
    const PerParameter<std::optional<double>> values = read_mapped_values(context_.folder);
    for (Parameter p : {kKickoff, kAngle, kPointA, kPointB, kVerticalA}) {
      if (!values[p]) {
        told_.coordinates_without_parameters();
        return;
      }
    }
    // A document without wellType is a straight well; an unknown one is not.
    const std::optional<WellType> type =
        document_->declares_type() ? document_->declared_type().type : std::optional(WellType::Straight);
    if (type == WellType::Straight) {
      told_.coordinates_of_straight_well();
      return;
    }
    double angle = *values[kAngle];
    if (is_near_vertical_deviated(type, angle)) {
      told_.fallback(Fallback::NearVertical, {real_form(angle)});
      angle = fallback_rule(Fallback::NearVertical).value;
    }
    for (const auto& line :
         coordinate_lines(*values[kKickoff], angle, *values[kPointA], *values[kPointB], *values[kVerticalA])) {
      report_generator_.add_coordinate_calculation(line);
    }
    told_.coordinates_added();
  } catch (const Error& e) {
    told_.coordinates_failed(e.what());
  }
}

bool WellStructureDataPipeline::save_report() {
  if (!should_generate_report_) return true;
  try {
    const std::string report = report_generator_.generate_report(*document_, detailed_report_);
    write_text_file(context_.file(schema::kReport), report, context_.settings.durability);
    const std::string report_type = detailed_report_ ? "详细" : "简洁";
    told_.report_saved(detailed_report_);
    report_generator_.add_success(report_type + "报告已保存到 " + schema::kReport);
    return true;
  } catch (const Error& e) {
    told_.report_not_saved(e.what());
    report_generator_.add_error(std::string("保存报告失败: ") + e.what());
    report_error_ = e.what();
    return false;
  }
}

namespace data_process {

StageResult main_with_programme(const StageContext& context, std::optional<WellProgramme>* next) {
  return WellStructureDataPipeline(context, next).run();
}

std::string backup_path(const std::string& document) {
  const std::size_t name_at = document.find_last_of("/\\") + 1;
  return document.substr(0, name_at) + replace_all(document.substr(name_at), ".json", "_backup.json");
}

}  // namespace data_process
}  // namespace well
