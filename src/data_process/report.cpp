/*
 * Builds the Markdown report of a run from the well programme and from what was recorded during
 * the run. The add methods append lines to one buffer, and some also record steps, errors or
 * calculations in lists of their own. generate_report empties the buffer and writes the report
 * anew from those lists, the design check findings and the file states. Results must therefore be
 * recorded before it is called, and text merely added to the buffer earlier does not appear in its
 * result.
 */
#include "report.h"

#include <algorithm>

#include "clock.h"
#include "design_check.h"
#include "deviation_file.h"
#include "files.h"
#include "fluid_file.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"
#include "survey_file.h"
#include "well_type.h"

namespace well {
namespace {

// Text in a Markdown table cell: a bar would end the cell.
std::string table_cell(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

// What the report says for a value the document does not give (absent,
// null, empty or "null"), in place of the value and its unit.
constexpr const char* kNotGiven = "未给出";

// A value shown as read, with its unit; "未给出" when the document does not give it.
std::string shown(const DocumentValue& v, const std::string& unit = "") {
  return v.given ? v.written + unit : kNotGiven;
}

// The well type as written in English with its Chinese name, "deviated
// well（定向井）"; a text that names no type, or a value that is no text, as read.
std::string shown_well_type(const WellProgramme& programme) {
  const DocumentValue& v = programme.well_type();
  if (!v.given) return kNotGiven;
  if (!v.text) return v.written;
  if (const auto type = programme.declared_type().type)
    return std::string(well_type_text(*type)) + "（" + well_type_name(*type) + "）";
  return v.written;
}

}  // namespace

// The start time is fixed here and appears later as the execution time, whereas the generation
// time in the report's head is taken when the report is built.
MarkdownReportGenerator::MarkdownReportGenerator(std::filesystem::path folder)
    : folder_(std::move(folder)), start_time_(std::chrono::system_clock::now()) {}

// Each piece carries its own line end. The final joining and the blank line test in add_separator
// both rely on this.
void MarkdownReportGenerator::add_line(const std::string& line) { report_content_.push_back(line + "\n"); }

void MarkdownReportGenerator::add_header(const std::string& title, int level) {
  // A negative level is raised to 0 before the cast, which would otherwise turn it into a huge
  // length.
  add_line(std::string(static_cast<std::size_t>(std::max(level, 0)), '#') + " " + title);
}

void MarkdownReportGenerator::add_section(const std::string& title, const std::string& content) {
  add_line("## " + title);
  if (!content.empty()) add_line(content);
}

void MarkdownReportGenerator::add_subsection(const std::string& title, const std::string& content) {
  add_line("### " + title);
  if (!content.empty()) add_line(content);
}

void MarkdownReportGenerator::add_text(const std::string& text) { add_line(text); }

void MarkdownReportGenerator::add_list_item(const std::string& item, int level) {
  // Two spaces per level nest the item, so level 2 is indented by four.
  add_line(std::string(static_cast<std::size_t>(2 * std::max(level, 0)), ' ') + "- " + item);
}

void MarkdownReportGenerator::add_code_block(const std::string& code, const std::string& language) {
  add_line("```" + language);
  add_line(code);
  add_line("```");
}

void MarkdownReportGenerator::add_table(const std::vector<std::string>& headers,
                                        const std::vector<std::vector<std::string>>& rows) {
  // Without rows nothing is written, not even the header line.
  if (headers.empty() || rows.empty()) return;
  auto table_line = [](const std::vector<std::string>& cells) {
    std::string line = "| ";
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? " | " : "") + cells[i];
    return line + " |";
  };
  add_line(table_line(headers));
  // Markdown recognises a table by this rule line, which needs as many cells as the header: two
  // headers give "| --- | --- |".
  add_line(table_line(std::vector<std::string>(headers.size(), "---")));
  for (const auto& row : rows) add_line(table_line(row));
  // The blank line ends the table, so text that follows is not taken as another row. A separator
  // added next finds it and adds no second one.
  add_line("");
}

void MarkdownReportGenerator::add_success(const std::string& message) {
  add_line("✅ **" + message + "**");
  // Kept apart from the buffer, so the step survives the clearing in generate_report and is listed
  // under the processing steps.
  success_steps_.push_back(message);
}

void MarkdownReportGenerator::add_warning(const std::string& message) {
  add_line("⚠️ **" + message + "**");
  warnings_.push_back(message);
}

void MarkdownReportGenerator::add_error(const std::string& message) {
  add_line("❌ **" + message + "**");
  // A single recorded error is enough to change the status in the execution summary to "部分失败".
  errors_.push_back(message);
}

void MarkdownReportGenerator::add_info(const std::string& message) { add_line("ℹ️ **" + message + "**"); }

// A blank line before the rule, else Markdown reads the line above it as a heading.
void MarkdownReportGenerator::add_separator() {
  if (report_content_.empty() || report_content_.back() != "\n") add_line("");
  add_line("---");
}

void MarkdownReportGenerator::add_coordinate_calculation(const std::string& calculation) {
  coordinate_calculations_.push_back(calculation);
}

void MarkdownReportGenerator::add_coordinate_calculations_section() {
  if (coordinate_calculations_.empty()) return;
  add_section("关键坐标计算过程");
  add_text("以下是井眼轨迹关键坐标的计算过程：");
  for (const auto& c : coordinate_calculations_) add_list_item(c);
}

// An empty list is a result too: it reports that nothing was found, while never calling this
// leaves the design check out of the report.
void MarkdownReportGenerator::set_design_check(std::vector<design_check_file::Row> findings) {
  design_check_ = std::move(findings);
}

void MarkdownReportGenerator::add_design_check_section() {
  // Tested first, so a withheld check is reported as not done even when findings have been set.
  if (design_check_withheld_) {
    add_text("设计校核: 未进行（数据处理未完成，不对不完整的井身方案做校核）");
    return;
  }
  if (!design_check_) return;
  using namespace design_check_file;
  if (design_check_->empty()) {
    add_text("设计校核: 未发现问题");
    return;
  }
  int counts[3] = {0, 0, 0};
  // The severity serves as an index, so its values must stay 0 for errors, 1 for warnings and 2
  // for hints, the order in which the sentence below prints the counts.
  for (const Row& f : *design_check_) ++counts[static_cast<int>(f.severity)];
  add_section("设计校核");
  add_text("共 " + std::to_string(design_check_->size()) + " 项（错误 " + std::to_string(counts[0]) + "，警告 " +
           std::to_string(counts[1]) + "，提示 " + std::to_string(counts[2]) +
           "）；有深度的各项在井身结构图绘图区右缘以同一序号的红色标记标出");
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < design_check_->size(); ++i) {
    const Row& f = (*design_check_)[i];
    // The number is the finding's position counted from 1. The sentence above promises the same
    // numbers on the drawing's markers, so the order of the findings must not change here. A
    // finding without a depth shows a dash.
    rows.push_back({std::to_string(i + 1), severity_text(f.severity), f.check,
                    f.depth_m ? design_check::shown_number(*f.depth_m) : "—", table_cell(f.sentence),
                    "`" + f.entries + "`"});
  }
  add_table({"序号", "级别", "校核项", "深度(m)", "说明", "涉及条目"}, rows);
}

void MarkdownReportGenerator::capture_terminal_output(const std::string& output_line) {
  terminal_output_.push_back(output_line);
}

// Names are compared as exact strings with those in the file list, so a file must be marked under
// the same name that generate_report lists.
void MarkdownReportGenerator::mark_written(const std::string& file) { written_.insert(file); }

void MarkdownReportGenerator::add_file_list(const std::vector<std::string>& files) {
  add_section("生成文件");
  for (const auto& file : files) {
    const auto size = file_size_of(folder_ / os::from_utf8(file));
    std::string state = "(未生成)";
    // Separates a file of this run from one left in the folder by an earlier run: only a file that
    // exists and was marked as written gets the plain size. A marked file that is no longer there
    // counts as not generated.
    if (size && written_.count(file))
      state = "(" + std::to_string(*size) + " bytes)";
    else if (size)
      state = "(" + std::to_string(*size) + " bytes，之前运行的文件，本次未更新)";
    add_list_item("`" + file + "` " + state);
  }
}

void MarkdownReportGenerator::add_well_data_summary(const WellProgramme& programme) {
  add_section("井数据摘要");
  add_subsection("基本信息");
  add_table({"属性", "值"}, {{"井名", shown(programme.name())},
                             {"总深度", shown(programme.total_depth(), " m")},
                             {"井型", shown_well_type(programme)}});
  // Absent strata just leave the section out, but a value that is present and no list is an error.
  if (programme.strata_value().present) {
    programme.strata_value().expect_list();
    const auto& strata = programme.strata();
    add_subsection("地层信息");
    add_text("共 " + std::to_string(strata.size()) + " 个地层");
    std::vector<std::vector<std::string>> rows;
    // Shows at most five layers, while the sentence above gives the full count. Five layers make
    // five rows; eight make five rows and one of dots.
    for (std::size_t i = 0; i < strata.size() && i < 5; ++i) {
      const StratumEntry& layer = strata[i];
      if (!layer.object) fail(layer.path + " 应为对象，实际为" + layer.described);
      rows.push_back({std::to_string(i + 1), shown(layer.name), shown(layer.top), shown(layer.bottom)});
    }
    if (strata.size() > 5) rows.push_back({"...", "...", "...", "..."});
    add_table({"序号", "地层名称", "顶部深度(m)", "底部深度(m)"}, rows);
  }
  // Follows the same rule as the strata: no trajectory means no section, one of the wrong kind
  // fails.
  if (programme.has_deviation()) {
    programme.deviation().expect_object();
    add_subsection("井眼轨迹信息");
    using namespace deviation_file;
    auto row = [&](Parameter p, const char* unit) {
      return std::vector<std::string>{name(p), shown(programme.key_point(p), unit)};
    };
    add_table({"参数", "值"}, {row(kKickoff, " m"), row(kAngle, "°"), row(kPointA, " m"), row(kPointB, " m")});
  }
}

void MarkdownReportGenerator::add_execution_summary(const WellProgramme& programme) {
  add_section("执行摘要");
  // The status reflects the errors recorded up to this call, so an error added afterwards does not
  // show.
  add_table({"项目", "值"}, {{"井名", shown(programme.name())},
                             {"总深度", shown(programme.total_depth(), " m")},
                             {"井型", shown_well_type(programme)},
                             {"执行时间", format_datetime(start_time_)},
                             {"执行状态", errors_.empty() ? "成功" : "部分失败"}});
}

void MarkdownReportGenerator::add_processing_steps() {
  add_section("处理步骤");
  for (const auto& step : success_steps_) add_list_item(step);
}

std::string MarkdownReportGenerator::generate_report(const WellProgramme& programme, bool detailed) {
  // Clears only the text. Recorded steps, errors and findings remain, so a second call builds a
  // complete report again instead of appending to the first.
  report_content_.clear();
  add_header("井身结构图生成报告", 1);
  add_text("**生成时间:** " + format_datetime(std::chrono::system_clock::now()));
  add_separator();
  // An empty programme skips both summaries, and with them the execution status, but the remaining
  // sections are still written.
  if (!programme.is_empty()) {
    add_well_data_summary(programme);
    add_separator();
    add_execution_summary(programme);
    add_separator();
  }
  // Mirrors the cases in which the section writes something, so that no separator stands alone
  // when there was no check.
  if (design_check_ || design_check_withheld_) {
    add_design_check_section();
    add_separator();
  }
  add_processing_steps();
  add_separator();
  // The detailed flag affects only this section; the others do not depend on it.
  if (detailed && !coordinate_calculations_.empty()) {
    add_coordinate_calculations_section();
    add_separator();
  }
  std::vector<std::string> files{strata_file::kFile,
                                 fluid_file::kFile,
                                 deviation_file::kFile,
                                 sections_file::mapped_file(sections_file::Kind::Hole),
                                 sections_file::mapped_file(sections_file::Kind::Casing),
                                 design_check_file::kFile};
  if (!survey_summary_.empty()) {
    add_section("实钻轨迹（测斜数据）");
    for (const auto& item : survey_summary_) add_list_item(item);
    add_separator();
    // The survey file is listed only when there is a survey summary; otherwise a run without
    // survey data would show it as not generated.
    files.push_back(survey_file::kFile);
  }
  add_file_list(files);
  add_separator();
  add_text("*报告生成完成*");
  std::string text;
  // The pieces already end in line breaks, so they are joined without a separator.
  for (const auto& piece : report_content_) text += piece;
  return text;
}

}  // namespace well
