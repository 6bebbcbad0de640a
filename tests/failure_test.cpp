// The whole program when things go wrong: a failing run in a folder that
// holds an earlier run's outputs, broken folders and documents, a read-only
// folder, a full disk, and a kill during the straight-well write-back. Every
// failure must end with status 1, say why, and never list an earlier file as
// made by this run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "json_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_executable;
using test::source_path;
using test::TempWorkDir;
using test::write_file;

const char* const kOutputs[] = {"stratigraphy.csv",  "drilling_fluid_pressure.csv", "deviationData.csv",
                                "hole_sections.csv", "casing_sections.csv",         "well_info.png",
                                "location.csv",      "well_structure_plot.png"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Json example(const char* name) { return parse_json_text(read_file(source_path(std::string("examples/") + name))); }

// No output the run did not make is listed as made, and the run does not
// claim success.
void expect_honest_failure(const test::RunResult& r, const std::string& message) {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, message)) << "expected: " << message << "\n" << r.out;
  EXPECT_FALSE(contains(r.out, "井身结构图生成完成"));
  EXPECT_TRUE(r.err.find("Sanitizer") == std::string::npos && r.err.find("Segmentation") == std::string::npos) << r.err;
}

void expect_not_listed_as_made(const test::RunResult& r, const std::string& file) {
  EXPECT_FALSE(contains(r.out, "[成功] " + file + " (")) << file << " is an earlier run's\n" << r.out;
}

struct AfterGoodRun {
  const char* title;
  std::function<void(Json&)> change;  // the second document
  std::function<void()> prepare;      // the folder before the second run
  const char* message;
  const char* stale;  // an earlier file the failing stage leaves in place
};

TEST(FailingRunAfterAGoodOne, NeverPassesOffTheEarlierFiles) {
  const AfterGoodRun cases[] = {
      {"data stage: phase 1 fails with an earlier raw file present", [](Json& d) { d.erase("deviationData"); }, nullptr,
       "❌ 数据处理未完成: 井眼轨迹原始数据提取: ", "deviationData.csv"},
      {"data stage: stratigraphy missing", [](Json& d) { d.erase("stratigraphy"); }, nullptr,
       "❌ 流水线执行失败: JSON数据中缺少 'stratigraphy' 字段", "stratigraphy.csv"},
      {"information image: a folder where the picture goes", [](Json&) {},
       [] {
         fs::remove("well_info.png");
         fs::create_directory("well_info.png");
       },
       "Is a directory", "well_info.png"},
      {"trajectory: no A-B distance",
       [](Json& d) {
         d["deviationData"].erase("DistanceAB_m");
         d["deviationData"]["targetPointB_m"] = nullptr;
       },
       nullptr, "❌ 轨迹点生成失败: 井斜参数 AB点距离 没有映射值", "location.csv"},
      {"plot: a pilot hole top that is no number",
       [](Json& d) { d["wellboreStructure"]["pilotHoleGuideLine"]["topDepth_m"] = "abc"; }, nullptr,
       "❌ 绘图失败: wellboreStructure.pilotHoleGuideLine.topDepth_m 应为数字，实际为文本 \"abc\"",
       "well_structure_plot.png"},
      {"data stage: a folder where the report goes", [](Json&) {},
       [] {
         fs::remove("well_structure_report.md");
         fs::create_directory("well_structure_report.md");
       },
       "❌ 数据处理未完成: 保存报告失败: [Errno 21] Is a directory", "well_structure_report.md"},
      {"trajectory and plot: a deviated well without its kickoff",
       [](Json& d) {
         d["wellType"] = "deviated well";
         d["deviationData"].erase("kickoffPoint_m");
       },
       nullptr, "❌ 轨迹点生成失败: deviated well 缺少必要的deviationData字段: ['kickoffPoint_m']", "location.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Json doc = example("horizontal_well.json");
    write_file("well_data.json", dump_json_pretty(doc));
    ASSERT_EQ(run_executable("well_structure").status, 0);
    c.change(doc);
    write_file("well_data.json", dump_json_pretty(doc));
    if (c.prepare) c.prepare();
    const auto r = run_executable("well_structure");
    expect_honest_failure(r, c.message);
    // The run's last line states the cause in the stage's own words, after
    // the earlier run's files it names (a data stage failure too).
    const std::string last_line = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    std::string cause = c.message;
    if (cause.rfind("❌ ", 0) == 0) cause = cause.substr(cause.find(": ") + 2);
    EXPECT_EQ(last_line.rfind("失败原因（", 0), 0u) << last_line;
    EXPECT_TRUE(contains(last_line, cause)) << last_line;
    for (const char* f : kOutputs) {
      if (std::string(f) == c.stale) expect_not_listed_as_made(r, f);
    }
    // The standalone stages fail the same way.
    if (std::string(c.stale) == "location.csv") {
      EXPECT_EQ(run_executable("location").status, 1);
    }
    if (std::string(c.stale) == "well_structure_plot.png") {
      EXPECT_EQ(run_executable("plot_well").status, 1);
    }
  }
}

// The trajectory and plot stages decide the well type by one rule: a well
// neither can build is refused by both, never drawn as another well.
TEST(FailingStages, BuildTheSameWellOrFailTogether) {
  TempWorkDir dir;
  Json doc = example("deviated_well.json");
  doc["deviationData"].erase("kickoffPoint_m");
  write_file("well_data.json", dump_json_pretty(doc));
  ASSERT_EQ(run_executable("data_process").status, 0);
  const std::string reason = "deviated well 缺少必要的deviationData字段: ['kickoffPoint_m']";
  for (const char* stage : {"location", "plot_well"}) {
    const auto r = run_executable(stage);
    EXPECT_EQ(r.status, 1) << stage;
    EXPECT_TRUE(contains(r.out, reason)) << stage << "\n" << r.out;
  }
}

// The stand-alone data stage fails when one of its files was not made, naming
// the member at fault, as the whole program does.
TEST(FailingStages, DataStageAloneFailsOnAnUnmadeFile) {
  TempWorkDir dir;
  Json doc = example("deviated_well.json");
  doc["wellboreStructure"]["casingSections"][1]["bottomDepth_m"] = "2455m";
  write_file("well_data.json", dump_json_pretty(doc));
  const auto alone = run_executable("data_process");
  EXPECT_EQ(alone.status, 1) << alone.out;
  const std::string cause = "wellboreStructure.casingSections[1].bottomDepth_m";
  EXPECT_TRUE(contains(alone.out, "❌ 数据处理未完成: 套管段原始数据提取: " + cause)) << alone.out;
  const auto whole = run_executable("well_structure");
  EXPECT_EQ(whole.status, 1);
  EXPECT_TRUE(contains(whole.out, "❌ 数据处理未完成: 套管段原始数据提取: " + cause)) << whole.out;
  EXPECT_FALSE(contains(whole.out, "[成功] 模块 data_process")) << "never success, then failure";
}

// Files an earlier run left are named whenever a run ends: after a fatal
// data stage failure, and for vector copies this run was not asked for.
TEST(FailingStages, EarlierFilesAreNamedHoweverTheRunEnds) {
  TempWorkDir dir;
  Json doc = example("horizontal_well.json");
  write_file("well_data.json", dump_json_pretty(doc));
  ASSERT_EQ(run_executable("well_structure", {"--svg"}).status, 0);
  const auto plain = run_executable("well_structure");
  ASSERT_EQ(plain.status, 0) << plain.out;
  EXPECT_TRUE(contains(plain.out,
                       "  [过期] well_info.svg\n  [过期] well_plan_view.svg\n  [过期] well_structure_plot.svg\n"
                       "  [过期] well_vertical_section.svg\n"))
      << plain.out;
  doc.erase("stratigraphy");
  write_file("well_data.json", dump_json_pretty(doc));
  const auto fatal = run_executable("well_structure");
  EXPECT_EQ(fatal.status, 1);
  EXPECT_TRUE(contains(fatal.out, "之前运行留下的文件（本次未更新，不属于本次结果）:\n")) << fatal.out;
  EXPECT_TRUE(contains(fatal.out, "  [过期] stratigraphy.csv\n")) << fatal.out;
  EXPECT_TRUE(fatal.out.ends_with("\n失败原因（data_process）: JSON数据中缺少 'stratigraphy' 字段\n")) << fatal.out;
}

TEST(BrokenDocuments, EndWithTheirReasonAndStatusOne) {
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"{\"wellType\": \"straight well\", \"stratigraphy\": [", "井数据加载失败: JSON 格式错误（第1行第"},
      {"\xEF\xBB\xBF{}", "井数据加载失败: 文档以 UTF-8 字节顺序标记（BOM）开头"},
      {std::string("\xFF\xFE{\0}\0", 6), "井数据加载失败: "},
      {"{} trailing", "井数据加载失败: JSON 格式错误（第1行第"},
      {"{\"totalDepth_m\": NaN}", "井数据加载失败: JSON 格式错误（第1行第"},
      {"", "井数据加载失败: JSON 格式错误（第1行第"},
      {"{\"legendConfig\": {\"Key\": " + nested + "}}", "井数据加载失败: JSON嵌套层数超过上限 256 层"},
      {std::string(17 * 1024 * 1024, ' ') + "{}",
       "井数据加载失败: 文档 'well_data.json' 有 17825794 字节，超过井数据文档的上限 16 MB"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document.substr(0, 40));
    TempWorkDir dir;
    write_file("well_data.json", document);
    const auto r = run_executable("well_structure");
    expect_honest_failure(r, message);
    // The reason is the last thing said, not a missing member of an empty document.
    EXPECT_FALSE(contains(r.out, "JSON数据中缺少 'stratigraphy' 字段"));
    EXPECT_EQ(read_file("well_data.json"), document);
    for (const char* stage : {"location", "plot_well"}) EXPECT_EQ(run_executable(stage).status, 1) << stage;
  }
}

// A device or a pipe in place of the document is refused at once: read, it
// would never end or never begin.
TEST(BrokenDocuments, DevicesAndPipesAreRefusedAtOnce) {
  TempWorkDir dir;
  ASSERT_EQ(mkfifo("pipe.json", 0600), 0);
  for (const std::string document : {"/dev/zero", "pipe.json"}) {
    const auto r = test::run_command("timeout 60 " + test::executable_path("data_process") + " " + document);
    EXPECT_EQ(r.status, 1) << document << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "'" + document + "' 不是普通文件（设备、管道或套接字），不能作为井数据文档读取"))
        << r.out;
  }
  // Named to a batch, they fail their wells the same way.
  const auto batch = test::run_command("timeout 60 " + test::executable_path("well_structure") +
                                       " --batch /dev/zero pipe.json --out results");
  EXPECT_EQ(batch.status, 1) << batch.out;
  EXPECT_TRUE(contains(batch.out, "'/dev/zero' 不是普通文件")) << batch.out;
  EXPECT_TRUE(contains(batch.out, "'pipe.json' 不是普通文件")) << batch.out;
}

TEST(BrokenFolders, MissingFolderAndFolderInPlaceOfTheDocument) {
  TempWorkDir dir;
  auto r = run_executable("well_structure", {"no/such/folder/well.json"});
  expect_honest_failure(r, "错误: 输入文件 'no/such/folder/well.json' 不存在");
  fs::create_directory("well_data.json");
  r = run_executable("well_structure");
  expect_honest_failure(r, "井数据加载失败: [Errno 21] Is a directory: 'well_data.json'");
  for (const char* stage : {"data_process", "location", "plot_well"}) {
    r = run_executable(stage);
    EXPECT_EQ(r.status, 1) << stage << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "Is a directory")) << stage << "\n" << r.out;
  }
}

TEST(BrokenFolders, ReadOnlyFolderAsAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a stage as nobody";
  WELL_REQUIRE_TOOL(test::tool_on_path("setpriv"), "setpriv (Debian package util-linux)");
  TempWorkDir dir;
  write_file("well_data.json", read_file(source_path("examples/deviated_well.json")));
  fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const auto r = test::run_command("setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                   test::shell_quote(test::executable_path("well_structure")));
  expect_honest_failure(r, "导出原始CSV文件失败: [Errno 13] Permission denied: 'stratigraphy_raw.csv'");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// A PNG is complete when it ends with its IEND chunk; a CSV file when its
// last row is ended.
bool complete(const fs::path& file) {
  const std::string bytes = read_file(file);
  if (file.extension() == ".png") return bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
  if (file.extension() == ".csv") return bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
  return true;
}

class TmpfsFolder {
 public:
  explicit TmpfsFolder(const std::string& size) : path_(fs::current_path() / "disk") {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TmpfsFolder() {
    if (mounted_) ::umount(path_.c_str());
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool mounted_ = false;
};

TEST(FullDisk, EveryFailureSaysSoAndLeavesNoPartialFile) {
  const std::pair<const char*, bool> sizes[] = {
      {"24k", false}, {"80k", false}, {"160k", false}, {"260k", false}, {"4m", true}};
  for (const auto& [size, fits] : sizes) {
    SCOPED_TRACE(size);
    TempWorkDir dir;
    TmpfsFolder disk(size);
    WELL_REQUIRE_TOOL(disk.mounted(), "a tmpfs mount (needs root)");
    fs::current_path(disk.path());
    write_file("well_data.json", read_file(source_path("examples/horizontal_well.json")));
    const auto r = run_executable("well_structure");
    if (fits) {
      EXPECT_EQ(r.status, 0) << r.out;
    } else {
      expect_honest_failure(r, "No space left on device");
    }
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.front() == '.' && name.size() > 4 && name.ends_with(".tmp")) << "temporary " << name;
      EXPECT_TRUE(complete(entry.path())) << name << " is cut short";
    }
    fs::current_path(dir.path());
  }
}

// The document on disk is always either the user's original or the complete
// normalised form, wherever the program is killed.
TEST(WriteBack, KillAtAnyMomentNeverDamagesTheDocument) {
  Json doc = example("straight_well.json");
  Json bulk = Json::array();
  for (int i = 0; i < 200000; ++i) bulk.push_back(i * 0.5);
  doc["attachments"] = bulk;  // a large document makes the write-back take a while
  const std::string original = dump_json_pretty(doc) + "\n ";
  std::string normalised;
  {
    TempWorkDir dir;
    write_file("well_data.json", original);
    ASSERT_EQ(run_executable("data_process").status, 0);
    normalised = read_file("well_data.json");
    ASSERT_NE(normalised, original);
  }
  std::mt19937 random(12345);
  int killed_midway = 0;
  for (int attempt = 0; attempt < 25; ++attempt) {
    TempWorkDir dir;
    write_file("well_data.json", original);
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string exe = test::executable_path("data_process");
      std::freopen("/dev/null", "w", stdout);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = read_file("well_data.json");
    EXPECT_TRUE(now == original || now == normalised) << "attempt " << attempt << ": " << now.size() << " bytes";
    if (fs::exists("well_data_backup.json") && now == original) ++killed_midway;
  }
  RecordProperty("killed_between_backup_and_rewrite", killed_midway);
}

}  // namespace
}  // namespace well
