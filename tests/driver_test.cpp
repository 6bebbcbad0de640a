// The pipeline driver with stand-in stages: step order, what each stage is
// given, the input and output checks (an output must be renewed by this
// run), the log, the summary and the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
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
  p.set_stage_entry("plot",
                    writer({"well_structure_plot.png", "well_plan_view.png", "well_vertical_section.png"}, seen));
  p.set_stage_entry("report", writer({"well_report.html"}));
}

struct DriverRun {
  std::ostringstream out, err;
  ConsoleNarrator console{out, err};
  StageContext context{{}, "doc.json", {}, console, Interrupt()};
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
                            "提示: 把井数据文件拖到 well_structure 程序图标上即可处理，输出写入该文件旁与它同名的目录"
                            "（well_data.json 的输出写在它旁边）\n"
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

// The files every run writes beside well_data.json, or in a document's own folder.
const std::vector<std::string> kRunFiles = {"casing_sections.csv",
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
                                            "well_plan_view.png",
                                            "well_report.html",
                                            "well_structure_plot.png",
                                            "well_structure_report.md",
                                            "well_vertical_section.png"};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> run_files_and(const std::vector<std::string>& more) {
  std::vector<std::string> names = kRunFiles;
  names.insert(names.end(), more.begin(), more.end());
  return sorted(names);
}

// Every folder and file under `root` with its bytes.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const std::filesystem::path& root = ".") {
  Tree tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string name = os::to_utf8(it->path().lexically_relative(root));
    tree[name] = it->is_symlink() ? "<link>" : it->is_directory() ? "<folder>" : test::read_file(it->path());
  }
  return tree;
}

// The part of a tree inside one of its folders.
Tree inside(const Tree& tree, const std::string& folder) {
  Tree part;
  for (const auto& [name, bytes] : tree)
    if (name.rfind(folder + "/", 0) == 0 || name.rfind(folder + "\\", 0) == 0) part.emplace(name, bytes);
  return part;
}

std::string last_line(const std::string& text) {
  const std::size_t end = text.size() - (text.ends_with("\n") ? 1 : 0);
  const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Writes a file, making its folder first.
void write_into(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  write_file(path, content);
}

std::string example_text(const char* name) {
  return test::read_file(test::source_path(std::string("examples/") + name));
}

// A document in another folder, given by its absolute path (as Explorer
// passes a document dropped on the program) or a relative one, is processed
// by its folder, never the working directory: well_data.json gets its
// outputs beside it, any other document a folder of its own beside it with
// a copy of it, the document itself untouched (a straight well's write-back
// changes the copy).
TEST(Driver, DocumentInAnotherFolderGetsItsOutputsByItsFolder) {
  struct Case {
    const char* name;
    const char* example;
    const char* document;
    bool absolute;
    std::vector<std::string> beside;  // the document's folder afterwards
    std::vector<std::string> own;     // its own folder afterwards, if it gets one
  };
  const std::vector<std::string> copy_files = {"well_data.json", ".well_structure_run"};
  const Case cases[] = {
      {"well_data.json, absolute path, straight well rewritten",
       "straight_well.json",
       "well_data.json",
       true,
       run_files_and({"well_data.json", "well_data_backup.json"}),
       {}},
      {"another name, absolute path, straight well",
       "straight_well.json",
       "我的 井.json",
       true,
       {"我的 井", "我的 井.json"},
       run_files_and({"well_data.json", ".well_structure_run", "well_data_backup.json"})},
      {"another name, relative path",
       "deviated_well.json",
       "我的 井.json",
       false,
       {"我的 井", "我的 井.json"},
       run_files_and(copy_files)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    const std::filesystem::path folder = os::from_utf8("井 数据");
    std::filesystem::create_directories(dir.path() / "work");
    std::filesystem::create_directories(dir.path() / folder);
    const std::string original = example_text(c.example);
    write_file(dir.path() / folder / os::from_utf8(c.document), original);
    std::filesystem::current_path(dir.path() / "work");
    const std::filesystem::path document =
        (c.absolute ? dir.path() / folder : ".." / folder) / os::from_utf8(c.document);
    const auto r = test::run_executable("well_structure", {os::to_utf8(document)});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::folder_entries(dir.path() / folder), sorted(c.beside));
    EXPECT_EQ(test::folder_entries(), std::vector<std::string>{});
    std::filesystem::path outputs = document.parent_path();
    if (!c.own.empty()) {
      outputs /= os::from_utf8("我的 井");
      EXPECT_EQ(test::folder_entries(outputs), sorted(c.own));
      EXPECT_EQ(test::read_file(document), original) << "the user's document is never rewritten";
      EXPECT_NE(
          r.out.find("输出目录: " + os::to_utf8(outputs) + "（文档复制为其中的 well_data.json 运行，原文档不改动）\n"),
          std::string::npos)
          << r.out;
    }
    // The last line says where the files are.
    EXPECT_EQ(last_line(r.out), "输出目录: " + os::to_utf8(outputs));
    EXPECT_NE(r.out.find("井身结构图生成完成！"), std::string::npos) << r.out;
    std::filesystem::current_path(dir.path());
  }
}

// Two wells' documents in one folder, the second run after the first: not a
// byte of the first well's files changes, and each run of a document
// replaces only its own folder's files.
TEST(Driver, TwoDocumentsInOneFolderKeepTheirOwnOutputs) {
  TempWorkDir dir;
  write_file("well_data.json", example_text("straight_well.json"));
  write_file(os::from_utf8("顺北 深7.json"), example_text("deviated_well.json"));
  write_file(os::from_utf8("川西 双探8.json"), example_text("horizontal_well.json"));
  ASSERT_EQ(test::run_executable("well_structure").status, 0);
  ASSERT_EQ(test::run_executable("well_structure", {"顺北 深7.json"}).status, 0);
  const Tree before = tree_of();
  const auto second = test::run_executable("well_structure", {"川西 双探8.json"});
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(last_line(second.out), "输出目录: 川西 双探8");
  Tree after = tree_of();
  const Tree made = inside(after, "川西 双探8");
  EXPECT_EQ(made.size(), kRunFiles.size() + 2) << "its outputs, its copy and its marker";
  EXPECT_EQ(made.at(os::to_utf8(std::filesystem::path(os::from_utf8("川西 双探8")) / "well_data.json")),
            example_text("horizontal_well.json"));
  for (const auto& [name, bytes] : made) after.erase(name);
  after.erase("川西 双探8");
  EXPECT_EQ(after, before) << "nothing outside the second well's own folder changed";

  // Run again, each document replaces its own files only.
  const Tree second_well = inside(tree_of(), "川西 双探8");
  const auto again = test::run_executable("well_structure", {"顺北 深7.json"});
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(inside(tree_of(), "川西 双探8"), second_well);
  EXPECT_EQ(test::read_file("well_data.json"), before.at("well_data.json"));
  EXPECT_EQ(test::read_file("well_structure_plot.png"), before.at("well_structure_plot.png"));
}

// A document whose own folder is taken by something the program did not
// make for it is refused, naming the folder, and nothing is written.
TEST(Driver, AFolderNotMadeForTheDocumentIsNeverWrittenTo) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // what stands at "a" beside "a.json"
    const char* message;
  };
  const Case cases[] = {
      {"a folder of the user's", [] { write_into("a/thesis.docx", "mine"); },
       "错误: 输出目录 'a' 已存在，但不是本程序为 a.json 建立的（没有对应的 .well_structure_run 标记）；为免覆盖其中的"
       "文件，未写入任何文件，请移走或改名后再运行"},
      {"a batch's well folder",
       [] {
         write_into("a/.well_structure_batch", "batch");
         write_into("a/well_data.json", "{}");
       },
       "错误: 输出目录 'a' 已存在，但不是本程序为 a.json 建立的"},
      {"the folder of another document of the same name",
       [] {
         write_file("a.txt", example_text("deviated_well.json"));
         ASSERT_EQ(test::run_executable("well_structure", {"a.txt"}).status, 0);
       },
       "错误: 输出目录 'a' 已存在，但不是本程序为 a.json 建立的"},
      {"a marker that does not name the document", [] { write_into("a/.well_structure_run", "a.json"); },
       "错误: 输出目录 'a' 已存在，但不是本程序为 a.json 建立的"},
      {"a file", [] { write_file("a", "a file of the user's"); },
       "错误: 输出目录的位置 'a' 已有同名的文件或链接；为免覆盖它，未写入任何文件，请移走或改名后再运行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    write_file("a.json", example_text("horizontal_well.json"));
    c.prepare();
    const Tree before = tree_of();
    const auto r = test::run_executable("well_structure", {"a.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.out).rfind(c.message, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("井身结构图生成流水线启动"), std::string::npos) << "refused before the run";
    EXPECT_EQ(tree_of(), before);
  }
}

// A document named like an output, in any letter case, is refused before
// anything is written: a run of well_data.json in its folder would write
// over it.
TEST(Driver, ADocumentNamedLikeAnOutputIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"well_structure_plot.png", "文档名 'well_structure_plot.png' 与输出文件同名"},
      {"stratigraphy.csv", "文档名 'stratigraphy.csv' 与输出文件同名"},
      {"stratigraphy_raw.csv", "文档名 'stratigraphy_raw.csv' 与输出文件同名"},
      {"casing_sections.csv", "文档名 'casing_sections.csv' 与输出文件同名"},
      {"location.csv", "文档名 'location.csv' 与输出文件同名"},
      {"design_check.csv", "文档名 'design_check.csv' 与输出文件同名"},
      {"survey.csv", "文档名 'survey.csv' 与输出文件同名"},
      {"well_info.png", "文档名 'well_info.png' 与输出文件同名"},
      {"well_structure_plot.pdf", "文档名 'well_structure_plot.pdf' 与输出文件同名"},
      {"well_info.svg", "文档名 'well_info.svg' 与输出文件同名"},
      {"well_structure_report.md", "文档名 'well_structure_report.md' 与输出文件同名"},
      {"well_data_backup.json", "文档名 'well_data_backup.json' 与输出文件同名"},
      {"Stratigraphy.CSV", "文档名 'Stratigraphy.CSV' 与输出文件 'stratigraphy.csv' 同名（文件名不分大小写）"},
      {"WELL_STRUCTURE_PLOT.PNG",
       "文档名 'WELL_STRUCTURE_PLOT.PNG' 与输出文件 'well_structure_plot.png' 同名（文件名不分大小写）"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    TempWorkDir dir;
    const std::string document = example_text("straight_well.json");
    write_into(os::from_utf8("井 数据") / name, document);
    const Tree before = tree_of();
    const auto r = test::run_executable("well_structure", {"井 数据/" + std::string(name)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.out), "错误: " + std::string(message) + "，会被覆盖；请改名后再运行") << r.out;
    EXPECT_EQ(tree_of(), before) << "nothing written";
    EXPECT_EQ(test::read_file(os::from_utf8("井 数据") / name), document);
  }
}

// The names refused are every name a run writes: a run with every picture
// asked for writes nothing else beside well_data.json.
TEST(Driver, EveryFileARunWritesIsANameADocumentCannotHave) {
  TempWorkDir dir;
  write_file("well_data.json", example_text("straight_well.json"));
  ASSERT_EQ(test::run_executable("well_structure", {"--svg", "--pdf"}).status, 0);
  write_file("well_data.json", example_text("surveyed_well.json"));
  ASSERT_EQ(test::run_executable("well_structure", {"--svg", "--pdf"}).status, 0);
  const auto names = WellStructurePipeline::names_a_run_writes();
  for (const auto& file : test::folder_entries()) {
    if (file == "well_data.json") continue;
    EXPECT_NE(std::find(names.begin(), names.end(), file), names.end()) << file;
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "well_data_backup.json"), names.end());
}

#ifndef _WIN32
// An output that is the document under another name is refused too.
TEST(Driver, ADocumentLinkedToAnOutputIsRefused) {
  TempWorkDir dir;
  const std::string document = example_text("straight_well.json");
  write_file("location.csv", document);
  std::filesystem::create_symlink("location.csv", "well_data.json");
  const Tree before = tree_of();
  const auto r = test::run_executable("well_structure");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      last_line(r.out),
      "错误: 文档 'well_data.json' 与输出文件 'location.csv' 是同一个文件（链接或别名），运行会覆盖它；请把文档复制为"
      "别的名字后再运行")
      << r.out;
  EXPECT_EQ(tree_of(), before);
}
#endif

// A failed run names its cause last, after the files an earlier run left
// and after the output folder, whichever stage failed.
TEST(Driver, AFailedRunEndsWithItsCause) {
  struct Case {
    const char* name;
    const char* document;
    std::function<void(std::string&)> spoil;
    std::string folder_line;  // the line before the cause, if any
    const char* cause;        // how the last line starts
    const char* reason;       // and what it says
  };
  const auto without = [](const char* member) {
    return [member](std::string& text) {
      const std::size_t at = text.find(std::string("\"") + member + "\"");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string(member).size() + 2, std::string("\"x") + member + "\"");
    };
  };
  const Case cases[] = {
      {"data stage, beside well_data.json", "well_data.json", without("stratigraphy"), "",
       "失败原因（data_process）: ", "JSON数据中缺少 'stratigraphy' 字段"},
      {"data stage, in the document's own folder", "b.json", without("stratigraphy"), "输出目录: b",
       "失败原因（data_process）: ", "JSON数据中缺少 'stratigraphy' 字段"},
      {"trajectory, in the document's own folder", "b.json", without("kickoffPoint_m"), "输出目录: b",
       "失败原因（location）: ", "kickoffPoint_m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    std::string text = example_text("deviated_well.json");
    write_file(c.document, text);
    ASSERT_EQ(test::run_executable("well_structure", {c.document}).status, 0);
    c.spoil(text);
    write_file(c.document, text);
    const auto r = test::run_executable("well_structure", {c.document});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  [过期] "), std::string::npos) << "an earlier run's files are named\n" << r.out;
    EXPECT_EQ(last_line(r.out).rfind(c.cause, 0), 0u) << r.out;
    EXPECT_NE(last_line(r.out).find(c.reason), std::string::npos) << r.out;
    const std::string before_last = last_line(r.out.substr(0, r.out.size() - last_line(r.out).size() - 1));
    if (!c.folder_line.empty()) {
      EXPECT_EQ(before_last, c.folder_line) << r.out;
    }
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
  EXPECT_EQ(p.generated_files().size(), 12u);
  EXPECT_EQ(p.generated_files().back(), "well_report.html");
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
