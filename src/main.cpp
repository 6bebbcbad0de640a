/*
 * Runs the four stages one after another in this process and turns the result into an exit status
 * of 0 or 1. driver::main takes the document path from process_args() and builds the pipeline,
 * whose constructor fills two maps keyed by step name: the files and flags of a step, and the
 * function to call. run_pipeline walks step_order() and stops at the first step that fails its
 * input check, its run or its output check. Stage entries take no parameters, so the path is put
 * into process_args() for the length of the call. The log and the list of generated files grow
 * step by step and feed the summary.
 */
#include "main.h"

#include <filesystem>
#include <iostream>

#include "Location.h"
#include "data_process.h"
#include "files.h"
#include "numfmt.h"
#include "plot_well.h"
#include "print_inf.h"
#include "process.h"

namespace well {
namespace {

const std::string kRule60(60, '=');

std::string status_symbol(const std::string& status) {
  if (status == "success") return "[成功]";
  if (status == "error") return "[失败]";
  return "[警告]";
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  // The separator goes before each item but the first, so a single item gets none and an empty
  // list gives "".
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// Puts the argument list back however the stage call ends.
class ArgsGuard {
 public:
  // Takes a copy, since run_stage_module assigns to the list itself while the guard lives.
  ArgsGuard() : saved_(process_args()) {}
  ~ArgsGuard() { process_args() = saved_; }

 private:
  std::vector<std::string> saved_;
};

}  // namespace

const std::vector<std::string>& WellStructurePipeline::step_order() {
  static const std::vector<std::string> order = {"data_process", "print_inf", "location", "plot"};
  return order;
}

WellStructurePipeline::WellStructurePipeline(std::string well_data_json)
    : well_data_json_(std::move(well_data_json)), start_time_(WallClock::now()) {
  // Refers to the member, which already holds the path: the parameter was moved from in the
  // initialiser list and must not be read here.
  const std::string& doc = well_data_json_;
  steps_config_["data_process"] = {
      {doc},
      {"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv", "hole_sections.csv",
       "casing_sections.csv"},
      "数据提取和映射",
      true};
  steps_config_["print_inf"] = {
      {"hole_sections_raw.csv", "casing_sections_raw.csv"}, {"well_info.png"}, "井信息图片生成", false};
  steps_config_["location"] = {
      {"deviationData.csv", "hole_sections.csv", "casing_sections.csv", doc}, {"location.csv"}, "轨迹点生成", true};
  steps_config_["plot"] = {
      {"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv", doc, "location.csv"},
      {"well_structure_plot.png"},
      "图形绘制",
      true};
  // The keys must match those of steps_config_ and step_order(): execute_step looks a step up in
  // the first map and run_stage_module in this one, and a name absent from either fails the step.
  stage_entries_["data_process"] = [] { data_process::main(); };
  stage_entries_["print_inf"] = [] { print_inf::main(); };
  stage_entries_["location"] = [] { location::main(); };
  stage_entries_["plot"] = [] { plot_well::main(); };
}

void WellStructurePipeline::set_stage_entry(const std::string& module_name, StageEntry entry) {
  stage_entries_[module_name] = std::move(entry);
}

void WellStructurePipeline::log_step(const std::string& step_name, const std::string& status,
                                     const std::string& message, double duration) {
  LogEntry entry{format_hms(WallClock::now()), step_name, status, message, duration};
  steps_log_.push_back(entry);
  std::cout << "[" << entry.timestamp << "] " << status_symbol(status) << " " << step_name << ": " << message
            << std::endl;
}

bool WellStructurePipeline::check_files_exist(const std::vector<std::string>& files, const std::string& file_type) {
  std::vector<std::string> missing;
  for (const auto& f : files)
    if (!path_exists(f)) missing.push_back(f);
  if (!missing.empty()) {
    std::cout << "[失败] 缺少" << file_type << ": " << join(missing, ", ") << std::endl;
    return false;
  }
  std::cout << "[成功] 所有" << file_type << "检查通过" << std::endl;
  return true;
}

bool WellStructurePipeline::run_stage_module(const std::string& module_name, bool pass_json_arg) {
  auto entry = stage_entries_.find(module_name);
  if (entry == stage_entries_.end()) {
    std::cout << "[失败] 未知模块: " << module_name << std::endl;
    return false;
  }
  // Built before process_args() is changed, so the caller's list comes back on the early return
  // from the catch block too, and when an exception passes on to a handler further up.
  ArgsGuard guard;
  if (pass_json_arg) {
    process_args() = {"main", well_data_json_};
    std::cout << "[执行] 模块: " << module_name << " (参数: " << well_data_json_ << ")" << std::endl;
  } else {
    process_args() = {"main"};
    std::cout << "[执行] 模块: " << module_name << " (无参数)" << std::endl;
  }
  try {
    entry->second();
  } catch (const std::exception& e) {
    std::cout << "[失败] 执行模块 " << module_name << " 时发生异常: " << e.what() << std::endl;
    std::cerr << describe_exception(e) << std::endl;
    return false;
  }
  std::cout << "[成功] 模块 " << module_name << " 执行成功" << std::endl;
  return true;
}

bool WellStructurePipeline::execute_step(const std::string& step) {
  auto it = steps_config_.find(step);
  if (it == steps_config_.end()) {
    std::cout << "[失败] 未知步骤: " << step << std::endl;
    return false;
  }
  const StepConfig& config = it->second;
  std::cout << "\n" << kRule60 << "\n步骤: " << step << " - " << config.description << "\n" << kRule60 << std::endl;
  if (!check_files_exist(config.input, "输入文件")) {
    log_step(step, "error", "输入文件检查失败");
    return false;
  }
  // The steady clock keeps a stage's duration right if the system time is set meanwhile; the total
  // in the summary is the difference of two wall clock times.
  const auto started = std::chrono::steady_clock::now();
  const bool ran = run_stage_module(step, config.needs_json_arg);
  const double duration = seconds_since(started);
  // Comes before the result is looked at: an interrupt raised here leaves the step without a log
  // entry, whether the stage passed or failed.
  check_interrupt();
  if (!ran) {
    log_step(step, "error", "脚本执行失败，耗时 " + fixed(duration, 2) + "秒", duration);
    return false;
  }
  if (!check_files_exist(config.output, "输出文件")) {
    log_step(step, "error", "输出文件检查失败", duration);
    return false;
  }
  log_step(step, "success", "执行成功，耗时 " + fixed(duration, 2) + "秒", duration);
  // Reached after both checks have passed, so the files of a failed step are not listed in the
  // summary.
  generated_files_.insert(generated_files_.end(), config.output.begin(), config.output.end());
  return true;
}

bool WellStructurePipeline::run_pipeline() {
  std::cout << "井身结构图生成流水线启动\n开始时间: " << format_datetime(start_time_) << "\n输入文件: "
            << well_data_json_ << std::endl;
  if (!path_exists(well_data_json_)) {
    std::cout << "输入文件不存在: " << well_data_json_ << std::endl;
    return false;
  }
  bool success = true;
  for (const auto& step : step_order()) {
    check_interrupt();
    if (!execute_step(step)) {
      std::cout << "\n步骤 " << step << " 失败，流水线终止" << std::endl;
      success = false;
      break;
    }
  }
  // Printed after a failed step as well. An exception out of the loop, such as an interrupt, skips
  // it.
  generate_summary_report(success);
  return success;
}

void WellStructurePipeline::generate_summary_report(bool success) {
  const auto end = WallClock::now();
  const double total = std::chrono::duration<double>(end - start_time_).count();
  std::cout << "\n" << kRule60 << "\n流水线执行总结\n" << kRule60 << "\n";
  std::cout << "开始时间: " << format_datetime(start_time_) << "\n结束时间: " << format_datetime(end)
            << "\n总耗时: " << fixed(total, 2) << "秒\n输入文件: " << well_data_json_
            << "\n执行状态: " << (success ? "成功" : "失败") << "\n";
  std::cout << "\n步骤执行详情:\n";
  for (const auto& e : steps_log_) {
    // A failed input check is logged with the default duration 0 and shows no time; a duration of
    // 1.5 shows as " (1.50s)".
    std::string duration_str = e.duration > 0 ? " (" + fixed(e.duration, 2) + "s)" : "";
    std::cout << "  [" << e.timestamp << "] " << status_symbol(e.status) << " " << e.step << ": " << e.message
              << duration_str << "\n";
  }
  if (!generated_files_.empty()) {
    std::cout << "\n生成的文件:\n";
    for (const auto& f : generated_files_) {
      auto size = file_size_of(f);
      if (path_exists(f) && size) std::cout << "  [成功] " << f << " (" << *size << " bytes)\n";
      else std::cout << "  [失败] " << f << " (未生成)\n";
    }
  }
  std::cout << "\n" << kRule60 << std::endl;
}

namespace driver {

int main() {
  std::cout << "井身结构图生成主程序\n" << std::string(50, '=') << std::endl;
  const auto& args = process_args();
  const std::string path = args.size() > 1 ? args[1] : "well_data.json";
  if (!path_exists(path)) {
    // The argument list may be empty, so a fixed name stands in for args[0]; otherwise the folder
    // is dropped and "bin/well" is shown as "well".
    std::string command = args.empty() ? "well_structure" : std::filesystem::path(args[0]).filename().string();
    std::cout << "错误: 输入文件 '" << path << "' 不存在\n使用方法: " << command << " <well_data.json>\n示例: "
              << command << " well_data.json" << std::endl;
    return 1;
  }
  try {
    WellStructurePipeline pipeline(path);
    if (pipeline.run_pipeline()) {
      std::cout << "\n井身结构图生成完成！\n请查看生成的文件:\n";
      for (const auto& f : pipeline.generated_files())
        if (path_exists(f)) std::cout << "  " << f << "\n";
      std::cout.flush();
      return 0;
    }
    std::cout << "\n井身结构图生成失败！\n请检查错误信息并重试" << std::endl;
    return 1;
  } catch (const UserInterrupt&) {
    std::cout << "\n用户中断执行" << std::endl;
    return 1;
  } catch (const ProcessExit&) {
    // Handlers are tried in order, so this one must stay ahead of the std::exception handler for a
    // request to end the process to pass on whatever its base class is.
    throw;
  } catch (const std::exception& e) {
    std::cout << "\n程序执行异常: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace driver
}  // namespace well
