#include <gtest/gtest.h>

#include <stdexcept>

#include "main.h"
#include "process.h"
#include "test_support.h"

namespace well {
namespace {

using test::TempWorkDir;
using test::write_file;

// Stages that only write their output files, so the driver logic runs alone.
void fake_all_stages(WellStructurePipeline& p, std::vector<std::vector<std::string>>* seen_args = nullptr) {
  auto writer = [seen_args](std::vector<std::string> files) {
    return [files, seen_args] {
      if (seen_args) seen_args->push_back(process_args());
      for (const auto& f : files) write_file(f, "x");
    };
  };
  p.set_stage_entry("data_process", writer({"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv",
                                            "hole_sections.csv", "casing_sections.csv", "hole_sections_raw.csv",
                                            "casing_sections_raw.csv"}));
  p.set_stage_entry("print_inf", writer({"well_info.png"}));
  p.set_stage_entry("location", writer({"location.csv"}));
  p.set_stage_entry("plot", writer({"well_structure_plot.png"}));
}

TEST(Driver, MissingDocumentGivesUsageAndStatusOne) {
  TempWorkDir dir;
  auto r = test::run_executable("well_structure", {"nope.json", "ignored"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "井身结构图生成主程序\n" + std::string(50, '=') +
                "\n错误: 输入文件 'nope.json' 不存在\n使用方法: well_structure <well_data.json>\n"
                "示例: well_structure well_data.json\n");
}

TEST(Driver, AllStepsPassWithArgumentListsAndSummary) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  process_args() = {"well_structure", "doc.json"};
  WellStructurePipeline p("doc.json");
  std::vector<std::vector<std::string>> seen;
  fake_all_stages(p, &seen);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(p.run_pipeline());
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"main", "doc.json"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"main"}));
  EXPECT_EQ(seen[3], (std::vector<std::string>{"main", "doc.json"}));
  EXPECT_EQ(process_args(), (std::vector<std::string>{"well_structure", "doc.json"}));
  EXPECT_NE(out.find("[执行] 模块: print_inf (无参数)"), std::string::npos);
  EXPECT_NE(out.find("[执行] 模块: location (参数: doc.json)"), std::string::npos);
  EXPECT_NE(out.find("执行状态: 成功"), std::string::npos);
  EXPECT_NE(out.find("  [成功] well_structure_plot.png (1 bytes)"), std::string::npos);
  EXPECT_EQ(p.generated_files().size(), 8u);
}

TEST(Driver, FailedStepStopsTheRunAndIsLogged) {
  struct Case {
    const char* name;
    std::function<void(WellStructurePipeline&)> setup;
    const char* log_message;
  };
  const Case cases[] = {
      {"stage throws", [](WellStructurePipeline& p) { p.set_stage_entry("location", [] { throw std::runtime_error("boom"); }); },
       "脚本执行失败，耗时 "},
      {"stage writes nothing", [](WellStructurePipeline& p) { p.set_stage_entry("location", [] {}); }, "输出文件检查失败"},
  };
  for (const auto& c : cases) {
    TempWorkDir dir;
    write_file("doc.json", "{}");
    WellStructurePipeline p("doc.json");
    fake_all_stages(p);
    c.setup(p);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.run_pipeline()) << c.name;
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(p.steps_log().size(), 3u) << c.name;
    EXPECT_EQ(p.steps_log()[2].status, "error");
    EXPECT_EQ(p.steps_log()[2].message.rfind(c.log_message, 0), 0u) << p.steps_log()[2].message;
    EXPECT_NE(out.find("步骤 location 失败，流水线终止"), std::string::npos);
    EXPECT_NE(out.find("执行状态: 失败"), std::string::npos);
    EXPECT_EQ(out.find("[执行] 模块: plot"), std::string::npos) << "no step after the failure";
    // The files of the steps that passed are still listed.
    EXPECT_NE(out.find("  [成功] well_info.png (1 bytes)"), std::string::npos);
  }
}

TEST(Driver, MissingInputIsLoggedWithoutDuration) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  WellStructurePipeline p("doc.json");
  fake_all_stages(p);
  p.set_stage_entry("data_process", [] { write_file("stratigraphy.csv", "x"); });
  testing::internal::CaptureStdout();
  EXPECT_FALSE(p.run_pipeline());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[失败] 缺少输出文件: drilling_fluid_pressure.csv, deviationData.csv, hole_sections.csv, "
                     "casing_sections.csv"),
            std::string::npos);
  // Old outputs of an earlier run satisfy the checks: only inputs matter here.
  write_file("drilling_fluid_pressure.csv", "x");
  write_file("deviationData.csv", "x");
  write_file("hole_sections.csv", "x");
  write_file("casing_sections.csv", "x");
  WellStructurePipeline q("doc.json");
  fake_all_stages(q);
  q.set_stage_entry("data_process", [] {});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(q.run_pipeline());
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[失败] 缺少输入文件: hole_sections_raw.csv, casing_sections_raw.csv"), std::string::npos);
  ASSERT_EQ(q.steps_log().size(), 2u);
  EXPECT_EQ(q.steps_log()[1].duration, 0.0);
  EXPECT_NE(out.find("print_inf: 输入文件检查失败\n"), std::string::npos) << "no duration suffix";
}

TEST(Driver, ProcessExitPassesThroughAndArgumentsAreRestored) {
  TempWorkDir dir;
  write_file("doc.json", "{}");
  process_args() = {"prog", "doc.json"};
  WellStructurePipeline p("doc.json");
  p.set_stage_entry("data_process", [] { throw ProcessExit{1}; });
  testing::internal::CaptureStdout();
  EXPECT_THROW(p.run_pipeline(), ProcessExit);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("流水线执行总结"), std::string::npos);
  EXPECT_TRUE(p.steps_log().empty());
  EXPECT_EQ(process_args(), (std::vector<std::string>{"prog", "doc.json"}));
}

}  // namespace
}  // namespace well
