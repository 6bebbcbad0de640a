// A batch writes and removes only inside --out and only what it made, never
// aborts, keeps what earlier runs made, and leaves no access code behind.
// Every case checks the exit status, the console message and that nothing
// outside --out changed.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "csv.h"
#include "json_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

using Files = std::vector<std::pair<std::string, std::string>>;
using Tree = std::map<std::string, std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Every folder and file under the working directory with its bytes, leaving
// out what lies inside `out` (nothing is left out when it is empty).
Tree tree_outside(const fs::path& out) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path path = it->path().lexically_normal();
    if (!out.empty() && is_within(path, out)) {
      it.disable_recursion_pending();
      continue;
    }
    tree[path.string()] = it->is_symlink() ? "<link>" : it->is_directory() ? "<folder>" : read_file(path);
  }
  return tree;
}

// "examples/x.json" stands for that example's text.
std::string content(const std::string& text) {
  return text.starts_with("examples/") ? read_file(test::source_path(text)) : text;
}

void write_files(const Files& files) {
  for (const auto& [path, text] : files) {
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent);
    write_file(path, content(text));
  }
}

test::RunResult batch(const std::vector<std::string>& args, const Files& env = {}) {
  std::vector<std::pair<std::string, std::string>> vars(env.begin(), env.end());
  return test::run_executable("well_structure", args, vars);
}

// Summary rows by output folder.
std::map<std::string, CsvRecord> summary_rows(const fs::path& file) {
  std::map<std::string, CsvRecord> rows;
  const CsvRecords records = read_csv_records(file);
  for (const auto& row : records.rows()) rows.emplace(row.at("输出目录"), row);
  return rows;
}

std::vector<std::string> temporary_files(const fs::path& out) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(out, ec))
    if (e.path().extension() == ".tmp") found.push_back(e.path().string());
  return found;
}

// The user's files as they were written.
void expect_unchanged(const Files& files) {
  for (const auto& [path, text] : files) EXPECT_EQ(read_file(path), content(text)) << path;
}

std::string well_name_in(const fs::path& folder) {
  return load_json_object(folder / "well_data.json").at("wellName").get<std::string>();
}

struct NameCase {
  const char* name;
  Files files;
  std::vector<std::string> args;
  int status;
  std::string message;
  std::map<std::string, std::string> rows;  // output folder -> status
};

TEST(BatchSafety, NamesAndForceStayInsideOutAndTouchOnlyTheirOwnFolders) {
  const std::string straight = "examples/straight_well.json", deviated = "examples/deviated_well.json",
                    horizontal = "examples/horizontal_well.json";
  const NameCase cases[] = {
      {"dot names",
       {{"wells/.json", straight},
        {"wells/..json", deviated},
        {"wells/...json", horizontal},
        {"wells/b.json", straight}},
       {"--batch", "wells", "--out", "out", "--force"},
       0,
       "⚠️ 文档 wells/...json 的文件名不能直接用作目录名，输出到 well/",
       {{"well", "成功"}, {"well_2", "成功"}, {"well_3", "成功"}, {"b", "成功"}}},
      {"letter case and a taken number",
       {{"wells/a.JSON", straight}, {"wells/a.json", deviated}, {"wells/a_2.json", horizontal}},
       {"--batch", "wells", "--out", "out"},
       0,
       "⚠️ 文档 wells/a.json 与 wells/a.JSON 同名，输出到 a_3/",
       {{"a", "成功"}, {"a_3", "成功"}, {"a_2", "成功"}}},
      {"the batch's own files and devices",
       {{"wells/index.html.json", straight},
        {"wells/batch_summary.csv.json", deviated},
        {"wells/CON.json", horizontal}},
       {"--batch", "wells", "--out", "out"},
       0,
       "输出到 index.html_/",
       {{"index.html_", "成功"}, {"batch_summary.csv_", "成功"}, {"CON_", "成功"}}},
      {"a folder the batch did not make",
       {{"wells/b.json", straight}, {"out/b/notes.txt", "the user's notes"}},
       {"--batch", "wells", "--out", "out", "--force"},
       1,
       "⚠️ 跳过 wells/b.json: 输出目录已有不是本程序生成的文件",
       {{"b", "跳过"}}},
      {"--out beside the input folder",
       {{"well_7/well_data.json", straight}, {"well_7/notes.txt", "the user's notes"}},
       {"--batch", "well_7", "--out", ".", "--force"},
       1,
       "❌ 输入 well_7 在输出目录 . 之内（或就是输出目录），批量处理会在那里写入和替换文件；请另选 --out",
       {}},
      {"--out is the input folder",
       {{"wells/w.json", straight}},
       {"--batch", "wells", "--out", "wells/", "--force"},
       1,
       "❌ 输入 wells 在输出目录 wells/ 之内",
       {}},
      {"input folder deep inside --out",
       {{"results/wells/w.json", straight}},
       {"--batch", "results/wells", "--out", "results", "--force"},
       1,
       "❌ 输入 results/wells 在输出目录 results 之内",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempWorkDir dir;
    write_files(c.files);
    const bool refused = c.rows.empty();
    const Tree before = tree_outside(refused ? "" : "out");
    const auto r = batch(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_EQ(tree_outside(refused ? "" : "out"), before) << "nothing outside --out changes; refused: nothing at all";
    expect_unchanged(c.files);
    if (refused) continue;
    const auto rows = summary_rows("out/batch_summary.csv");
    EXPECT_EQ(rows.size(), c.rows.size());
    for (const auto& [folder, status] : c.rows) {
      ASSERT_TRUE(rows.count(folder)) << folder;
      EXPECT_EQ(rows.at(folder).at("状态"), status) << folder;
      // The row and its folder belong to the same well: no two wells share a folder.
      if (status == "成功") {
        EXPECT_EQ(rows.at(folder).at("井名"), well_name_in(fs::path("out") / folder)) << folder;
      }
    }
    EXPECT_TRUE(fs::is_regular_file("out/index.html"));
  }
}

struct FaultCase {
  const char* name;
  Files files;
  Files env;
  bool full_disk;
  std::string message;
  const char* written;  // the batch file that is still written, if any
};

// Fills a small tmpfs mounted at `out` with a file of the user's.
class FullOut {
 public:
  FullOut() {
    fs::create_directory("out");
    mounted_ = ::mount("tmpfs", "out", "tmpfs", 0, "size=64k") == 0;
    std::ofstream filler("out/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (mounted_ && filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  ~FullOut() {
    if (mounted_) ::umount("out");
  }
  bool mounted() const { return mounted_; }

 private:
  bool mounted_ = false;
};

TEST(BatchSafety, WriteFaultsAreMessagesNeverAborts) {
  const Files wells{{"wells/w.json", "examples/deviated_well.json"}};
  const FaultCase cases[] = {
      {"summary in a folder's place",
       {{"out/batch_summary.csv/keep.txt", "x"}},
       {},
       false,
       "❌ 无法写入汇总表 batch_summary.csv: [Errno 21] Is a directory",
       "out/index.html"},
      {"gallery in a folder's place",
       {{"out/index.html/keep.txt", "x"}},
       {},
       false,
       "❌ 无法写入图集 index.html: [Errno 21] Is a directory",
       "out/batch_summary.csv"},
      {"worker that cannot start",
       {},
       {{"WELL_BATCH_WORKER", "/nonexistent/worker"}},
       false,
       "失败 wells/w.json（胜利-斜2井）: 批处理: 无法启动处理该井的进程: [Errno 2] No such file or directory",
       "out/batch_summary.csv"},
      {"full --out", {}, {}, true, "❌ 无法写入汇总表 batch_summary.csv: [Errno 28] No space left on device", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempWorkDir dir;
    write_files(wells);
    write_files(c.files);
    std::optional<FullOut> disk;
    if (c.full_disk) {
      disk.emplace();
      WELL_REQUIRE_TOOL(disk->mounted(), "a tmpfs mount (needs root)");
    }
    const Tree before = tree_outside("out");
    const auto r = batch({"--batch", "wells", "--out", "out"}, c.env);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_FALSE(contains(r.err, "terminate")) << r.err;
    EXPECT_EQ(tree_outside("out"), before);
    EXPECT_EQ(temporary_files("out"), std::vector<std::string>());
    if (c.written) {
      EXPECT_TRUE(fs::is_regular_file(c.written)) << c.written;
    }
    expect_unchanged(c.files);
  }
}

struct RerunCase {
  const char* name;
  std::function<void()> change;  // what happened between the runs
  std::vector<std::string> extra_args;
  int status;
  std::string message;
  std::string d_well;    // the well in out/d afterwards
  std::string s_status;  // the unchanged straight well's row
};

// A straight well without a total depth (the run derives 3000 m) and a
// deviated one, run once, then changed and run again.
TEST(BatchSafety, RerunsKeepWhatExistsAndRunWhatIsHalfMade) {
  const auto keep_only_the_copy = [] {
    for (const auto& e : fs::directory_iterator("out/d"))
      if (e.path().filename() != ".well_structure_batch" && e.path().filename() != "well_data.json")
        fs::remove(e.path());
  };
  const auto change_d = [] { write_file("wells/d.json", content("examples/horizontal_well.json")); };
  const RerunCase cases[] = {
      {"unchanged", [] {}, {}, 0, "✓ 沿用之前的结果 wells/d.json: 成功 -> d/", "胜利-斜2井", "成功"},
      {"result lost",
       [] { fs::remove("out/d/batch_result.json"); },
       {},
       0,
       "[1/1] 成功 wells/d.json",
       "胜利-斜2井",
       "成功"},
      {"interrupted before its run", keep_only_the_copy, {}, 0, "[1/1] 成功 wells/d.json", "胜利-斜2井", "成功"},
      {"changed document",
       change_d,
       {},
       1,
       "⚠️ 跳过 wells/d.json: "
       "文档或图片选项已更改，输出目录中是之前的结果，未覆盖（使用 "
       "--force "
       "覆盖）",
       "胜利-斜2井",
       "成功"},
      {"other pictures wanted",
       [] {},
       {"--pdf"},
       1,
       "⚠️ 跳过 wells/d.json: 文档或图片选项已更改",
       "胜利-斜2井",
       "跳过"},
      {"changed document, forced", change_d, {"--force"}, 0, "[1/2] 成功", "胜利-平3井", "成功"},
  };
  Json straight = load_json_object(test::source_path("examples/straight_well.json"));
  straight.erase("totalDepth_m");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempWorkDir dir;
    write_files({{"wells/s.json", dump_json_pretty(straight)}, {"wells/d.json", "examples/deviated_well.json"}});
    ASSERT_EQ(batch({"--batch", "wells", "--out", "out"}).status, 0);
    const std::string first_summary = read_file("out/batch_summary.csv");
    auto rows = summary_rows("out/batch_summary.csv");
    EXPECT_EQ(rows.at("s").at("井型"), "直井");
    EXPECT_EQ(rows.at("s").at("总井深_m"), "3000") << "the depth the run derived";
    EXPECT_EQ(rows.at("d").at("井型"), "定向井");
    c.change();
    const Tree before = tree_outside("out");
    std::vector<std::string> args{"--batch", "wells", "--out", "out"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const auto r = batch(args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_EQ(tree_outside("out"), before);
    EXPECT_EQ(well_name_in("out/d"), c.d_well);
    rows = summary_rows("out/batch_summary.csv");
    EXPECT_EQ(rows.at("s").at("状态"), c.s_status);
    if (c.s_status == "成功") {
      EXPECT_EQ(rows.at("s").at("总井深_m"), "3000");
    }
    if (c.status == 0) {
      EXPECT_EQ(rows.at("d").at("状态"), "成功");
    }
    if (std::string(c.name) == "unchanged") {
      EXPECT_EQ(read_file("out/batch_summary.csv"), first_summary) << "every row as it was";
      EXPECT_TRUE(contains(read_file("out/index.html"), "src=\"d/thumb_plot.png\""));
    }
  }
}

// The access code decides detail mode but reaches no file of the batch.
TEST(BatchSafety, NoBatchFileHoldsTheAccessCode) {
  const std::string code = "k7-Secret-Code-91";
  test::TempWorkDir dir;
  Json doc = load_json_object(test::source_path("examples/deviated_well.json"));
  doc["legendConfig"]["Key"] = code;
  Json wrong = doc;
  wrong["legendConfig"]["Key"] = "not-the-code";
  const Files files{{"wells/granted.json", dump_json_pretty(doc)}, {"wells/concise.json", dump_json_pretty(wrong)}};
  write_files(files);
  const Tree before = tree_outside("out");
  const auto r = batch({"--batch", "wells", "--out", "out", "--pdf"}, {{"WELL_DETAIL_KEY", code}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, code));
  EXPECT_EQ(tree_outside("out"), before);
  expect_unchanged(files);
  for (const auto& e : fs::recursive_directory_iterator("out"))
    if (e.is_regular_file()) {
      EXPECT_FALSE(contains(read_file(e.path()), code)) << e.path();
    }
  EXPECT_TRUE(contains(read_file("out/granted/well_structure_report.md"), "A点坐标"));
  EXPECT_TRUE(contains(read_file("out/granted/run.log"), "✓ Key验证通过，将绘制虚拟点"));
  EXPECT_FALSE(contains(read_file("out/concise/well_structure_report.md"), "A点坐标"));
}

// Cells a spreadsheet would evaluate start with a quote in the summary only.
TEST(BatchSafety, SummaryCellsAreNeverFormulas) {
  test::TempWorkDir dir;
  const std::string formulas[] = {"=HYPERLINK(\"http://x\")", "+1+1", "-2+3", "@SUM(A1)", "\tx"};
  fs::create_directories("wells");
  fs::create_directories("cr");
  for (std::size_t i = 0; i < std::size(formulas); ++i)
    write_file("wells/w" + std::to_string(i) + ".json", "{\"wellName\": " + Json(formulas[i]).dump() + "}");
  write_file("wells/=cmd.json", "{}");
  const auto r = batch({"--batch", "wells", "--out", "out"});
  EXPECT_EQ(r.status, 1) << r.out;
  const auto rows = summary_rows("out/batch_summary.csv");
  for (std::size_t i = 0; i < std::size(formulas); ++i)
    EXPECT_EQ(rows.at("w" + std::to_string(i)).at("井名"), "'" + formulas[i]);
  ASSERT_TRUE(rows.count("'=cmd"));
  EXPECT_EQ(rows.at("'=cmd").at("井名"), "");
  EXPECT_TRUE(fs::is_directory("out/=cmd")) << "the folder keeps its name";
  // The system's CSV readers take a CR in a cell as a row end: the bytes show it.
  write_file("cr/cr.json", "{\"wellName\": \"\\rx\"}");
  EXPECT_EQ(batch({"--batch", "cr", "--out", "out_cr"}).status, 1);
  EXPECT_TRUE(contains(read_file("out_cr/batch_summary.csv"), "cr/cr.json,\"'\rx\","));
}

}  // namespace
}  // namespace well
