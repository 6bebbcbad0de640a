// What the engineering report says, gathered once and drawn twice (the HTML
// page and the PDF): a title block, a summary and titled sections of tables
// and pictures. Every figure comes from the files the stages wrote in the
// run's folder, read through their exchange modules, and a cell shows a value
// as its file holds it; the document is asked only for what no file holds
// (the well's name, type and total depth, whether it has a survey).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace well {
class WellProgramme;
struct StageSettings;
}  // namespace well

namespace well::well_report {

struct ReportTable {
  std::string caption;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::string note;  // under the table; "" for none
};

// A picture of the run, by its file in the folder; absent ones keep their
// place with a sentence saying what makes them.
struct ReportPicture {
  std::string caption;
  std::string file;
  bool present = false;
  std::string absent_note;
};

struct ReportSection {
  std::string heading;
  std::vector<std::string> paragraphs;  // before the tables
  std::vector<ReportTable> tables;
  std::vector<ReportPicture> pictures;
};

struct ReportContent {
  std::string title;                                       // also the PDF's Title
  std::string subject;                                     // the title block in one line; the PDF's Subject
  std::vector<std::pair<std::string, std::string>> facts;  // the title block: label, value
  std::vector<ReportSection> sections;
  // Parts that could not be read, with why: each is said in its place too.
  std::vector<std::string> unread;
};

// What the report asks of the document, in one place.
struct WellFacts {
  std::string well_name;
  std::string type_name;    // 直井 / 定向井 / 水平井, or 未给出
  std::string total_depth;  // as given, with its unit, or 未给出
  bool has_survey = false;  // survey.csv is this run's
};
WellFacts well_facts(const WellProgramme& document);

// More survey stations than this are shown sampled (the full table is survey.csv).
inline constexpr std::size_t kFullSurveyRows = 200;

ReportContent gather(const std::filesystem::path& folder, const WellFacts& well, const StageSettings& settings);

}  // namespace well::well_report
