// The report layout through the programs: the --layout option, the PDF on
// paper (page size, title and subject by pdfinfo, the page's pixels by
// pdftoppm), and a batch that passes the layout to its wells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "plot_well/report_layout.h"
#include "png_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::TempWorkDir;

#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

// The box of the non-white pixels: left, top, right, bottom (inclusive).
std::vector<int> ink_box(const RgbaImage& image) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      if (p[0] > 250 && p[1] > 250 && p[2] > 250) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return {left, top, right, bottom};
}

TEST(LayoutOption, AcceptedByTheDriverAndThePlotOnlyWithAKnownValue) {
  TempWorkDir dir;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"plot_well",
       {"--layout", "fancy"},
       1,
       "错误: 命令行参数无效: --layout 的值应为 standard 或 report\n用法: plot_well"},
      {"well_structure", {"--layout"}, 1, "错误: 命令行参数无效: 选项 --layout 缺少取值"},
      {"well_structure", {"--layout", "Report"}, 1, "--layout 的值应为 standard 或 report"},
      {"print_inf", {"--layout", "report"}, 1, "错误: 未知的选项或参数"},
      {"well_structure", {"--help"}, 0, "--layout <standard|report>"},
      {"plot_well", {"--help"}, 0, "--layout <standard|report>"},
      {"plot_well", {"--layout", "report", "missing.json"}, 1, "错误: 输入文件 'missing.json' 不存在"},
      {"plot_well", {"--layout", "standard", "missing.json"}, 1, "错误: 输入文件 'missing.json' 不存在"},
  };
  for (const Case& c : cases) {
    const auto r = test::run_executable(c.program, c.args);
    EXPECT_EQ(r.status, c.status) << c.program << " " << c.args[0] << "\n" << r.out;
    EXPECT_CONTAINS(r.out, c.says);
  }
}

std::string tool_output(const std::string& command) {
  const auto r = test::run_command(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
  return r.out;
}

// The deviated example by the whole program in the report layout: the PDF
// is one sheet of the chosen paper, titled, with the picture centred on it
// at the chosen scale.
TEST(ReportPdf, PaperTitleSubjectAndThePictureCentredAtScale) {
  for (const char* tool : {"pdfinfo", "pdftoppm"}) {
    WELL_REQUIRE_TOOL(test::tool_on_path(tool), tool << " (Debian package poppler-utils)");
  }
  TempWorkDir dir;
  test::write_file("well_data.json", test::read_file(test::source_path("examples/deviated_well.json")));
  const auto run = test::run_executable("well_structure", {"--layout", "report", "--pdf", "--svg", "well_data.json"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_TRUE(fs::exists("well_structure_plot.svg"));
  const RgbaImage png = read_png("well_structure_plot.png");
  const plot_well::PaperChoice paper = plot_well::choose_paper(png.width / 300.0 * 2.54, png.height / 300.0 * 2.54);
  EXPECT_CONTAINS(run.out, "well_structure_plot.pdf（" + paper.name + (paper.landscape ? " 横向" : " 纵向") +
                               "，比例 1:" + std::to_string(paper.scale_denominator) + "）");

  const std::string info = tool_output("pdfinfo well_structure_plot.pdf");
  std::smatch size;
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
  EXPECT_NEAR(std::stod(size[1]), paper.width_mm / 25.4 * 72, 0.01);
  EXPECT_NEAR(std::stod(size[2]), paper.height_mm / 25.4 * 72, 0.01);
  EXPECT_CONTAINS(info, "(" + paper.name + ")");
  EXPECT_CONTAINS(info, "Title:           胜利-斜2井井身结构图\n");
  EXPECT_CONTAINS(info, "Subject:         井型：定向井；完钻井深：3500 m；日期：");
  EXPECT_CONTAINS(info, "；纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）\n");
  EXPECT_CONTAINS(info, "Pages:           1\n");

  tool_output("pdftoppm -r 50 -png -singlefile well_structure_plot.pdf page");
  const RgbaImage page = read_png("page.png");
  EXPECT_NEAR(page.width, paper.width_mm / 25.4 * 50, 1.0);
  EXPECT_NEAR(page.height, paper.height_mm / 25.4 * 50, 1.0);
  const auto on_page = ink_box(page), in_png = ink_box(png);
  // Centred: as much paper left as right, above as below.
  EXPECT_NEAR(on_page[0], page.width - 1 - on_page[2], 2);
  EXPECT_NEAR(on_page[1], page.height - 1 - on_page[3], 2);
  // At 1:N of the picture's true size.
  const double shrink = 50.0 / 300 / paper.scale_denominator;
  EXPECT_NEAR(on_page[2] - on_page[0], (in_png[2] - in_png[0]) * shrink, 3);
  EXPECT_NEAR(on_page[3] - on_page[1], (in_png[3] - in_png[1]) * shrink, 3);
}

// A batch hands the layout to its wells; a changed layout is a changed
// option, so the earlier result is not silently kept.
TEST(ReportBatch, WellsAreDrawnInTheLayoutAndALayoutChangeIsNoticed) {
  TempWorkDir dir;
  fs::create_directory("wells");
  test::write_file("wells/straight.json", test::read_file(test::source_path("examples/straight_well.json")));
  const auto standard = test::run_executable("well_structure", {"--batch", "wells", "--out", "out", "--jobs", "1"});
  ASSERT_EQ(standard.status, 0) << standard.out;
  const RgbaImage before = read_png("out/straight/well_structure_plot.png");

  const auto changed =
      test::run_executable("well_structure", {"--batch", "wells", "--out", "out", "--jobs", "1", "--layout", "report"});
  EXPECT_CONTAINS(changed.out, "文档或图片选项已更改");

  const auto forced = test::run_executable(
      "well_structure", {"--batch", "wells", "--out", "out", "--jobs", "1", "--layout", "report", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.out;
  const RgbaImage report = read_png("out/straight/well_structure_plot.png");
  // Title block, header row, legend and margin make the picture larger.
  EXPECT_GT(report.height, before.height + 300);
  EXPECT_CONTAINS(test::read_file("out/straight/run.log"), "（报告版式）");
}

}  // namespace
}  // namespace well
