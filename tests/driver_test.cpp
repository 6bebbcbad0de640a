// The pipeline driver with stand-in stages: step order, what each stage is
// given, the input and output checks (an output must be renewed by this
// run), the log, the summary and the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "files.h"
#include "main/pipeline.h"
#include "os.h"
#include "test_support.h"

namespace well {
namespace {

using test::TempWorkDir;
using test::write_file;

const std::vector<std::string> kDataOutputs = {"stratigraphy.csv",      "drilling_fluid_pressure.csv",
                                               "deviationData.csv",     "hole_sections.csv",
                                               "casing_sections.csv",   "design_check.csv",
                                               "hole_sections_raw.csv", "casing_sections_raw.csv"};

// A stand-in stage that writes its files and succeeds, noting the document it was given.
WellStructurePipeline::StageEntry writer(std::vector<std::string> files, std::vector<std::string>* seen = nullptr) {
  return [files, seen](const StageContext& context) {
    if (seen) seen->push_back(context.document);
    // As the stages write: a new file moved over the old one.
    for (const auto& f : files) write_file_atomically(context.file(f.c_str()), "x");
    return StageResult::success();
  };
}

void fake_all_stages(WellStructurePipeline& p, std::vector<std::string>* seen = nullptr) {
  p.set_stage_entry("data_process", writer(kDataOutputs, seen));
  p.set_stage_entry("print_inf", writer({"well_info.png"}, seen));
  p.set_stage_entry("location", writer({"location.csv"}, seen));
  p.set_stage_entry("plot", writer({"well_structure_plot.png"}, seen));
}

struct DriverRun {
  std::ostringstream out, err;
  StageContext context{{}, "doc.json", {}, out, err, Interrupt()};
};

TEST(Driver, MissingDocumentGivesUsageAndStatusOne) {
  TempWorkDir dir;
  auto r = test::run_executable("well_structure", {"nope.json", "ignored"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "井身结构图生成主程序\n" + std::string(50, '=') +
                       "\n错误: 输入文件 'nope.json' 不存在\n使用方法: well_structure <well_data.json>\n"
                       "示例: well_structure well_data.json\n");
}

// Started without a document (a double-click) in a folder without
// well_data.json, the program says where the examples are and how to see
// its options, and exits at once: its output is no console window of its own.
TEST(Driver, WithoutDocumentPointsToTheExamplesAndTheHelp) {
  TempWorkDir dir;
  const auto r = test::run_executable("well_structure");
  EXPECT_EQ(r.status, 1);
  const std::string start = "井身结构图生成主程序\n" + std::string(50, '=') +
                            "\n错误: 输入文件 'well_data.json' 不存在\n使用方法: well_structure <well_data.json>\n"
                            "示例: well_structure well_data.json\n"
                            "提示: 把井数据文件拖到 well_structure 程序图标上即可处理，输出写入该文件所在的目录\n"
                            "示例文档: ";
  ASSERT_EQ(r.out.rfind(start, 0), 0u) << r.out;
  const std::string rest = r.out.substr(start.size());
  const std::string examples = rest.substr(0, rest.find('\n'));
  // The folder itself, written as the system writes folders ("examples\\" on Windows).
  ASSERT_FALSE(examples.empty());
  EXPECT_EQ(examples.back(), static_cast<char>(std::filesystem::path::preferred_separator)) << examples;
  const auto shown = os::file_identity(os::from_utf8(examples.substr(0, examples.size() - 1)));
  ASSERT_TRUE(shown.has_value()) << examples;
  EXPECT_EQ(shown, os::file_identity(test::source_path("examples"))) << examples;
  EXPECT_EQ(rest.substr(examples.size()), "\n全部选项: well_structure --help\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::folder_entries(), std::vector<std::string>{});
}

// A document in another folder, given by its absolute path (as Explorer
// passes a document dropped on the program) or a relative one, is processed
// in its own folder: every output is written beside it, nothing in the
// working directory.
TEST(Driver, DocumentInAnotherFolderGetsItsOutputsBesideIt) {
  struct Case {
    const char* name;
    const char* example;
    bool absolute;
    std::vector<std::string> extra;  // besides the outputs every run writes
  };
  const Case cases[] = {
      {"absolute path, straight well rewritten", "straight_well.json", true, {"我的 井_backup.json"}},
      {"relative path", "deviated_well.json", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    const std::filesystem::path folder = os::from_utf8("井 数据");
    std::filesystem::create_directories(dir.path() / "work");
    std::filesystem::create_directories(dir.path() / folder);
    std::filesystem::copy_file(test::source_path(std::string("examples/") + c.example),
                               dir.path() / folder / os::from_utf8("我的 井.json"));
    std::filesystem::current_path(dir.path() / "work");
    const std::filesystem::path document = c.absolute ? dir.path() / folder / os::from_utf8("我的 井.json")
                                                      : ".." / folder / os::from_utf8("我的 井.json");
    const auto r = test::run_executable("well_structure", {os::to_utf8(document)});
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> expected = {"casing_sections.csv",
                                         "casing_sections_raw.csv",
                                         "deviationData.csv",
                                         "deviationData_raw.csv",
                                         "design_check.csv",
                                         "drilling_fluid_pressure.csv",
                                         "drilling_fluid_pressure_raw.csv",
                                         "hole_sections.csv",
                                         "hole_sections_raw.csv",
                                         "location.csv",
                                         "stratigraphy.csv",
                                         "stratigraphy_raw.csv",
                                         "well_info.png",
                                         "well_structure_plot.png",
                                         "well_structure_report.md",
                                         "我的 井.json"};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::folder_entries(dir.path() / folder), expected);
    EXPECT_EQ(test::folder_entries(), std::vector<std::string>{});
    // The last line says where the files are.
    const std::string last = "\n输出目录: " + os::to_utf8(document.parent_path()) + "\n";
    EXPECT_EQ(r.out.size() >= last.size() ? r.out.substr(r.out.size() - last.size()) : r.out, last);
    EXPECT_NE(r.out.find("井身结构图生成完成！"), std::string::npos) << r.out;
    std::filesystem::current_path(dir.path());
  }
}

// Every program answers --help and --version, and refuses an unknown option
// with its usage instead of taking it for a document.
TEST(CommandLine, HelpVersionAndUnknownOptions) {
  TempWorkDir dir;
  for (const char* program : {"well_structure", "data_process", "print_inf", "location", "plot_well"}) {
    SCOPED_TRACE(program);
    const auto help = test::run_executable(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("用法: ") + program + " [选项] [井数据文件]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(std::string("示例: ") + program + " well_data.json\n"), std::string::npos);
    const auto version = test::run_executable(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string(program) + " ", 0), 0u) << version.out;
    const auto unknown = test::run_executable(program, {"--colour"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out.rfind("错误: 未知的选项或参数: --colour\n用法: ", 0), 0u) << unknown.out;
  }
  // Only the programs that draw take the picture options.
  EXPECT_EQ(test::run_executable("location", {"--svg"}).status, 1);
  EXPECT_NE(test::run_executable("plot_well", {"--help"}).out.find("--no-show"), std::string::npos);
  EXPECT_EQ(test::run_executable("data_process", {"--help"}).out.find("--no-show"), std::string::npos);
}

// A wrong option value is named in Chinese, never in the parser's English.
TEST(CommandLine, WrongValuesAreNamedInChinese) {
  TempWorkDir dir;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--batch", "w", "--jobs", "abc"}, "错误: 命令行参数无效: --jobs 的值应为 1 到 256 之间的整数\n"},
      {{"--batch", "w", "--jobs", "0"}, "错误: 命令行参数无效: --jobs 的值应为 1 到 256 之间的整数\n"},
      {{"--batch", "w", "--out"}, "错误: 命令行参数无效: 选项 --out 缺少取值\n"},
  };
  for (const auto& [args, first_line] : cases) {
    const auto r = test::run_executable("well_structure", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(first_line + "用法: ", 0), 0u) << r.out;
  }
}

TEST(Driver, AllStepsPassWithTheirDocumentsAndSummary) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  DriverRun run;
  WellStructurePipeline p(run.context);
  std::vector<std::string> seen;
  fake_all_stages(p, &seen);
  EXPECT_TRUE(p.run_pipeline());
  const std::string out = run.out.str();
  // The information image is never given the document.
  EXPECT_EQ(seen, (std::vector<std::string>{"doc.json", "", "doc.json", "doc.json"}));
  EXPECT_NE(out.find("[执行] 模块: print_inf (无参数)"), std::string::npos);
  EXPECT_NE(out.find("[执行] 模块: location (参数: doc.json)"), std::string::npos);
  EXPECT_NE(out.find("执行状态: 成功"), std::string::npos);
  EXPECT_NE(out.find("  [成功] well_structure_plot.png (1 bytes)"), std::string::npos);
  EXPECT_EQ(out.find("之前运行留下的文件"), std::string::npos);
  EXPECT_EQ(p.generated_files().size(), 9u);
}

TEST(Driver, FailedStepStopsTheRunAndIsLogged) {
  struct Case {
    const char* name;
    WellStructurePipeline::StageEntry location;
    const char* check_line;
    const char* log_message;
  };
  const Case cases[] = {
      {"stage fails", [](const StageContext&) { return StageResult::failure("轨迹点生成", "boom"); },
       "[失败] 执行模块 location 时发生异常: boom", "脚本执行失败，耗时 "},
      {"stage writes nothing", [](const StageContext&) { return StageResult::success(); },
       "[失败] 缺少输出文件: location.csv", "输出文件检查失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    write_file("doc.json", "{}");
    DriverRun run;
    WellStructurePipeline p(run.context);
    fake_all_stages(p);
    p.set_stage_entry("location", c.location);
    EXPECT_FALSE(p.run_pipeline());
    const std::string out = run.out.str();
    ASSERT_EQ(p.steps_log().size(), 3u);
    EXPECT_EQ(p.steps_log()[2].status, "error");
    EXPECT_EQ(p.steps_log()[2].message.rfind(c.log_message, 0), 0u) << p.steps_log()[2].message;
    EXPECT_NE(out.find(c.check_line), std::string::npos) << out;
    EXPECT_NE(out.find("步骤 location 失败，流水线终止"), std::string::npos);
    EXPECT_NE(out.find("执行状态: 失败"), std::string::npos);
    EXPECT_EQ(out.find("[执行] 模块: plot"), std::string::npos) << "no step after the failure";
    // The files of the steps that passed are still listed.
    EXPECT_NE(out.find("  [成功] well_info.png (1 bytes)"), std::string::npos);
  }
}

// An earlier run's output that a stage leaves in place is not this run's:
// the step fails naming it, and the summary lists what is stale.
TEST(Driver, OutputOfAnEarlierRunFailsTheStep) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  write_file("location.csv", "earlier well");
  write_file("well_structure_plot.png", "earlier picture");
  DriverRun run;
  WellStructurePipeline p(run.context);
  fake_all_stages(p);
  p.set_stage_entry("location", [](const StageContext&) { return StageResult::success(); });
  EXPECT_FALSE(p.run_pipeline());
  const std::string out = run.out.str();
  EXPECT_NE(out.find("[失败] location.csv 未更新（保留的是之前运行的文件）"), std::string::npos) << out;
  EXPECT_EQ(p.steps_log().back().message, "输出文件检查失败：输出文件未更新");
  EXPECT_NE(out.find("之前运行留下的文件（本次未更新，不属于本次结果）:\n  [过期] location.csv\n"
                     "  [过期] well_structure_plot.png\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("[成功] location.csv"), std::string::npos);
  EXPECT_EQ(test::read_file("location.csv"), "earlier well") << "earlier files are kept for the user";
}

TEST(Driver, MissingInputIsLoggedWithoutDuration) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  DriverRun run;
  WellStructurePipeline p(run.context);
  fake_all_stages(p);
  p.set_stage_entry("data_process", writer({"stratigraphy.csv"}));
  EXPECT_FALSE(p.run_pipeline());
  EXPECT_NE(run.out.str().find("[失败] 缺少输出文件: drilling_fluid_pressure.csv, deviationData.csv, "
                               "hole_sections.csv, casing_sections.csv, design_check.csv"),
            std::string::npos);

  DriverRun second;
  WellStructurePipeline q(second.context);
  fake_all_stages(q);
  q.set_stage_entry("data_process", writer({"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv",
                                            "hole_sections.csv", "casing_sections.csv", "design_check.csv"}));
  EXPECT_FALSE(q.run_pipeline());
  const std::string out = second.out.str();
  EXPECT_NE(out.find("[失败] 缺少输入文件: hole_sections_raw.csv, casing_sections_raw.csv"), std::string::npos);
  ASSERT_EQ(q.steps_log().size(), 2u);
  EXPECT_EQ(q.steps_log()[1].duration, 0.0);
  EXPECT_NE(out.find("print_inf: 输入文件检查失败\n"), std::string::npos) << "no duration suffix";
}

// The data stage's failure ends the program: no log entry, no summary.
TEST(Driver, DataStageFailureEndsTheRun) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  DriverRun run;
  WellStructurePipeline p(run.context);
  fake_all_stages(p);
  p.set_stage_entry("data_process", [](const StageContext&) { return StageResult::failure("流水线执行", "x", true); });
  EXPECT_FALSE(p.run_pipeline());
  EXPECT_TRUE(p.run_ended());
  EXPECT_EQ(run.out.str().find("流水线执行总结"), std::string::npos);
  EXPECT_EQ(run.out.str().find("步骤 data_process 失败"), std::string::npos);
  EXPECT_TRUE(p.steps_log().empty());
}

}  // namespace
}  // namespace well
