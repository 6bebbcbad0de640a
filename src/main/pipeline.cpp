/*
 * Runs the stages for one document, judges each by its result and its output files, and reports
 * the outcome as a RunOutcome. driver::run works in the folder it is given, while run_document
 * first has a place prepared for the outputs; both then go through run_in_folder, which owns the
 * pipeline. Besides checking that outputs exist, the pipeline compares file stamps taken before
 * and after a stage, so a file left by an earlier run does not count as a result. failure_ carries
 * the cause of a failed step out to the closing lines. The stages share the programme held by the
 * pipeline, which is handed on from entry to entry.
 */
#include "pipeline.h"

#include <algorithm>
#include <chrono>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "design_check_file.h"
#include "deviation_file.h"
#include "files.h"
#include "fluid_file.h"
#include "location_file.h"
#include "numfmt.h"
#include "output_folder.h"
#include "plot_well/plot_stage.h"
#include "print_inf/info_image.h"
#include "process.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"
#include "survey_file.h"
#include "well_report/report_stage.h"

namespace well {
namespace {

const std::string kRule60(60, '=');
// The failed "step" of a run whose steps passed but whose design check found an error, under --strict.
const char* const kStrictStep = "设计校核";
// The engineering report is made at the end of the last step, from the files
// of all four: its outputs are that step's, checked and listed with them.
const char* const kReportStep = "plot";
// A key of stage_entries_ that is not in step_order(): run_stage_module calls it after the plot
// entry, and set_stage_entry can replace it like the others.
const char* const kReportEntry = "report";

std::string status_symbol(const std::string& status) {
  if (status == "success") return "[成功]";
  if (status == "error") return "[失败]";
  return "[警告]";
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

}  // namespace

const std::vector<std::string>& WellStructurePipeline::step_order() {
  static const std::vector<std::string> order = {"data_process", "print_inf", "location", "plot"};
  return order;
}

// The settings shape the step table, so the outputs a step is checked for are fixed here for the
// life of the pipeline.
WellStructurePipeline::WellStructurePipeline(const StageContext& context)
    : context_(context),
      narrator_(context.narrator),
      start_time_(WallClock::now()),
      steps_config_(step_table(context.document, context.settings)) {
  // The pipeline is never copied or moved: the entries hold it.
  stage_entries_["data_process"] = [this](const StageContext& c) {
    // The data stage gets the address of programme_. The entries below call handed_programme() or
    // info_config() when they run, not here, because at construction no stage has run yet.
    return data_process::main_with_programme(c, &programme_);
  };
  stage_entries_["print_inf"] = [this](const StageContext& c) {
    return print_inf::main_with_programme(c, info_config());
  };
  stage_entries_["location"] = [this](const StageContext& c) {
    return location::main_with_programme(c, handed_programme());
  };
  stage_entries_["plot"] = [this](const StageContext& c) {
    return plot_well::main_with_programme(c, handed_programme());
  };
  stage_entries_[kReportEntry] = [this](const StageContext& c) {
    return well_report::main_with_programme(c, handed_programme());
  };
}

// Works from its arguments alone, so names_a_run_writes can ask for the table of another document
// and other settings without building a pipeline.
std::map<std::string, StepConfig> WellStructurePipeline::step_table(const std::string& doc,
                                                                    const StageSettings& settings) {
  namespace s = schema;
  using sections_file::Kind;
  std::map<std::string, StepConfig> table;
  const std::string holes = sections_file::mapped_file(Kind::Hole), casings = sections_file::mapped_file(Kind::Casing);
  // The last list holds optional outputs: the survey file may be absent or unchanged after the
  // stage without failing the step, and is listed as generated just when this run wrote it.
  table["data_process"] = {
      {doc},
      {strata_file::kFile, fluid_file::kFile, deviation_file::kFile, holes, casings, design_check_file::kFile},
      "数据提取和映射",
      true,
      {survey_file::kFile}};
  // The false flag makes run_stage_module pass an empty document name to this stage; its inputs
  // are the raw files, not the mapped ones.
  table["print_inf"] = {{sections_file::raw_file(Kind::Hole), sections_file::raw_file(Kind::Casing)},
                        {s::kInfoImage},
                        "井信息图片生成",
                        false};
  table["location"] = {{deviation_file::kFile, holes, casings, doc}, {location_file::kFile}, "轨迹点生成", true};
  table["plot"] = {{strata_file::kFile, fluid_file::kFile, deviation_file::kFile, doc, location_file::kFile},
                   {s::kPlot, s::kPlanView, s::kSectionView},
                   "图形绘制",
                   true};
  // Vector copies of the pictures are outputs of their steps when asked for.
  const auto add_vector = [&](const char* step, const char* svg, const char* pdf) {
    if (settings.svg) table[step].output.push_back(svg);
    if (settings.pdf) table[step].output.push_back(pdf);
  };
  // The pictures go to the step that draws them, so a vector copy that was asked for and not made
  // fails that step. With both formats on, print_inf has 3 outputs and plot has 11: three PNGs,
  // six vector copies and the report in two forms.
  add_vector("print_inf", s::kInfoImageSvg, s::kInfoImagePdf);
  add_vector("plot", s::kPlotSvg, s::kPlotPdf);
  add_vector("plot", s::kPlanViewSvg, s::kPlanViewPdf);
  add_vector("plot", s::kSectionViewSvg, s::kSectionViewPdf);
  table[kReportStep].output.push_back(s::kEngineeringReport);
  if (settings.pdf) table[kReportStep].output.push_back(s::kEngineeringReportPdf);
  return table;
}

// Gives the information image the programme in memory only when the document it would use for its
// settings is the very file of this run, compared by identity and not by spelling. If the files
// differ or cannot be compared, for example because one is absent, the result is null.
const WellProgramme* WellStructurePipeline::info_config() const {
  std::error_code ec;
  const bool same =
      std::filesystem::equivalent(context_.file(schema::kInfoConfigDocument), context_.document_path(), ec);
  return same && !ec ? handed_programme() : nullptr;
}

void WellStructurePipeline::set_stage_entry(const std::string& step_name, StageEntry entry) {
  stage_entries_[step_name] = std::move(entry);
}

// The document is named as given; the fixed-name files live in the folder.
std::string WellStructurePipeline::shown_path(const std::string& file) const {
  // The document's name is already a path as the user gave it, so joining it to the folder would
  // apply the folder twice. Other names are fixed file names and are joined.
  return file == context_.document ? file : os::to_utf8(context_.file(file.c_str()));
}

std::map<std::string, FileStamp> WellStructurePipeline::stamps(const std::vector<std::string>& files) const {
  std::map<std::string, FileStamp> out;
  // Keyed by the name as the step table spells it, not by the full path, so that stamps taken at
  // different times can be matched with at(). A name given twice yields one entry.
  for (const auto& f : files) out[f] = FileStamp::of(os::from_utf8(shown_path(f)));
  return out;
}

void WellStructurePipeline::log_step(const std::string& step_name, const std::string& status,
                                     const std::string& message, double duration) {
  LogEntry entry{format_hms(WallClock::now()), step_name, status, message, duration};
  steps_log_.push_back(entry);
  narrator_.line("[" + entry.timestamp + "] " + status_symbol(status) + " " + step_name + ": " + message);
  narrator_.flush();
}

bool WellStructurePipeline::check_files_exist(const std::vector<std::string>& files, const std::string& file_type) {
  std::vector<std::string> missing;
  for (const auto& f : files)
    if (!path_exists(os::from_utf8(shown_path(f)))) missing.push_back(f);
  if (!missing.empty()) {
    narrator_.line("[失败] 缺少" + file_type + ": " + join(missing, ", "));
    narrator_.flush();
    return false;
  }
  narrator_.line("[成功] 所有" + file_type + "检查通过");
  narrator_.flush();
  return true;
}

// Goes through all files before returning, so each one that was not renewed gets its own line.
// `before` must come from stamps() over the same list, or at() throws.
bool WellStructurePipeline::check_files_renewed(const std::vector<std::string>& files,
                                                const std::map<std::string, FileStamp>& before) {
  bool renewed = true;
  for (const auto& [file, stamp] : stamps(files)) {
    if (stamp != before.at(file)) continue;
    narrator_.line("[失败] " + file + " 未更新（保留的是之前运行的文件）");
    narrator_.flush();
    renewed = false;
  }
  return renewed;
}

StageResult WellStructurePipeline::run_stage_module(const std::string& step_name, bool pass_json_arg) {
  auto entry = stage_entries_.find(step_name);
  if (entry == stage_entries_.end()) {
    narrator_.line("[失败] 未知模块: " + step_name);
    narrator_.flush();
    return StageResult::failure(step_name, "未知模块");
  }
  // The stage gets a context of its own that differs from the pipeline's only in the document
  // name, which is empty for a stage that takes none.
  StageContext stage_context{context_.folder, pass_json_arg ? context_.document : std::string(), context_.settings,
                             narrator_, context_.interrupt};
  narrator_.line("[执行] 模块: " + step_name + (pass_json_arg ? " (参数: " + context_.document + ")" : " (无参数)"));
  narrator_.flush();
  // A stage reports failure through its result. An exception is not caught here or in
  // execute_step: it goes up to run_in_folder, and the run then ends without a summary.
  StageResult result = entry->second(stage_context);
  // The report needs the files the plot step reads and makes, so it runs only after a successful
  // plot. Its result replaces the plot's: a failed report fails the plot step, and its time counts
  // in that step's duration.
  if (result.ok && step_name == kReportStep) result = stage_entries_.at(kReportEntry)(stage_context);
  if (result.ok) {
    narrator_.line("[成功] 模块 " + step_name + " 执行成功");
    narrator_.flush();
  } else if (!result.ends_run) {
    // A result that ends the run is left without a line here, because its cause is said once at
    // the very end by run_in_folder.
    narrator_.line("[失败] 执行模块 " + step_name + " 时发生异常: " + result.message);
    narrator_.flush();
  }
  return result;
}

WellStructurePipeline::StepOutcome WellStructurePipeline::execute_step(const std::string& step) {
  auto it = steps_config_.find(step);
  if (it == steps_config_.end()) {
    narrator_.line("[失败] 未知步骤: " + step);
    narrator_.flush();
    return StepOutcome::Failed;
  }
  const StepConfig& config = it->second;
  narrator_.line("");
  narrator_.line(kRule60);
  narrator_.line("步骤: " + step + " - " + config.description);
  narrator_.line(kRule60);
  narrator_.flush();
  // Inputs are checked just before the stage and not at the start of the run, since they include
  // files made by the steps before it, such as the location file for the plot.
  if (!check_files_exist(config.input, "输入文件")) {
    log_step(step, "error", "输入文件检查失败");
    failure_ = {step, "输入文件检查失败"};
    return StepOutcome::Failed;
  }
  // Must be taken before the stage runs: these stamps are the only record of what an earlier run
  // left, and check_files_renewed compares against them.
  const auto before = stamps(config.output);
  const auto optional_before = stamps(config.optional_output);
  const auto started = std::chrono::steady_clock::now();
  const StageResult result = run_stage_module(step, config.needs_json_arg);
  const double duration = seconds_since(started);
  // Stands before the result is used, so an interrupt during a stage is reported as an interrupt
  // and not as a failure of that stage.
  context_.interrupt.check();
  // Set before the return for a run that ends early, so that run_in_folder has a cause to print in
  // that case too.
  if (!result.ok) failure_ = {step, result.message};
  // Leaves without a log entry; run_pipeline handles this outcome apart from a failed step and
  // prints no summary for it.
  if (result.ends_run) return StepOutcome::EndsRun;
  if (!result.ok) {
    log_step(step, "error", "脚本执行失败，耗时 " + fixed(duration, 2) + "秒", duration);
    return StepOutcome::Failed;
  }
  // Existence comes first, so a missing file is reported as missing; the renewal check after it
  // then deals only with files that are there.
  if (!check_files_exist(config.output, "输出文件")) {
    log_step(step, "error", "输出文件检查失败", duration);
    failure_ = {step, "输出文件检查失败"};
    return StepOutcome::Failed;
  }
  if (!check_files_renewed(config.output, before)) {
    log_step(step, "error", "输出文件检查失败：输出文件未更新", duration);
    failure_ = {step, "输出文件未更新（保留的是之前运行的文件）"};
    return StepOutcome::Failed;
  }
  log_step(step, "success", "执行成功，耗时 " + fixed(duration, 2) + "秒", duration);
  generated_files_.insert(generated_files_.end(), config.output.begin(), config.output.end());
  // An optional file counts as generated when it exists and its stamp differs from the one before
  // the stage. One left over from an earlier run stays out of this list and is named among the
  // stale files instead.
  for (const auto& [file, stamp] : stamps(config.optional_output))
    if (stamp.exists && !(stamp == optional_before.at(file))) generated_files_.push_back(file);
  return StepOutcome::Passed;
}

bool WellStructurePipeline::run_pipeline() {
  narrator_.line("井身结构图生成流水线启动");
  narrator_.line("开始时间: " + format_datetime(start_time_));
  narrator_.line("输入文件: " + context_.document);
  narrator_.flush();
  if (!path_exists(context_.document_path())) {
    narrator_.line("输入文件不存在: " + context_.document);
    narrator_.flush();
    return false;
  }
  // Must precede the first stage: print_stale_files compares with these stamps and looks each
  // watched file up with at(), so it may not be called before this line.
  initial_stamps_ = stamps(watched_files());
  bool success = true;
  for (const auto& step : step_order()) {
    StepOutcome outcome = StepOutcome::Failed;
    try {
      context_.interrupt.check();
      outcome = execute_step(step);
    } catch (const UserInterrupt&) {
      // The summary is skipped on an interrupt, so the leftovers are named here before the
      // exception goes on to run_in_folder.
      print_stale_files();
      throw;
    }
    // No summary follows here either. run_ended_ tells run_in_folder to leave out its general
    // failure text and give just the cause.
    if (outcome == StepOutcome::EndsRun) {
      print_stale_files();
      run_ended_ = true;
      return false;
    }
    if (outcome == StepOutcome::Failed) {
      narrator_.line("");
      narrator_.line("步骤 " + step + " 失败，流水线终止");
      narrator_.flush();
      success = false;
      break;
    }
  }
  // Asked only once all steps have passed, because it reads the design check file that the data
  // step must have renewed. A failure here leaves the pictures in place but turns the status of
  // the run into failed.
  if (success && context_.settings.strict) success = passes_strict_design_check();
  generate_summary_report(success);
  return success;
}

// Passes on zero errors; other findings in the file do not count. A file that cannot be read fails
// the check, so --strict does not let a run through on a missing answer.
bool WellStructurePipeline::passes_strict_design_check() {
  std::string message;
  try {
    const int errors = design_check_file::count(design_check_file::read(context_.folder)).errors;
    if (errors == 0) {
      narrator_.line("[成功] 设计校核（--strict）: 没有错误级问题");
      narrator_.flush();
      return true;
    }
    message = "设计校核发现 " + std::to_string(errors) + " 个错误级问题（--strict），见 " + design_check_file::kFile;
  } catch (const Error& e) {
    message = std::string("无法读取设计校核结果（--strict）: ") + e.what();
  }
  log_step("design_check", "error", message);
  // The step name is the constant that run_in_folder compares with to say that the drawings were
  // made but the check failed; the log entry above goes by another name.
  failure_ = {kStrictStep, message};
  return false;
}

void WellStructurePipeline::generate_summary_report(bool success) {
  const auto end = WallClock::now();
  const double total = std::chrono::duration<double>(end - start_time_).count();
  narrator_.line("");
  narrator_.line(kRule60);
  narrator_.line("流水线执行总结");
  narrator_.line(kRule60);
  narrator_.line("开始时间: " + format_datetime(start_time_));
  narrator_.line("结束时间: " + format_datetime(end));
  narrator_.line("总耗时: " + fixed(total, 2) + "秒");
  narrator_.line("输入文件: " + context_.document);
  narrator_.line(std::string("执行状态: ") + (success ? "成功" : "失败"));
  narrator_.line("");
  narrator_.line("步骤执行详情:");
  for (const auto& e : steps_log_) {
    // Entries logged without a duration, such as a failed input check or the strict check, carry 0
    // and show no time.
    const std::string duration_str = e.duration > 0 ? " (" + fixed(e.duration, 2) + "s)" : "";
    narrator_.line("  [" + e.timestamp + "] " + status_symbol(e.status) + " " + e.step + ": " + e.message +
                   duration_str);
  }
  if (!generated_files_.empty()) {
    narrator_.line("");
    narrator_.line("生成的文件:");
    for (const auto& f : generated_files_) {
      // Generated files are kept as bare names, so they are joined to the run's folder here. A
      // file removed since its step passed has no size and is shown as not made.
      const auto size = file_size_of(context_.file(f.c_str()));
      if (size)
        narrator_.line("  [成功] " + f + " (" + std::to_string(*size) + " bytes)");
      else
        narrator_.line("  [失败] " + f + " (未生成)");
    }
  }
  // On this path the stale files come after the generated ones; the two early exits of
  // run_pipeline print them on their own, so each run names them once.
  print_stale_files();
  narrator_.line("");
  narrator_.line(kRule60);
  narrator_.flush();
}

// Every file a run can make, whatever this run was asked for: an earlier
// run's vector copy beside a new PNG is no result of this run either.
std::vector<std::string> WellStructurePipeline::watched_files() const { return files_made_by(steps_config_); }

// Turns on both vector formats so that the list covers whatever settings a run has, and adds the
// backup file of the document. prepare_output_place uses it to refuse a document that one of these
// files would replace, which is why a name must not depend on the current options.
std::vector<std::string> WellStructurePipeline::names_a_run_writes() {
  StageSettings every_picture;
  every_picture.svg = every_picture.pdf = true;
  std::vector<std::string> names = files_made_by(step_table(schema::kDefaultDocument, every_picture));
  names.push_back(data_process::backup_path(schema::kDefaultDocument));
  return names;
}

std::vector<std::string> WellStructurePipeline::files_made_by(const std::map<std::string, StepConfig>& steps) {
  namespace s = schema;
  // The raw files and this report belong to no step's output list, so they are named here by hand;
  // a new file that a stage writes outside the step table has to be added too.
  std::vector<std::string> files{strata_file::kRawFile,
                                 fluid_file::kRawFile,
                                 deviation_file::kRawFile,
                                 sections_file::raw_file(sections_file::Kind::Hole),
                                 sections_file::raw_file(sections_file::Kind::Casing),
                                 s::kReport};
  // Follows the run's order and needs an entry for each step, since at() throws on an unknown
  // name.
  for (const auto& step : step_order()) {
    const auto& config = steps.at(step);
    files.insert(files.end(), config.output.begin(), config.output.end());
    files.insert(files.end(), config.optional_output.begin(), config.optional_output.end());
  }
  // Adds the vector copies that the settings left out of the step table. With svg on and pdf off,
  // the SVG names are already present and are skipped by the search, while the PDF names are
  // appended.
  for (const char* f : {s::kInfoImageSvg, s::kInfoImagePdf, s::kPlotSvg, s::kPlotPdf, s::kPlanViewSvg, s::kPlanViewPdf,
                        s::kSectionViewSvg, s::kSectionViewPdf, s::kEngineeringReportPdf})
    if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  return files;
}

void WellStructurePipeline::print_stale_files() {
  std::vector<std::string> stale;
  // Stale means present now with the same stamp as at the start of the run. A file that was absent
  // then, or was rewritten since, is not listed, and the names come out in the map's sorted order.
  for (const auto& [file, stamp] : stamps(watched_files()))
    if (stamp.exists && stamp == initial_stamps_.at(file)) stale.push_back(file);
  if (stale.empty()) return;
  narrator_.line("");
  narrator_.line("之前运行留下的文件（本次未更新，不属于本次结果）:");
  for (const auto& f : stale) narrator_.line("  [过期] " + f);
  narrator_.flush();
}

namespace driver {
namespace {

// The banner, and the usage when there is no document.
std::optional<RunOutcome> refuse_missing_document(const StageContext& context, const std::string& command) {
  Narrator& narrator = context.narrator;
  narrator.line("井身结构图生成主程序");
  narrator.line(std::string(50, '='));
  narrator.flush();
  // An empty result means the document is there and the run may go on; otherwise the caller
  // returns the outcome built below, with status 1.
  if (path_exists(context.document_path())) return std::nullopt;
  narrator.line("错误: 输入文件 '" + context.document + "' 不存在");
  narrator.line("使用方法: " + command + " <well_data.json>");
  narrator.line("示例: " + command + " well_data.json");
  narrator.flush();
  return RunOutcome{1, RunFailure{"输入检查", "输入文件 '" + context.document + "' 不存在"}};
}

// Runs the pipeline and says how it ended. `folder_line`, when given, is
// said last on success and just before the cause otherwise: a failed run's
// last line is its cause, after the summary and any earlier run's files.
RunOutcome run_in_folder(const StageContext& context, const std::string& folder_line) {
  Narrator& narrator = context.narrator;
  // Each way out of the run goes through here, which keeps the order of the last lines the same:
  // folder, then cause. An empty string leaves its line out.
  const auto ending = [&](int status, std::optional<RunFailure> failure, const std::string& cause) {
    if (!folder_line.empty()) narrator.line(folder_line);
    if (!cause.empty()) narrator.line(cause);
    narrator.flush();
    return RunOutcome{status, std::move(failure)};
  };
  try {
    // Built inside the try block, so an exception from the constructor is reported like one from
    // the run.
    WellStructurePipeline pipeline(context);
    if (pipeline.run_pipeline()) {
      narrator.line("");
      narrator.line("井身结构图生成完成！");
      narrator.line("请查看生成的文件:");
      for (const auto& f : pipeline.generated_files())
        if (path_exists(context.file(f.c_str()))) narrator.line("  " + f);
      return ending(0, std::nullopt, "");
    }
    narrator.line("");
    if (pipeline.run_ended()) {
      // The data stage said why already; the cause follows.
    } else if (pipeline.failure() && pipeline.failure()->step == kStrictStep) {
      narrator.line("井身结构图已生成，但设计校核未通过");
    } else {
      narrator.line("井身结构图生成失败！");
      narrator.line("请检查错误信息并重试");
    }
    // The failure can be absent, and then no cause line is printed although the status is still 1.
    const auto& failure = pipeline.failure();
    return ending(1, failure, failure ? "失败原因（" + failure->step + "）: " + failure->message : "");
  } catch (const UserInterrupt&) {
    narrator.line("");
    return ending(1, RunFailure{"中断", "用户中断执行"}, "用户中断执行");
  } catch (const std::exception& e) {
    narrator.line("");
    return ending(1, RunFailure{"程序执行", e.what()}, std::string("程序执行异常: ") + e.what());
  }
}

}  // namespace

// Works in the folder of the context as it stands: no folder is made and the document's name is
// not checked against the output names.
RunOutcome run(const StageContext& context, const std::string& command) {
  if (auto refused = refuse_missing_document(context, command)) return *refused;
  return run_in_folder(context, "");
}

RunOutcome run_document(const StageContext& context, const std::string& command) {
  if (auto refused = refuse_missing_document(context, command)) return *refused;
  OutputPlace place;
  try {
    // Comes before any stage, as the place may be refused; the message is then printed and
    // returned as the failure, and no pipeline is built.
    place = prepare_output_place(context.document, WellStructurePipeline::names_a_run_writes());
  } catch (const Error& e) {
    context.narrator.line(std::string("错误: ") + e.what());
    context.narrator.flush();
    return {1, RunFailure{"输出位置检查", e.what()}};
  }
  // From here on the stages see the prepared place: the folder and document are new, while the
  // settings, narrator and interrupt are those of the caller.
  const StageContext here{place.folder, place.document, context.settings, context.narrator, context.interrupt};
  const std::string folder_line = "输出目录: " + os::to_utf8(place.folder);
  // The folder is announced before the run, with the note that a copy is used, and passed on so
  // that it is named again at the end.
  if (place.own_folder) {
    context.narrator.line(folder_line + "（文档复制为其中的 " + schema::kDefaultDocument + " 运行，原文档不改动）");
    context.narrator.flush();
    return run_in_folder(here, folder_line);
  }
  std::error_code ec;
  // An empty folder means the working directory and needs no mention. For "well_data.json" or
  // "./well_data.json" nothing is said, while "data/well_data.json" run from its parent folder
  // names "data". If the comparison fails it gives false, and the folder is named.
  const bool elsewhere = !place.folder.empty() && !std::filesystem::equivalent(place.folder, ".", ec);
  return run_in_folder(here, elsewhere ? folder_line : "");
}

}  // namespace driver
}  // namespace well
