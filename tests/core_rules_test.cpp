// The shared rules every stage leans on, tested directly: the detail access
// code, the well type read from its text, the type as drawn, the
// build-and-hold construction and the member paths in failure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "build_hold.h"
#include "depth_mapping.h"
#include "detail_mode.h"
#include "document.h"
#include "fallbacks.h"
#include "test_support.h"
#include "well_type.h"

namespace well {
namespace {

// The text of the failure a call raises; "" when it raises none.
template <typename Call>
std::string failure_of(Call&& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}
#define EXPECT_FAILS_WITH(call, text) EXPECT_EQ(failure_of([&] { (void)(call); }).rfind(text, 0), 0u) << (text)

TEST(DetailAccessCode, OnlyTheWholeConfiguredCodeOpens) {
  struct Case {
    std::string key;
    std::optional<std::string> code;
    bool on;
  };
  const std::vector<Case> cases = {
      {"s3cret", "s3cret", true},
      {"s3cre", "s3cret", false},
      {"s3cret!", "s3cret", false},
      {"S3CRET", "s3cret", false},
      {"", "", false},
      {"", std::nullopt, false},
      {"s3cret", std::nullopt, false},
      {std::string("s3\0cret", 7), "s3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(is_detail_access_code(c.key, c.code), c.on);
  }
  StageSettings settings;
  settings.detail_code = "s3cret";
  const Json right = "s3cret", number = 7;
  EXPECT_TRUE(detail_mode_on(&right, settings));
  EXPECT_FALSE(detail_mode_on(&number, settings));  // a key that is no text opens nothing
  EXPECT_FALSE(detail_mode_on(nullptr, settings));
  settings.detail_code.reset();
  settings.detail_granted = true;  // a batch checked the user's document already
  EXPECT_TRUE(detail_mode_on(nullptr, settings));
}

TEST(WellTypeText, SpacesAndCaseAreForgivenNothingElse) {
  struct Case {
    std::string text;
    std::optional<WellType> type;
  };
  const std::vector<Case> cases = {
      {"deviated well", WellType::Deviated},
      {"  Horizontal WELL\t", WellType::Horizontal},
      {"\xE3\x80\x80straight well\xC2\xA0", WellType::Straight},  // ideographic and no-break spaces
      {"deviated  well", std::nullopt},                           // inner spaces count
      {"horizontal", std::nullopt},
      {"水平井", WellType::Horizontal},  // the Chinese names are the types too
      {" 定向井　", WellType::Deviated},
      {"直井", WellType::Straight},
      {"水平", std::nullopt},
      {"ＤＥＶＩＡＴＥＤ well", std::nullopt},  // only ASCII letters fold
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declared_well_type(Json{{"wellType", c.text}}).type, c.type);
  }
  EXPECT_EQ(strip_and_lower(" \t\n"), "");
  EXPECT_FALSE(declared_well_type(Json::object()).type.has_value());
  EXPECT_FAILS_WITH(declared_well_type(Json{{"wellType", 3}}), "wellType 应为文本，实际为数字 3");
}

TEST(WellTypeText, TrajectoryTypeNeedsTheConstructionMembers) {
  const Json complete = {
      {"kickoffPoint_m", 1}, {"deviationAngle_deg", 2}, {"targetPointA_m", 3}, {"targetPointB_m", 4}};
  std::ostringstream out;
  ConsoleNarrator narrator(out);
  EXPECT_EQ(trajectory_well_type({{"wellType", "deviated well"}, {"deviationData", complete}}, narrator),
            WellType::Deviated);
  EXPECT_EQ(trajectory_well_type({{"wellType", "S-shaped well"}}, narrator), WellType::Straight);
  EXPECT_EQ(out.str(),
            "⚠️ 未知的井类型: s-shaped well（可用的值: straight well、deviated well、horizontal "
            "well、直井、定向井、"
            "水平井），默认为straight well\n");
  EXPECT_FAILS_WITH(
      trajectory_well_type({{"wellType", "horizontal well"}, {"deviationData", {{"kickoffPoint_m", 1}}}}, narrator),
      "horizontal well 缺少必要的deviationData字段: ['deviationAngle_deg', 'targetPointA_m', "
      "'targetPointB_m']");
}

// A stream buffer that passes its text on to `console` only when flushed, as
// a console behind a pipe does.
class HeldUntilFlushed : public std::stringbuf {
 public:
  explicit HeldUntilFlushed(std::string& console) : console_(console) {}

 protected:
  int sync() override {
    console_ += str();
    str("");
    return 0;
  }

 private:
  std::string& console_;
};

TEST(ConsoleNarrator, MarksEachLineAndPutsAnErrorDescriptionAfterTheLinesBeforeIt) {
  std::string console;
  HeldUntilFlushed out_buffer(console), err_buffer(console);
  std::ostream out(&out_buffer), err(&err_buffer);
  ConsoleNarrator narrator(out, err);
  narrator.progress("p");
  narrator.done("d");
  narrator.warning("w", "  ");
  narrator.failure("f", "\r");
  narrator.note("n");
  narrator.line("l");
  narrator.error_description("E");
  narrator.draw("bar");
  narrator.line("");
  EXPECT_EQ(console, "✓ p\n✅ d\n  ⚠️ w\n\r❌ f\nℹ️ n\nl\nE\nbar")
      << "a drawn bar reaches the console at once";
  narrator.flush();
  EXPECT_EQ(console, "✓ p\n✅ d\n  ⚠️ w\n\r❌ f\nℹ️ n\nl\nE\nbar\n");
}

TEST(DrawnWellType, SteepDeviatedWellsAreDrawnHorizontal) {
  EXPECT_EQ(drawn_well_type(WellType::Deviated, 89.0), WellType::Horizontal);
  EXPECT_EQ(drawn_well_type(WellType::Deviated, 88.999), WellType::Deviated);
  EXPECT_EQ(drawn_well_type(WellType::Deviated, std::nullopt), WellType::Deviated);
  EXPECT_EQ(drawn_well_type(WellType::Straight, 90.0), WellType::Straight);
  EXPECT_TRUE(is_near_vertical_deviated(WellType::Deviated, 1.0));
  EXPECT_FALSE(is_near_vertical_deviated(WellType::Deviated, 1.0001));
  EXPECT_FALSE(is_near_vertical_deviated(WellType::Horizontal, 0.0));
  const auto default_angle = [](std::optional<WellType> type) {
    return fallback_rule(missing_angle_rule(type, true)).value;
  };
  EXPECT_EQ(default_angle(WellType::Horizontal), 90.0);
  EXPECT_EQ(default_angle(WellType::Deviated), 45.0);
  EXPECT_EQ(default_angle(std::nullopt), 0.0);
}

TEST(BuildAndHold, ArcEndsAtTheAngleAndHoldRunsAlongIt) {
  // K = 4, θ = 30°, Av = 6: R = (6 - 4) / sin 30° = 4.
  const BuildHoldGeometry g = build_and_hold({4.0, 30.0, 0.0, 6.0, 2.0});
  EXPECT_TRUE(g.radius_from_vertical_depth);
  EXPECT_NEAR(g.radius, 4.0, 1e-12);
  EXPECT_NEAR(g.center_x, kWellAxisX + 4.0, 1e-12);
  EXPECT_NEAR(g.center_y, 4.0, 1e-12);
  // A lies on the circle, Av below the kickoff, and the hold leaves at 30° from vertical.
  EXPECT_NEAR(std::hypot(g.a_x - g.center_x, g.a_y - g.center_y), g.radius, 1e-12);
  EXPECT_NEAR(g.a_y, 6.0, 1e-12);
  EXPECT_NEAR(std::atan2(g.b_x - g.a_x, g.b_y - g.a_y), std::numbers::pi / 6, 1e-12);
  EXPECT_NEAR(std::hypot(g.b_x - g.a_x, g.b_y - g.a_y), 2.0, 1e-12);
  EXPECT_NEAR(g.arc_length(), 4.0 * std::numbers::pi / 6, 1e-12);

  // Without A's vertical depth, or at 0°, the radius falls back to (A - K) / 3.1415.
  for (const BuildHoldInput in :
       {BuildHoldInput{4.0, 30.0, 7.1415, std::nullopt, 1.0}, BuildHoldInput{4.0, 0.0, 7.1415, 6.0, 1.0}}) {
    const BuildHoldGeometry f = build_and_hold(in);
    EXPECT_FALSE(f.radius_from_vertical_depth);
    EXPECT_NEAR(f.radius, 3.1415 / kRadiusFallbackDivisor, 1e-12);
  }
  // A horizontal well ends its arc level with the centre.
  const BuildHoldGeometry h = build_and_hold({4.0, 90.0, 0.0, 6.0, 3.0});
  EXPECT_NEAR(h.a_y, h.center_y + h.radius, 1e-12);
  EXPECT_NEAR(h.b_x - h.a_x, 3.0, 1e-12);
}

// The depth drawn at a position: the mapping read backwards, layer by layer
// (a thin layer stretched to 0.24 cm included), and by the extension below.
TEST(DepthMapping, DepthAtIsTheMappingReadBackwards) {
  const DepthMapping column({{0, 300, 0, 1.0}, {300, 310, 1.0, 1.24}, {310, 3000, 1.24, 10.0}});
  const struct {
    double y, depth;
  } cases[] = {{0, 0}, {0.5, 150}, {1.0, 300}, {1.12, 305}, {1.24, 310}, {10.0, 3000}, {12.0, 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_NEAR(column.depth_at(c.y), c.depth, 1e-9);
    EXPECT_NEAR(column.calculate_mapped_depth(column.depth_at(c.y)), c.y, 1e-12);
  }
  EXPECT_TRUE(std::isnan(column.depth_at(-0.1))) << "above the column no depth is drawn";
  EXPECT_TRUE(std::isnan(DepthMapping({}).depth_at(1.0)));
}

TEST(MemberPaths, FailuresNameTheMemberAsAJsonPathWould) {
  const DocPath sections = DocPath("wellboreStructure") / "holeSections";
  EXPECT_EQ((sections[2] / "diameter_mm").text(), "wellboreStructure.holeSections[2].diameter_mm");
  EXPECT_EQ((DocPath() / "wellName").text(), "wellName");
  EXPECT_FAILS_WITH(number_or_numeric_text(Json("abc"), sections[0] / "topDepth_m"),
                    "wellboreStructure.holeSections[0].topDepth_m 应为数字，实际为文本 \"abc\"");
  EXPECT_EQ(number_or_numeric_text(Json("2455.5"), sections[0] / "topDepth_m"), 2455.5);
  EXPECT_FAILS_WITH(required_member(Json::object(), sections[1], "od_mm"),
                    "wellboreStructure.holeSections[1] 缺少 'od_mm' 字段");
  EXPECT_FAILS_WITH(required_member(Json::object(), DocPath(), "stratigraphy"), "文档缺少 'stratigraphy' 字段");
  EXPECT_FAILS_WITH(required_number(Json{{"od_mm", nullptr}}, sections[1], "od_mm"),
                    "wellboreStructure.holeSections[1].od_mm 应为数字，实际为空值 null");
  EXPECT_EQ(required_number(Json{{"od_mm", "139.7"}}, sections[1], "od_mm"), 139.7);
  EXPECT_FAILS_WITH(expect_object(Json::array(), DocPath()), "文档顶层 应为对象，实际为");
  EXPECT_FALSE(is_set(Json(0.0)));
  EXPECT_FALSE(is_set(Json::array()));
  EXPECT_TRUE(is_set(Json("0")));
}

}  // namespace
}  // namespace well
