// A batch writes and removes only inside --out and only what it made, never
// aborts, keeps what earlier runs made, and leaves no access code behind.
// Every case checks the exit status, the console message and that nothing
// outside --out changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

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

// Compares path components, not characters, so out_cr/x is not within out, while out itself and
// out/b/c are. The mismatch stops at the end of the shorter path, and reaching the end of folder
// means all its components matched. Both paths must be spelled alike: ./out/x would not match out.
bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Every folder and file under the working directory with its bytes, leaving
// out what lies inside `out` (nothing is left out when it is empty).
Tree tree_outside(const fs::path& out) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it) {
    // The walk yields ./out/b and the like; normalising drops the leading dot so that the path can
    // be compared with a plain out.
    const fs::path path = it->path().lexically_normal();
    if (!out.empty() && is_within(path, out)) {
      // Stops the walk from going down into out at all, so nothing in there is opened or read,
      // however large or odd it is.
      it.disable_recursion_pending();
      continue;
    }
    std::error_code ec;
    // Looks at the entry itself and not at what a link points to, so a dangling link, or one to a
    // device, is still recorded.
    const fs::file_status status = it->symlink_status(ec);
    // A link is stored as its target, so pointing it elsewhere counts as a change even if the
    // bytes behind it are equal. Only regular files are read: opening a pipe for reading would
    // wait for a writer and hang the test, so other kinds get a fixed label.
    tree[path.string()] = fs::is_symlink(status)        ? "<link to " + fs::read_symlink(path, ec).string() + ">"
                          : fs::is_directory(status)    ? "<folder>"
                          : fs::is_regular_file(status) ? read_file(path)
                                                        : "<pipe, socket or device>";
  }
  return tree;
}

// "examples/x.json" stands for that example's text.
std::string content(const std::string& text) {
  return text.starts_with("examples/") ? read_file(test::source_path(text)) : text;
}

void write_files(const Files& files) {
  for (const auto& [path, text] : files) {
    // A bare file name has an empty parent path, which names no folder to create.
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
  // A folder named by two rows keeps only its first row here. A check on the size of the map
  // therefore notices two wells sharing one folder: four rows with one repeated folder give three
  // entries.
  std::map<std::string, CsvRecord> rows;
  const CsvRecords records = read_csv_records(file);
  for (const auto& row : records.rows()) rows.emplace(row.at("输出目录"), row);
  return rows;
}

std::vector<std::string> temporary_files(const fs::path& out) {
  std::vector<std::string> found;
  // With the error code a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(out, ec))
    if (e.path().extension() == ".tmp") found.push_back(e.path().string());
  return found;
}

// The user's files as they were written.
void expect_unchanged(const Files& files) {
  // Goes through content() again, so a file given as examples/x.json is compared with that
  // example's text and not with the short name.
  for (const auto& [path, text] : files) EXPECT_EQ(read_file(path), content(text)) << path;
}

// Reads the document copy in an output folder, not the input, and so tells which well really ended
// up there. A missing copy or name throws, which fails the test.
std::string well_name_in(const fs::path& folder) {
  return load_json_object(folder / "well_data.json").at("wellName").get<std::string>();
}

// One batch run: the files laid out first, the arguments, and what must come of it. Empty rows
// mean that the whole batch is refused, which also changes how much of the tree is compared.
struct NameCase {
  const char* name;
  Files files;
  std::vector<std::string> args;
  int status;
  std::string message;
  std::map<std::string, std::string> rows;  // output folder -> status
};

// Each case runs in its own working folder and checks three things together: the message, the
// untouched surroundings, and a summary whose rows match the folders on disk.
TEST(BatchSafety, NamesAndForceStayInsideOutAndTouchOnlyTheirOwnFolders) {
  const std::string straight = "examples/straight_well.json", deviated = "examples/deviated_well.json",
                    horizontal = "examples/horizontal_well.json";
  // The expected folder names show how clashes are settled. In the second case a.JSON takes a, and
  // a.json wants the same name; a_2 belongs to a_2.json, so a.json goes to a_3. A name the batch
  // needs itself, such as index.html, gets an underscore, as does CON.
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
    // A refused batch has its input inside --out, so leaving --out out of the comparison would
    // hide the very files at stake. The empty path makes the tree cover everything.
    const bool refused = c.rows.empty();
    const Tree before = tree_outside(refused ? "" : "out");
    const auto r = batch(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_EQ(tree_outside(refused ? "" : "out"), before) << "nothing outside --out changes; refused: nothing at all";
    // Also covers the user's files inside --out, such as out/b/notes.txt, which the tree
    // comparison leaves out.
    expect_unchanged(c.files);
    // A refused batch writes no summary to read, and the comparison of the whole tree has already
    // shown that nothing was made.
    if (refused) continue;
    const auto rows = summary_rows("out/batch_summary.csv");
    // Together with the loop below this makes the match exact: no expected folder is missing and
    // no further one appears.
    EXPECT_EQ(rows.size(), c.rows.size());
    for (const auto& [folder, status] : c.rows) {
      ASSERT_TRUE(rows.count(folder)) << folder;
      EXPECT_EQ(rows.at(folder).at("状态"), status) << folder;
      // The row and its folder belong to the same well: no two wells share a folder.
      if (status == "成功") {
        EXPECT_EQ(rows.at(folder).at("井名"), well_name_in(fs::path("out") / folder)) << folder;
      }
    }
    // The gallery is expected even when the only well was skipped and the exit status is 1.
    EXPECT_TRUE(fs::is_regular_file("out/index.html"));
  }
}

// One fault put in the way of a batch over a single well. The fault comes from files already in
// --out, from the environment or from a full file system, and each ends with exit status 1.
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
  // The mount comes before the filler is opened, since a file made earlier would lie hidden under
  // the mount. The filler is closed when the constructor returns; an open file would keep the file
  // system busy and make the unmount fail.
  FullOut() {
    fs::create_directory("out");
    mounted_ = ::mount("tmpfs", "out", "tmpfs", 0, "size=64k") == 0;
    std::ofstream filler("out/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // At 64 KiB the file system holds at most 16 blocks of 4096 bytes. Flushing after each block
    // brings the error to light at once and ends the loop. Without a mount the loop does not run,
    // so the real disk is never filled.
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

// A fault must end as a message and exit status 1, with no temporary file left behind and, where
// one is named, the other batch file still written.
TEST(BatchSafety, WriteFaultsAreMessagesNeverAborts) {
  const Files wells{{"wells/w.json", "examples/deviated_well.json"}};
  // Writing keep.txt below out/batch_summary.csv turns that path into a folder that is not empty,
  // so no file can take its place and the system reports errno 21. The gallery case does the same
  // with index.html.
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
    // Declared after dir and so destroyed before it: the unmount uses the relative path out and
    // needs the working folder to be still in place. It is optional because only one case mounts
    // anything.
    std::optional<FullOut> disk;
    if (c.full_disk) {
      disk.emplace();
      // Mounting takes privileges. If it failed, out would be an ordinary folder with room to
      // spare and the expected errno 28 could not occur.
      WELL_REQUIRE_TOOL(disk->mounted(), "a tmpfs mount (needs root)");
    }
    const Tree before = tree_outside("out");
    const auto r = batch({"--batch", "wells", "--out", "out"}, c.env);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    // The C++ runtime prints this word when an exception is not caught, so it tells an abort from
    // an orderly failure.
    EXPECT_FALSE(contains(r.err, "terminate")) << r.err;
    EXPECT_EQ(tree_outside("out"), before);
    // Comparing with an empty list makes a failure print the paths that were left over.
    EXPECT_EQ(temporary_files("out"), std::vector<std::string>());
    if (c.written) {
      EXPECT_TRUE(fs::is_regular_file(c.written)) << c.written;
    }
    expect_unchanged(c.files);
  }
}

// One change between two runs on the same --out. The name in d_well tells old from new: the
// deviated well's name means that the first result, or a new run of the same document, is in
// place; the horizontal well's name means it was replaced.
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
  // Leaves the marker and the document copy, which is how a folder looks when the batch stopped
  // after preparing the well but before its results were written.
  const auto keep_only_the_copy = [] {
    for (const auto& e : fs::directory_iterator("out/d"))
      if (e.path().filename() != ".well_structure_batch" && e.path().filename() != "well_data.json")
        fs::remove(e.path());
  };
  // Puts a different well under the same file name, so the well name found in out/d shows whether
  // the earlier result was kept or overwritten.
  const auto change_d = [] { write_file("wells/d.json", content("examples/horizontal_well.json")); };
  // The total in the progress text counts only wells that are run again. When s is reused and d is
  // run, the line reads [1/1]; with --force both run, giving [1/2]. Asking for --pdf changes the
  // options for both wells, so s is skipped too.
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
      {"picture deleted",
       [] { fs::remove("out/d/well_info.png"); },
       {},
       0,
       "⚠️ wells/d.json: 之前的结果不完整（well_info.png 缺失或不完整），重新处理",
       "胜利-斜2井",
       "成功"},
      {"picture cut short",
       [] {
         // Half a PNG still exists and still begins with a valid signature, so a check for
         // presence or for the first bytes would accept it; the rerun has to notice the missing
         // end.
         const std::string png = read_file("out/d/well_structure_plot.png");
         write_file("out/d/well_structure_plot.png", png.substr(0, png.size() / 2));
       },
       {},
       0,
       "⚠️ wells/d.json: 之前的结果不完整（well_structure_plot.png 缺失或不完整），重新处理",
       "胜利-斜2井",
       "成功"},
      {"table deleted",
       [] { fs::remove("out/d/location.csv"); },
       {},
       0,
       "⚠️ wells/d.json: 之前的结果不完整（location.csv 缺失或不完整），重新处理",
       "胜利-斜2井",
       "成功"},
      {"failed for a reason outside the documents",
       [] {
         // Leaves a failed result for d whose cause was the worker setting and not the document.
         // The next run gets no such setting and must try the well again instead of reusing the
         // failure.
         const auto r = batch({"--batch", "wells", "--out", "out", "--force"}, {{"WELL_BATCH_WORKER", "/nonexistent"}});
         ASSERT_EQ(summary_rows("out/batch_summary.csv").at("d").at("状态"), "失败") << r.out;
       },
       {},
       0,
       "⚠️ wells/d.json: 上次因文档以外的原因失败（无法启动处理该井的进程: [Errno 2] No "
       "such "
       "file "
       "or "
       "directory",
       "胜利-斜2井",
       "成功"},
  };
  Json straight = load_json_object(test::source_path("examples/straight_well.json"));
  straight.erase("totalDepth_m");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempWorkDir dir;
    write_files({{"wells/s.json", dump_json_pretty(straight)}, {"wells/d.json", "examples/deviated_well.json"}});
    // The first run has to succeed in full, or the second would have no earlier results to keep.
    ASSERT_EQ(batch({"--batch", "wells", "--out", "out"}).status, 0);
    const std::string first_summary = read_file("out/batch_summary.csv");
    auto rows = summary_rows("out/batch_summary.csv");
    EXPECT_EQ(rows.at("s").at("井型"), "直井");
    EXPECT_EQ(rows.at("s").at("总井深_m"), "3000") << "the depth the run derived";
    EXPECT_EQ(rows.at("d").at("井型"), "定向井");
    c.change();
    // Taken after the change, so that an edited wells/d.json is part of the starting state and is
    // not blamed on the second run.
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
      // The input has no total depth, so for a reused well this figure can only come from what the
      // first run saved. Reading the document alone would leave it out.
      EXPECT_EQ(rows.at("s").at("总井深_m"), "3000");
    }
    // With exit status 1 the row of d depends on the case, so its status is checked only where the
    // whole batch succeeded.
    if (c.status == 0) {
      EXPECT_EQ(rows.at("d").at("状态"), "成功");
    }
    // These checks hang on the text of the case name, so a new name in the table has to be changed
    // here as well. Equal bytes show that reusing results alters no cell and no row order.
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
  // Copied after the key was set, so the two documents differ in that one value and any difference
  // in the output comes from it.
  Json wrong = doc;
  wrong["legendConfig"]["Key"] = "not-the-code";
  const Files files{{"wells/granted.json", dump_json_pretty(doc)}, {"wells/concise.json", dump_json_pretty(wrong)}};
  write_files(files);
  const Tree before = tree_outside("out");
  // The code reaches the program through the environment and through one document's Key; --pdf
  // makes the search below cover the PDF files too.
  const auto r = batch({"--batch", "wells", "--out", "out", "--pdf"}, {{"WELL_DETAIL_KEY", code}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, code));
  EXPECT_EQ(tree_outside("out"), before);
  expect_unchanged(files);
  // The document copies are among the files read, so this also requires that well_data.json does
  // not carry the Key as it was given.
  for (const auto& e : fs::recursive_directory_iterator("out"))
    if (e.is_regular_file()) {
      EXPECT_FALSE(contains(read_file(e.path()), code)) << e.path();
    }
  // Shows that the matching Key really switched detail mode on. Otherwise a run that ignored the
  // Key would pass the search for the code without proving anything. The other document must lack
  // the same text.
  EXPECT_TRUE(contains(read_file("out/granted/well_structure_report.md"), "A点坐标"));
  EXPECT_TRUE(contains(read_file("out/granted/run.log"), "✓ Key验证通过，将绘制虚拟点"));
  EXPECT_FALSE(contains(read_file("out/concise/well_structure_report.md"), "A点坐标"));
}

// Cells a spreadsheet would evaluate start with a quote in the summary only.
TEST(BatchSafety, SummaryCellsAreNeverFormulas) {
  test::TempWorkDir dir;
  // One name for each leading character that needs the quote: equals, plus, minus, at and tab. The
  // name +1+1, for instance, must appear in its cell as '+1+1.
  const std::string formulas[] = {"=HYPERLINK(\"http://x\")", "+1+1", "-2+3", "@SUM(A1)", "\tx"};
  fs::create_directories("wells");
  // The name with a carriage return gets its own input and output folders, since its row cannot be
  // read back like the others and would spoil the first summary.
  fs::create_directories("cr");
  // Dumping through Json escapes the quotes and the tab, so each file is valid JSON and the name
  // arrives unaltered.
  for (std::size_t i = 0; i < std::size(formulas); ++i)
    write_file("wells/w" + std::to_string(i) + ".json", "{\"wellName\": " + Json(formulas[i]).dump() + "}");
  // Tests the folder column: the file name gives the folder =cmd, whose cell gets a quote while
  // the folder on disk does not. With no wellName in the document the name cell stays empty.
  write_file("wells/=cmd.json", "{}");
  const auto r = batch({"--batch", "wells", "--out", "out"});
  // Documents holding little more than a name cannot be processed, so the batch fails, yet each
  // one must still have its row.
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

// ---------------------------------------------------------------------------
// Attacks on a batch: what lies in the input folders, in --out and in the
// names. Every case runs with the installation's access code set and checks
// the exit status, the console, that nothing outside --out changed, and that
// neither the console nor any file under --out holds the code.

const std::string kCode = "k7-Secret-Code-91";

// A deviated well whose Key is the access code.
Json granted_well() {
  Json doc = load_json_object(test::source_path("examples/deviated_well.json"));
  doc["legendConfig"]["Key"] = kCode;
  return doc;
}

// The default document carries the access code, so a well written without a second argument also
// puts that code through the search in expect_handled. The default is built anew for each call.
void write_well(const fs::path& path, const Json& doc = granted_well()) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  write_file(path, dump_json_pretty(doc));
}

// The files under a folder (links not followed) whose bytes hold the text.
std::vector<std::string> files_holding(const fs::path& folder, const std::string& text) {
  std::vector<std::string> found;
  // A missing folder counts as holding nothing, which the case without inputs relies on, as its
  // --out is never made.
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (fs::is_regular_file(e.symlink_status()) && contains(read_file(e.path()), text))
      found.push_back(e.path().string());
  return found;
}

// Splits at line feeds only, so a line break that slipped through from a file name shows up as a
// line of its own.
std::vector<std::string> console_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Cases are filled in by position. The last three members have defaults and may be left off, but a
// case that names a wrapper must also spell out the check and the out folder before it.
struct AttackCase {
  const char* name;
  std::function<void()> setup;  // the inputs and whatever lies around them
  std::vector<std::string> args;
  int status;
  std::vector<std::string> messages;  // each somewhere on the console
  std::function<void(const test::RunResult&)> check = [](const test::RunResult&) {};
  // Must repeat the folder given after --out in args, byte for byte; it is not taken from there,
  // and it decides what the comparison and the search cover.
  std::string out = "out";   // the --out folder
  std::string wrapper = "";  // a command the batch runs under
};

// Runs one case from start to end. The setup comes before the snapshot, so its files belong to the
// starting state. The case's own check runs last, still inside the temporary folder, and may
// therefore start another batch.
void expect_handled(const AttackCase& c) {
  SCOPED_TRACE(c.name);
  test::TempWorkDir dir;
  c.setup();
  const Tree before = tree_outside(c.out);
  test::RunResult r;
  if (c.wrapper.empty()) {
    r = batch(c.args, {{"WELL_DETAIL_KEY", kCode}});
  } else {
    // The wrapper stays unquoted so that the shell splits it into a command and its arguments. The
    // code can also go unquoted, having only letters, digits and hyphens; one with spaces or shell
    // characters would need quoting as the arguments have.
    std::string command = c.wrapper + " env WELL_NO_SHOW=1 WELL_DETAIL_KEY=" + kCode + " " +
                          test::shell_quote(test::executable_path("well_structure"));
    for (const auto& a : c.args) command += " " + test::shell_quote(a);
    r = test::run_command(command);
  }
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  for (const auto& m : c.messages) EXPECT_TRUE(contains(r.out, m)) << m << "\n" << r.out;
  EXPECT_FALSE(contains(r.err, "terminate")) << r.err;
  EXPECT_EQ(tree_outside(c.out), before) << "nothing outside --out changes";
  EXPECT_FALSE(contains(r.out + r.err, kCode)) << "the console never shows the code";
  EXPECT_EQ(files_holding(c.out, kCode), std::vector<std::string>()) << "no file under --out holds the code";
  c.check(r);
}

const std::vector<std::string> kArgs{"--batch", "wells", "--out", "out"};

void good_well() { write_well("wells/good.json"); }

// A relative target is resolved from the folder that holds the link: ../outside/w.json seen from
// wells/a.json means outside/w.json. The target need not exist.
void link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

// A well refused before its run: a folder with the marker and the row, no copy.
void expect_refused(const std::string& folder, const std::string& message) {
  EXPECT_TRUE(fs::is_regular_file(fs::path("out") / folder / ".well_structure_batch")) << folder;
  EXPECT_FALSE(fs::exists(fs::path("out") / folder / "well_data.json")) << folder << ": no copy";
  const auto rows = summary_rows("out/batch_summary.csv");
  ASSERT_TRUE(rows.count(folder)) << folder;
  EXPECT_EQ(rows.at(folder).at("状态"), "失败");
  EXPECT_EQ(rows.at(folder).at("失败步骤"), "读取文档");
  EXPECT_TRUE(contains(rows.at(folder).at("信息"), message)) << rows.at(folder).at("信息");
  EXPECT_EQ(rows.at("good").at("状态"), "成功");
}

// A link counts by where it leads: one that stays within the input folder is processed like a
// file, one that leaves it is refused, even when it is itself named on the command line.
TEST(BatchSafety, LinksAreFollowedOnlyToDocumentsInsideTheInputFolders) {
  const AttackCase cases[] = {
      {"a link to a document outside",
       [] {
         good_well();
         write_well("outside/w.json");
         link("../outside/w.json", "wells/a.json");
       },
       kArgs,
       1,
       {"❌ wells/a.json: wells/a.json 是指向输入目录之外的链接，已跳过", "[1/1] 成功 wells/good.json"},
       [](const test::RunResult&) { expect_refused("a", "wells/a.json 是指向输入目录之外的链接，已跳过"); }},
      {"a link to the batch's own environment",
       [] {
         good_well();
         // The variable with the access code is part of this environment, so following the link
         // would bring the code into the batch.
         link("/proc/self/environ", "wells/env.json");
       },
       kArgs,
       1,
       {"❌ wells/env.json: wells/env.json 是指向输入目录之外的链接，已跳过"},
       [](const test::RunResult&) { expect_refused("env", "是指向输入目录之外的链接"); }},
      {"a link to a folder outside",
       [] {
         good_well();
         write_well("outside/w.json");
         link("../outside", "wells/dir.json");
       },
       kArgs,
       1,
       {"❌ wells/dir.json: wells/dir.json 是指向输入目录之外的链接，已跳过"},
       [](const test::RunResult&) { expect_refused("dir", "是指向输入目录之外的链接"); }},
      {"a link to a document inside",
       [] {
         good_well();
         link("good.json", "wells/same.json");
       },
       kArgs,
       0,
       {"成功 wells/same.json", "成功 wells/good.json"},
       [](const test::RunResult&) {
         EXPECT_EQ(summary_rows("out/batch_summary.csv").at("same").at("状态"), "成功");
         EXPECT_TRUE(contains(read_file("out/same/well_structure_report.md"), "A点坐标")) << "detail mode granted";
       }},
      {"a link named directly to a document outside",
       [] {
         good_well();
         write_well("outside/w.json");
         link("../outside/w.json", "wells/a.json");
       },
       {"--batch", "wells/good.json", "wells/a.json", "--out", "out"},
       1,
       {"❌ wells/a.json: wells/a.json 是指向输入目录之外的链接，已跳过"},
       [](const test::RunResult&) { expect_refused("a", "是指向输入目录之外的链接"); }},
      {"a pipe",
       [] {
         good_well();
         // Opening a pipe that has no writer would wait forever, so the batch has to recognise its
         // type before reading it.
         ASSERT_EQ(::mkfifo("wells/pipe.json", 0600), 0);
       },
       kArgs,
       1,
       {"不是普通文件（设备、管道或套接字），不能作为井数据文档读取"},
       [](const test::RunResult&) { expect_refused("pipe", "不是普通文件"); }},
  };
  for (const auto& c : cases) expect_handled(c);
}

TEST(BatchSafety, WhatIsNoWellProgrammeIsNeverCopiedAndNamesAreShownNotObeyed) {
  // Replaces one top-level value and keeps the rest. Putting a text in legendConfig removes the
  // Key with it, leaving the code only as that text.
  const auto with = [](const char* key, const Json& value) {
    Json doc = granted_well();
    doc[key] = value;
    return doc;
  };
  const AttackCase cases[] = {
      {"invalid JSON holding the code",
       [] {
         good_well();
         // The text stops after a comma with its outer brace open, so it cannot be parsed and the
         // Key cannot be found by its place; the error must not quote what was read.
         write_file("wells/broken.json", "{\"wellName\": \"b\", \"legendConfig\": {\"Key\": \"" + kCode + "\"},");
       },
       kArgs,
       1,
       {"❌ wells/broken.json: JSON 格式错误（第1行第"},
       [](const test::RunResult&) { expect_refused("broken", "JSON 格式错误"); }},
      {"a refused document mended",
       [] {
         good_well();
         write_file("wells/broken.json", "{\"legendConfig\": {\"Key\": \"" + kCode + "\"},");
         // A first batch inside the setup leaves a refused folder for broken and a finished one
         // for good. After the mending only broken has to run, hence [1/1], while good is reused.
         ASSERT_EQ(batch(kArgs, {{"WELL_DETAIL_KEY", kCode}}).status, 1);
         write_well("wells/broken.json");
       },
       kArgs,
       0,
       {"✓ 沿用之前的结果 wells/good.json: 成功", "[1/1] 成功 wells/broken.json"},
       [](const test::RunResult&) {
         EXPECT_EQ(summary_rows("out/batch_summary.csv").at("broken").at("状态"), "成功");
       }},
      {"a document that is a text",
       [] {
         good_well();
         // A quoted string is valid JSON, so this passes the parser and fails on its type. The
         // line feed in the expected message shows that the offending value does not follow it.
         write_file("wells/text.json", Json(kCode).dump());
       },
       kArgs,
       1,
       {"❌ wells/text.json: 文档顶层应为对象，实际为文本\n"},
       [](const test::RunResult&) { expect_refused("text", "文档顶层应为对象，实际为文本"); }},
      {"a text legendConfig",
       [&] {
         good_well();
         write_well("wells/legend.json", with("legendConfig", kCode));
       },
       kArgs,
       1,
       {"❌ wells/legend.json: legendConfig 应为对象，实际为文本\n"},
       [](const test::RunResult&) {
         expect_refused("legend", "legendConfig 应为对象，实际为文本");
         // Compares the whole cell, where expect_refused only looks for a part, so nothing may be
         // added after the type.
         EXPECT_EQ(summary_rows("out/batch_summary.csv").at("legend").at("信息"), "legendConfig 应为对象，实际为文本");
       }},
      {"the code as the well's name",
       [&] {
         good_well();
         write_well("wells/named.json", with("wellName", "井 " + kCode));
       },
       kArgs,
       1,
       {"❌ wells/named.json: 文档中 legendConfig.Key 以外的地方含有详细模式的访问码"},
       [](const test::RunResult&) { expect_refused("named", "含有详细模式的访问码"); }},
      {"a name that is no UTF-8",
       [] {
         good_well();
         // The byte FF occurs nowhere in valid UTF-8. Texts show it as the replacement character
         // U+FFFD, while the folder name gets an underscore and becomes bad_.
         write_well("wells/bad\xFF.json");
       },
       kArgs,
       1,
       {"❌ wells/bad\uFFFD.json: 文件名 bad\uFFFD.json 不是有效的 UTF-8 文本，该井未处理",
        "[1/1] 成功 wells/good.json"},
       [](const test::RunResult&) {
         expect_refused("bad_", "文件名 bad\uFFFD.json 不是有效的 UTF-8 文本");
         EXPECT_EQ(summary_rows("out/batch_summary.csv").at("bad_").at("文档"), "wells/bad\uFFFD.json");
       }},
      {"an escape sequence in a name",
       [] { write_well("wells/e\x1b]0;owned\x07\x1b[2J.json"); },
       kArgs,
       0,
       {"[1/1] 成功 wells/e\\x1b]0;owned\\x07\\x1b[2J.json"},
       [](const test::RunResult& r) {
         EXPECT_FALSE(contains(r.out, "\x1b")) << "no escape reaches the terminal";
         // The case has a single well, so the first row is its row and the folder name made from
         // the escape characters need not be spelled out.
         EXPECT_EQ(summary_rows("out/batch_summary.csv").begin()->second.at("状态"), "成功");
       }},
      {"a line break in a name",
       [] { write_well("wells/n\n[9] 成功 forged.json"); },
       kArgs,
       0,
       {"[1/1] 成功 wells/n\\n[9] 成功 forged.json"},
       [](const test::RunResult& r) {
         // Printed raw, the name would end one line and begin another with [9], looking like the
         // progress line of a well that does not exist.
         for (const auto& line : console_lines(r.out)) EXPECT_FALSE(line.starts_with("[9]")) << line;
       }},
      {"--out named with no UTF-8",
       good_well,
       {"--batch", "wells", "--out", "o\xFF"},
       0,
       {"汇总表: o\uFFFD/batch_summary.csv", "[1/1] 成功 wells/good.json"},
       [](const test::RunResult&) { EXPECT_EQ(summary_rows("o\xFF/batch_summary.csv").at("good").at("状态"), "成功"); },
       "o\xFF"},
  };
  for (const auto& c : cases) expect_handled(c);
}

TEST(BatchSafety, OutBelongsToTheBatchOnlyWhereTheBatchMadeIt) {
  // The marker alone must not make a folder the batch's own: the second file is not one it writes,
  // so the well is skipped even with --force.
  const auto forged = [] {
    good_well();
    write_files({{"out/good/.well_structure_batch", ""}, {"out/good/my_thesis.docx", "the user's thesis"}});
  };
  // Returns a setup for one file name. It keeps only the pointer, which stays valid because the
  // callers pass string literals.
  const auto users_file = [](const char* file) {
    return [file] {
      good_well();
      write_files({{std::string("out/") + file, "the user's own file"}});
    };
  };
  // The file name is relative to out here, whereas no_row below takes the full path.
  const auto unchanged = [](const char* file) {
    return [file](const test::RunResult&) {
      EXPECT_EQ(read_file(fs::path("out") / file), "the user's own file");
      EXPECT_FALSE(fs::exists("out/good")) << "stopped before any well";
    };
  };
  const auto no_row = [](const char* file) {
    return [file](const test::RunResult&) {
      EXPECT_EQ(read_file(file), "the user's thesis");
      EXPECT_FALSE(fs::exists("out/good/batch_result.json"));
      EXPECT_FALSE(fs::exists("out/good/well_data.json"));
    };
  };
  std::vector<std::string> forced = kArgs;
  forced.push_back("--force");
  // The two kinds of file are treated differently under --force: a user's index.html at the top of
  // --out is replaced, but a foreign file in a well's folder still makes that well be skipped.
  const AttackCase cases[] = {
      {"a forged marker beside a user's file",
       forged,
       kArgs,
       1,
       {"⚠️ 跳过 wells/good.json: "
        "输出目录已有不是本程序生成的文件（my_thesis.docx），未覆盖"},
       no_row("out/good/my_thesis.docx")},
      {"a forged marker beside a user's file, forced",
       forged,
       forced,
       1,
       {"⚠️ 跳过 wells/good.json: "
        "输出目录已有不是本程序生成的文件（my_thesis.docx），未覆盖"},
       no_row("out/good/my_thesis.docx")},
      {"a user's index.html",
       users_file("index.html"),
       kArgs,
       1,
       {"❌ 输出目录 out 中已有不是批量处理生成的 index.html，未覆盖；请另选 --out，或使用 --force 覆盖"},
       unchanged("index.html")},
      {"a user's batch_summary.csv",
       users_file("batch_summary.csv"),
       kArgs,
       1,
       {"❌ 输出目录 out 中已有不是批量处理生成的 batch_summary.csv，未覆盖"},
       unchanged("batch_summary.csv")},
      {"a user's index.html, forced",
       users_file("index.html"),
       forced,
       0,
       {"[1/1] 成功 wells/good.json", "图集: out/index.html"},
       [](const test::RunResult&) { EXPECT_TRUE(contains(read_file("out/index.html"), "井身结构图 批量处理结果")); }},
      {"a second batch while one holds --out",
       [] {
         good_well();
         // The wrapper creates its lock file but not the folder around it, so out has to exist
         // beforehand.
         fs::create_directories("out");
       },
       kArgs,
       1,
       {"❌ 输出目录 out 正由另一个批量处理使用（.well_structure_batch.lock 已被锁定）；请等它结束后再运行，或另选 "
        "--out"},
       [](const test::RunResult&) {
         EXPECT_FALSE(fs::exists("out/good"));
         // The holder has ended: its lock went with it.
         EXPECT_EQ(batch(kArgs).status, 0);
       },
       "out",
       "flock out/.well_structure_batch.lock"},
  };
  for (const auto& c : cases) expect_handled(c);
}

TEST(BatchSafety, OptionsAfterBatchAreOptions) {
  // Both orders must give the same result: the summary lands in o and no well_structure_batch
  // appears in the working folder.
  const auto into_o = [](const test::RunResult&) {
    EXPECT_EQ(summary_rows("o/batch_summary.csv").at("good").at("状态"), "成功");
    EXPECT_FALSE(fs::exists("well_structure_batch"));
  };
  const AttackCase cases[] = {
      {"inputs first", good_well, {"--batch", "wells", "--out", "o"}, 0, {"汇总表: o/batch_summary.csv"}, into_o, "o"},
      {"options first", good_well, {"--batch", "--out", "o", "wells"}, 0, {"汇总表: o/batch_summary.csv"}, into_o, "o"},
      {"no inputs",
       good_well,
       {"--batch", "--out", "o"},
       1,
       {"错误: 命令行参数无效: --batch 缺少要处理的目录或文档"},
       [](const test::RunResult&) { EXPECT_FALSE(fs::exists("o")); },
       "o"},
  };
  for (const auto& c : cases) expect_handled(c);
}

// A worker that waits, with its well's folder made, until the test lets it go.
const char* const kWaitingWorker = R"(#!/bin/sh
echo $$ > worker.pid
while [ ! -e go ]; do sleep 0.05; done
exec "$REAL_WORKER" --batch-worker "$@"
)";

// Two real batches on one --out: the second stops at once and touches
// nothing; the first, killed while its well runs, leaves no stuck lock.
TEST(BatchSafety, ASecondBatchKeepsOffAnOutInUseAndAKilledOneLeavesNoLock) {
  test::TempWorkDir dir;
  good_well();
  write_file("worker.sh", kWaitingWorker);
  fs::permissions("worker.sh", fs::perms::owner_all);
  const std::string exe = test::executable_path("well_structure");
  // The first batch has to run at the same time as the second, so it gets its own process. The
  // variables set in the child stay there, and later batches use the normal worker.
  const pid_t first = fork();
  if (first == 0) {
    std::freopen("first.txt", "w", stdout);
    ::setenv("WELL_BATCH_WORKER", (fs::current_path() / "worker.sh").c_str(), 1);
    ::setenv("REAL_WORKER", exe.c_str(), 1);
    ::setenv("WELL_DETAIL_KEY", kCode.c_str(), 1);
    // Returns only if the program could not be started. The _exit that follows keeps the child
    // from going on with the test or running the destructors that belong to the parent.
    execl(exe.c_str(), exe.c_str(), "--batch", "wells", "--out", "out", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Waits up to 600 times 50 ms, or 30 seconds, for the script to write its process number, which
  // shows that the batch has got as far as running its well.
  for (int i = 0; i < 600 && !fs::exists("worker.pid"); ++i) usleep(50000);
  ASSERT_TRUE(fs::exists("worker.pid")) << "the first batch's well is running";
  // Includes --out itself. The first batch is parked in the script's loop, so a difference must
  // come from the second one.
  const Tree before = tree_outside("");
  const auto second = batch(kArgs, {{"WELL_DETAIL_KEY", kCode}});
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_TRUE(contains(second.out, "❌ 输出目录 out 正由另一个批量处理使用")) << second.out;
  EXPECT_EQ(tree_outside(""), before) << "the second batch changes nothing, inside --out or out";
  // The first batch dies without a word, its worker with it.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  ::kill(std::stoi(read_file("worker.pid")), SIGKILL);
  // Both processes are gone by now, and the batch has been waited for. A killed process cannot
  // tidy up, so the lock must have ended with it and not depend on its file being removed.
  const Tree left = tree_outside("out");
  const auto third = batch(kArgs, {{"WELL_DETAIL_KEY", kCode}});
  EXPECT_EQ(third.status, 0) << third.out;
  // The well was prepared but has no result, so it counts as work to do and not as a finished well
  // to reuse.
  EXPECT_TRUE(contains(third.out, "[1/1] 成功 wells/good.json")) << "its half-made well is made anew\n" << third.out;
  EXPECT_EQ(tree_outside("out"), left);
  EXPECT_FALSE(contains(second.out + third.out, kCode));
  EXPECT_EQ(files_holding("out", kCode), std::vector<std::string>());
}

}  // namespace
}  // namespace well
