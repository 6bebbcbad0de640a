// Batch runs of the whole program: a folder with good, failing, broken and
// crashing wells gives one summary row per document, a folder per well, the
// right exit status, and a gallery whose every picture loads in a browser.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "csv.h"
#include "json_io.h"
#include "png_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_command;
using test::shell_quote;
using test::TempWorkDir;
using test::write_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string read_file_or_empty(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? read_file(path) : std::string();
}

std::string file_url(const fs::path& path) {
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      url += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// A worker that dies on any well whose folder has "crash" in its name and
// hands every other well to the real worker.
const char* const kCrashingWorker = R"(#!/bin/sh
while IFS= read -r line; do
  case "$line" in *crash*) kill -SEGV $$ ;; esac
  printf '%s\n' "$line" | "$REAL_WORKER" --batch-worker "$@"
done
)";

test::RunResult batch(const std::string& args, bool crashing_worker = false) {
  std::string env;
  if (crashing_worker) {
    write_file("worker.sh", kCrashingWorker);
    fs::permissions("worker.sh", fs::perms::owner_all);
    env = "WELL_BATCH_WORKER=" + shell_quote((fs::current_path() / "worker.sh").string()) +
          " REAL_WORKER=" + shell_quote(test::executable_path("well_structure")) + " ";
  }
  return run_command(env + shell_quote(test::executable_path("well_structure")) + " " + args);
}

std::map<std::string, CsvRecord> summary_rows(const fs::path& file) {
  std::map<std::string, CsvRecord> rows;
  const CsvRecords records = read_csv_records(file);
  for (const auto& row : records.rows()) rows.emplace(row.at("输出目录"), row);
  return rows;
}

void write_wells() {
  fs::create_directories("wells");
  for (const char* name : {"straight_well", "deviated_well", "horizontal_well"})
    write_file(fs::path("wells") / (std::string(name) + ".json"),
               read_file(test::source_path(std::string("examples/") + name + ".json")));
  write_file("wells/no_strata.json", R"({"wellName": "无地层井", "wellType": "straight well", "totalDepth_m": 1000})");
  write_file("wells/not_json.json", "this is no document");
  write_file("wells/crash_well.json", read_file(test::source_path("examples/straight_well.json")));
  write_file("wells/notes.txt", "not a document");
}

TEST(Batch, EveryDocumentGetsARowAFolderAndAnHonestStatus) {
  TempWorkDir dir;
  write_wells();
  const auto r = batch("--batch wells --out out --jobs 2 --pdf", true);
  EXPECT_EQ(r.status, 1) << r.out;
  const auto rows = summary_rows("out/batch_summary.csv");
  ASSERT_EQ(rows.size(), 6u) << r.out;
  for (const char* good : {"straight_well", "deviated_well", "horizontal_well"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(rows.at(good).at("状态"), "成功");
    for (const char* f : {"well_structure_plot.png", "well_structure_plot.pdf", "well_info.png", "thumb_plot.png"})
      EXPECT_TRUE(fs::exists(fs::path("out") / good / f)) << f;
    // Made while the pictures were written, the thumbnails are those of the files.
    for (const auto& [picture, thumbnail] :
         {std::pair{"well_structure_plot.png", "thumb_plot.png"}, {"well_info.png", "thumb_info.png"}}) {
      const RgbaImage thumb = read_png(os::to_utf8(fs::path("out") / good / thumbnail));
      EXPECT_EQ(thumb.width, 480) << thumbnail;
      EXPECT_EQ(thumb.pixels, read_png_thumbnail(os::to_utf8(fs::path("out") / good / picture), 480).pixels)
          << thumbnail;
    }
  }
  EXPECT_EQ(rows.at("horizontal_well").at("井名"), "胜利-平3井");
  EXPECT_EQ(rows.at("horizontal_well").at("井型"), "水平井");
  EXPECT_EQ(rows.at("horizontal_well").at("总井深_m"), "4200");
  EXPECT_EQ(rows.at("no_strata").at("状态"), "失败");
  EXPECT_EQ(rows.at("no_strata").at("信息"), "JSON数据中缺少 'stratigraphy' 字段");
  // Refused before it is copied: no byte of it reaches its folder.
  EXPECT_EQ(rows.at("not_json").at("失败步骤"), "读取文档");
  EXPECT_TRUE(contains(rows.at("not_json").at("信息"), "JSON 格式错误（第1行")) << rows.at("not_json").at("信息");
  EXPECT_FALSE(fs::exists("out/not_json/well_data.json"));
  EXPECT_EQ(rows.at("crash_well").at("状态"), "失败");
  EXPECT_EQ(rows.at("crash_well").at("信息"), "处理该井的进程异常终止（信号 SIGSEGV）");
  // The user's documents stay as they were: the straight well was rewritten in its own folder only.
  EXPECT_EQ(read_file("wells/straight_well.json"), read_file(test::source_path("examples/straight_well.json")));
  EXPECT_TRUE(fs::exists("out/straight_well/well_data_backup.json"));
  // Not a terminal: one line per well.
  EXPECT_TRUE(contains(r.out, "[5/5] ")) << r.out << "not_json is refused before the runs";
  EXPECT_TRUE(contains(r.out, "成功 3，失败 3"));
  // The crash was no fault of the document: a plain rerun runs that well again, and only that well.
  const auto again = batch("--batch wells --out out --jobs 2 --pdf");
  EXPECT_TRUE(contains(again.out, "共 6 个文档，1 个待处理")) << again.out;
  EXPECT_EQ(summary_rows("out/batch_summary.csv").at("crash_well").at("状态"), "成功") << again.out;
}

// On a terminal the bar only counts: each failed well is named on a line of
// its own above it, with its cause.
TEST(Batch, OnATerminalEachFailedWellIsNamedAboveTheBar) {
  TempWorkDir dir;
  fs::create_directories("wells");
  write_file("wells/good.json", read_file(test::source_path("examples/deviated_well.json")));
  write_file("wells/no_strata.json", R"({"wellName": "无地层井", "wellType": "straight well", "totalDepth_m": 1000})");
  // script(1) gives the program a pseudo-terminal.
  const auto r = run_command(
      "script -qec " +
      shell_quote(shell_quote(test::executable_path("well_structure")) + " --batch wells --out out --jobs 1") +
      " /dev/null");
  EXPECT_TRUE(contains(r.out, "\033[K[")) << "the bar is drawn\n" << r.out;
  EXPECT_TRUE(contains(r.out, "\r\033[K❌ wells/no_strata.json（无地层井）: ")) << r.out;
  EXPECT_TRUE(contains(r.out, "JSON数据中缺少 'stratigraphy' 字段\r\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "❌ wells/good.json")) << r.out;
}

TEST(Batch, EarlierResultsStayUnlessForcedAndSameNamesAreKeptApart) {
  TempWorkDir dir;
  fs::create_directories("a");
  fs::create_directories("b");
  write_file("a/well.json", read_file(test::source_path("examples/straight_well.json")));
  write_file("b/well.json", read_file(test::source_path("examples/deviated_well.json")));
  auto r = batch("--batch a b --out out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "与 a/well.json 同名，输出到 well_2/")) << r.out;
  EXPECT_EQ(summary_rows("out/batch_summary.csv").at("well_2").at("井名"), "胜利-斜2井");

  // A whole picture (a rerun runs a well again whose pictures are not whole).
  const std::string users_picture = read_file("out/well/thumb_plot.png");
  write_file("out/well/well_structure_plot.png", users_picture);
  // Unchanged documents keep their earlier results.
  r = batch("--batch a b --out out");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file("out/well/well_structure_plot.png"), users_picture);
  EXPECT_EQ(summary_rows("out/batch_summary.csv").at("well").at("状态"), "成功");
  write_file("a/well.json", read_file(test::source_path("examples/horizontal_well.json")));
  r = batch("--batch a b --out out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("out/well/well_structure_plot.png"), users_picture);
  EXPECT_EQ(summary_rows("out/batch_summary.csv").at("well").at("状态"), "跳过");
  r = batch("--batch a b --out out --force");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(read_file("out/well/well_structure_plot.png"), users_picture);

  fs::create_directories("empty");
  r = batch("--batch empty --out out2");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "目录 empty 中没有 *.json 井数据文档")) << r.out;
  EXPECT_TRUE(contains(r.out, "没有找到要处理的井数据文档"));
}

// --strict reaches every well; each well's findings are counted in the
// summary and shown in the gallery, and a rerun keeps them.
TEST(Batch, StrictReachesEveryWellAndFindingsAreCounted) {
  TempWorkDir dir;
  fs::create_directories("wells");
  write_file("wells/sound.json", read_file(test::source_path("examples/deviated_well.json")));
  Json faulty = parse_json_text(read_file(test::source_path("examples/deviated_well.json")));
  faulty["drillingFluidAndPressure"][2]["porePressure_gcm3"] = 1.25;  // above its window's 1.2: an error
  faulty["deviationData"]["DistanceAB_m"] = 1000;                     // not B − A: a warning
  write_file("wells/faulty.json", dump_json_pretty(faulty));

  auto r = batch("--batch wells --out out --jobs 1 --strict");
  EXPECT_EQ(r.status, 1) << r.out;
  auto rows = summary_rows("out/batch_summary.csv");
  EXPECT_EQ(rows.at("sound").at("状态"), "成功");
  EXPECT_EQ(rows.at("sound").at("设计校核问题数"), "0");
  EXPECT_EQ(rows.at("faulty").at("状态"), "失败");
  EXPECT_EQ(rows.at("faulty").at("失败步骤"), "设计校核");
  EXPECT_EQ(rows.at("faulty").at("信息"), "设计校核发现 1 个错误级问题（--strict），见 design_check.csv");
  EXPECT_EQ(rows.at("faulty").at("设计校核问题数"), "2");
  const std::string page = read_file("out/index.html");
  EXPECT_TRUE(contains(page, "<th data-key=\"findings\" data-numeric>设计校核</th>")) << page;
  EXPECT_TRUE(
      contains(page, "<a href=\"faulty/design_check.csv\">2 项</a><br><small class=\"message\">错误 1，警告 1，提示 0"))
      << page;
  EXPECT_TRUE(contains(page, "<td class=\"findings\">未发现问题</td>"));

  // Unchanged: the rows, findings included, are kept.
  r = batch("--batch wells --out out --jobs 1 --strict");
  EXPECT_TRUE(contains(r.out, "✓ 沿用之前的结果 wells/faulty.json: 失败")) << r.out;
  EXPECT_EQ(summary_rows("out/batch_summary.csv").at("faulty").at("设计校核问题数"), "2");
  // Without --strict the options differ: the well runs again and the findings are advice.
  r = batch("--batch wells --out out --jobs 1 --force");
  EXPECT_EQ(r.status, 0) << r.out;
  rows = summary_rows("out/batch_summary.csv");
  EXPECT_EQ(rows.at("faulty").at("状态"), "成功");
  EXPECT_EQ(rows.at("faulty").at("设计校核问题数"), "2");
}

// Ctrl+C: the running wells finish, no new one starts, and the summary of
// what was done is still written.
TEST(Batch, InterruptStopsCleanlyWithASummary) {
  TempWorkDir dir;
  fs::create_directories("wells");
  const std::string doc = read_file(test::source_path("examples/deviated_well.json"));
  for (int i = 0; i < 40; ++i) write_file("wells/w" + std::to_string(i) + ".json", doc);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("out.txt", "w", stdout);
    const std::string exe = test::executable_path("well_structure");
    execl(exe.c_str(), exe.c_str(), "--batch", "wells", "--out", "out", "--jobs", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once a few wells are done.
  for (int i = 0; i < 600 && !contains(read_file_or_empty("out.txt"), "[3/40]"); ++i) usleep(50000);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string out = read_file("out.txt");
  EXPECT_TRUE(contains(out, "用户中断：已停止处理其余的井，运行中的井已完成")) << out;
  const auto rows = summary_rows("out/batch_summary.csv");
  ASSERT_EQ(rows.size(), 40u);
  int done = 0, left = 0;
  for (const auto& [folder, row] : rows) {
    done += row.at("状态") == "成功";
    left += row.at("状态") == "未处理";
  }
  EXPECT_GE(done, 3);
  EXPECT_GT(left, 0);
  EXPECT_EQ(done + left, 40) << "no well is left half made";
  EXPECT_TRUE(fs::exists("out/index.html"));

  // A plain rerun keeps the finished wells' rows and runs the others.
  const auto again = batch("--batch wells --out out --jobs 2");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(contains(again.out, "共 40 个文档，" + std::to_string(left) + " 个待处理")) << again.out;
  const auto rerun = summary_rows("out/batch_summary.csv");
  for (const auto& [folder, row] : rows) {
    EXPECT_EQ(rerun.at(folder).at("状态"), "成功") << folder;
    if (row.at("状态") == "成功") {
      EXPECT_EQ(rerun.at(folder).at("耗时_s"), row.at("耗时_s")) << folder;
    }
  }
}

// The gallery as a browser shows it: every thumbnail loads.
TEST(Batch, GalleryLoadsEveryPictureInABrowser) {
  WELL_REQUIRE_TOOL(test::tool_on_path("chromium"), "chromium (scripts/install_deps.sh)");
  TempWorkDir dir;
  write_wells();
  fs::remove("wells/crash_well.json");
  ASSERT_EQ(batch("--batch wells --out " + shell_quote("结果 目录") + " --svg").status, 1);
  const std::string page = read_file("结果 目录/index.html");
  EXPECT_TRUE(contains(page, "<meta charset=\"utf-8\">"));
  EXPECT_FALSE(contains(page, "src=\"http")) << "nothing external";
  EXPECT_TRUE(contains(page, "JSON数据中缺少 &#39;stratigraphy&#39; 字段"));
  const auto dom = run_command(
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      shell_quote((fs::current_path() / "profile").string()) + " --dump-dom " +
      shell_quote(file_url(fs::current_path() / "结果 目录" / "index.html")));
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_TRUE(contains(dom.out, "data-images-loaded=\"6\" data-images-total=\"6\"")) << dom.out.substr(0, 2000);
}

}  // namespace
}  // namespace well
