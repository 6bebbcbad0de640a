// End-to-end runs of the whole program on the bundled example documents and
// on damaged documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "png_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::read_text;
using test::run_executable;
using test::TempWorkDir;
using test::write_file;

// The expected list is sorted before it is compared, so the order here is free. An output added to
// the program or taken from it has to be changed here too, because the folder listing is compared
// as a whole.
const char* const kOutputs[] = {"stratigraphy_raw.csv",
                                "stratigraphy.csv",
                                "drilling_fluid_pressure_raw.csv",
                                "drilling_fluid_pressure.csv",
                                "deviationData_raw.csv",
                                "deviationData.csv",
                                "hole_sections_raw.csv",
                                "hole_sections.csv",
                                "casing_sections_raw.csv",
                                "casing_sections.csv",
                                "design_check.csv",
                                "well_structure_report.md",
                                "well_info.png",
                                "location.csv",
                                "well_structure_plot.png",
                                "well_plan_view.png",
                                "well_vertical_section.png",
                                "well_report.html"};

// The parameter is an example document's name without ".json". The test builds the source path
// from it and compares it with "straight_well" to choose between two sets of expectations.
class ExampleWell : public testing::TestWithParam<const char*> {};

TEST_P(ExampleWell, WholePipelineProducesEveryFile) {
  TempWorkDir dir;
  const std::string original = read_file(test::source_path(std::string("examples/") + GetParam() + ".json"));
  write_file("well_data.json", original);
  auto r = run_executable("well_structure", {"well_data.json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("井身结构图生成完成！"), std::string::npos);
  const bool straight = std::string(GetParam()) == "straight_well";
  // Every output, the document (and a straight well's backup), nothing else:
  // no temporary or scratch file is left behind.
  std::vector<std::string> expected(std::begin(kOutputs), std::end(kOutputs));
  expected.push_back("well_data.json");
  if (straight) expected.push_back("well_data_backup.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::folder_entries(), expected);
  for (const char* png :
       {"well_info.png", "well_structure_plot.png", "well_plan_view.png", "well_vertical_section.png"}) {
    auto dpi = read_png_dpi(png);
    // PNG stores its resolution as whole pixels per metre: 300 dpi becomes 11811 per metre, which
    // reads back as about 299.9994, hence the tolerance.
    EXPECT_NEAR(dpi.first, 300.0, 0.1) << png;
    EXPECT_NEAR(dpi.second, 300.0, 0.1) << png;
  }
  // A straight well's document is rewritten in place with values filled in, such as the kickoff
  // point at 3000, so the original bytes have to survive in the backup. The other two documents
  // must come through the run byte for byte.
  if (straight) {
    EXPECT_EQ(read_file("well_data_backup.json"), original);
    EXPECT_NE(read_file("well_data.json").find("\"kickoffPoint_m\": 3000"), std::string::npos);
  } else {
    EXPECT_EQ(read_file("well_data.json"), original);
  }
  // A second run gives the same files (the straight well is already normalised).
  const std::string location = read_file("location.csv");
  const std::string deviation = read_file("deviationData.csv");
  // Started without an argument, this run relies on the program taking well_data.json by default.
  // For the straight well it begins from the document that the first run rewrote.
  ASSERT_EQ(run_executable("well_structure").status, 0);
  EXPECT_EQ(read_file("location.csv"), location);
  EXPECT_EQ(read_file("deviationData.csv"), deviation);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWell, testing::Values("straight_well", "deviated_well", "horizontal_well"));

TEST(Pipeline, DetailModeFollowsTheInstalledAccessCode) {
  TempWorkDir dir;
  std::string doc = read_file(test::source_path("examples/deviated_well.json"));
  const std::string key_line = "\"Key\": \"\"";
  // If the example stops spelling the member exactly like key_line, find returns npos and replace
  // throws std::out_of_range, so the test ends here instead of going on with an unchanged
  // document.
  doc.replace(doc.find(key_line), key_line.size(), "\"Key\": \"zz00000042\"");
  write_file("well_data.json", doc);
  auto concise = run_executable("data_process", {"well_data.json"});
  ASSERT_EQ(concise.status, 0) << concise.out;
  EXPECT_EQ(read_text("well_structure_report.md").find("关键坐标计算过程"), std::string::npos);
  // The document is the same as in the first run and just the environment variable is added, so
  // the pair shows that a key in the document does not open detail mode without a matching
  // configured code.
  auto detailed = run_executable("data_process", {"well_data.json"}, {{"WELL_DETAIL_KEY", "zz00000042"}});
  ASSERT_EQ(detailed.status, 0) << detailed.out;
  EXPECT_NE(read_text("well_structure_report.md").find("关键坐标计算过程"), std::string::npos);
  EXPECT_EQ(detailed.out.find("zz00000042"), std::string::npos) << "the access code is never echoed";
}

TEST(Pipeline, DamagedDocumentsFailCleanlyAndStayUntouched) {
  // In the last sample 1180591620717411303424 is 2^70 and -9223372036854775809 is one below the
  // least signed 64-bit value, so it leaves the range at both ends.
  const char* const docs[] = {
      "{\"wellType\": \"straight well\", \"stratigraphy\": [",  // invalid JSON
      "\xEF\xBB\xBF{\"wellType\": \"straight well\"}",          // byte-order mark
      "[1, 2, 3]",                                              // not an object
      "{\"wellType\": 5, \"stratigraphy\": []}",                // wellType not text
      "{\"wellType\": \"straight well\", \"deviationData\": [], \"stratigraphy\": []}",
      // An integer no 64-bit integer holds would be written back changed.
      "{\"wellType\": \"straight well\", \"tag\": 1180591620717411303424, \"n\": -9223372036854775809}",
  };
  for (const char* doc : docs) {
    TempWorkDir dir;
    write_file("well_data.json", doc);
    auto r = run_executable("well_structure");
    // Exactly 1 is asked for, not merely a non-zero status, so that an end by a signal or another
    // exit code does not pass for a handled error.
    EXPECT_EQ(r.status, 1) << doc << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("流水线执行总结"), std::string::npos) << doc;
    EXPECT_EQ(read_file("well_data.json"), doc);
    EXPECT_TRUE(r.err.find("Segmentation") == std::string::npos && r.err.find("Sanitizer") == std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace well
