// The well programme read from documents, key by key: each key's accepted
// forms with the value and written form it gives, each refused form with the
// failure naming its document path, and the fallback rules a missing value
// takes. Each case is a document as a user writes it.
#include "well_programme.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fallbacks.h"
#include "numfmt.h"
#include "test_support.h"

namespace well {
namespace {

using deviation_file::kKickoff;
using deviation_file::kPointA;
using deviation_file::kRealKickoff;

// The text of the failure a call raises; "" when it raises none.
template <typename Call>
std::string failure_of(Call&& call) {
  // Only Error counts as a refusal. Another exception passes through and fails the test, so a
  // message from an underlying library has to arrive wrapped in Error to be compared here.
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// A value as the tests compare it: "present/given/set written=… number=…".
std::string shown(const DocumentValue& v) {
  if (!v.present) return "absent";
  // The flags are independent, and the cases below tell them apart: the number 0 is given but not
  // set, the text "null" is set but not given, an empty text is neither, and "abc" is both
  // although it has no number.
  std::string s = std::string(v.null ? "null" : "value") + (v.given ? " given" : "") + (v.set ? " set" : "") +
                  " written=" + v.written;
  if (v.number) s += " number=" + real_form(*v.number);
  return s;
}

// The document is JSON text as a user would write it; expected is the line that the test's reader
// builds from it, or "! " and the message when the document is refused.
struct Case {
  std::string document;
  std::string expected;
};

// Runs `read` on each document; a failure is compared as "! {message}".
template <typename Read>
void check_cases(const std::vector<Case>& cases, Read&& read) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    std::string got;
    // Parsing happens inside the call, so a refusal by the parser and one by the reader are
    // compared in the same way. After a refusal `got` is still empty, and the message takes its
    // place below.
    const std::string failure = failure_of([&] { got = read(WellProgramme::parse(c.document)); });
    EXPECT_EQ(failure.empty() ? got : "! " + failure, c.expected);
  }
}

TEST(WellProgrammeDocument, TopLevelMustBeAnObject) {
  // Parsing and the constructor each refuse a list, in wordings that differ by a space, so both
  // are pinned.
  EXPECT_EQ(failure_of([] { (void)WellProgramme::parse("[1, 2]"); }), "文档顶层应为对象，实际为列表");
  EXPECT_EQ(failure_of([] { (void)WellProgramme(Json::array()); }), "文档顶层 应为对象，实际为列表");
  // For JSON that breaks off, only the fact that an Error with a message is raised is checked, not
  // its words.
  EXPECT_EQ(failure_of([] { (void)WellProgramme::parse("{\"wellName\": "); }).empty(), false);
  EXPECT_TRUE(WellProgramme::parse("{}").is_empty());
  EXPECT_FALSE(WellProgramme::parse(R"({"wellName": "A"})").is_empty());
}

TEST(WellProgrammeDocument, NameAndTotalDepth) {
  check_cases(
      {
          {"{}", "未知井名 | 0 | 0.0 | absent"},
          {R"({"wellName": "塔里木1井", "totalDepth_m": 3500})",
           "塔里木1井 | 3500 | 3500.0 | value given set written=3500 number=3500.0"},
          {R"({"wellName": 7, "totalDepth_m": 3500.0})",
           "7 | 3500.0 | 3500.0 | value given set written=3500.0 number=3500.0"},
          // A text that reads as a number is accepted where a number is checked,
          // but the drawing's total depth takes JSON numbers only.
          {R"({"totalDepth_m": "3500"})", "未知井名 | 3500 | 0.0 | value given set written=3500 number=3500.0"},
          {R"({"totalDepth_m": null})", "未知井名 | None | 0.0 | null written=None"},
          {R"({"totalDepth_m": "abc"})", "! totalDepth_m 应为数字，实际为文本 \"abc\""},
          {R"({"totalDepth_m": true})", "! totalDepth_m 应为数字，实际为布尔值 true"},
          {R"({"totalDepth_m": [3500]})", "! totalDepth_m 应为数字，实际为列表"},
      },
      [](const WellProgramme& p) {
        // The check comes first, so a refused total shows as a failure and none of the readers
        // below is reached. The columns are the name, the total as written, the number the drawing
        // takes, and the raw value. They can differ: the text "3500" passes the check and is
        // written 3500, yet the drawing gets 0.0.
        p.check_total_depth();
        return p.shown_name() + " | " + p.total_depth_text() + " | " + real_form(p.total_depth_m()) + " | " +
               shown(p.total_depth());
      });
}

TEST(WellProgrammeDocument, WellTypeDeclaredAndBuilt) {
  check_cases(
      {
          {"{}", "'' none -> straight well"},
          {R"({"wellType": "  Horizontal Well "})",
           "'horizontal well' horizontal well -> ! horizontal well 缺少必要的deviationData字段: ['kickoffPoint_m', "
           "'deviationAngle_deg', 'targetPointA_m', 'targetPointB_m']"},
          {R"({"wellType": "定向井", "deviationData": {"kickoffPoint_m": 1, "deviationAngle_deg": 2,
               "targetPointA_m": 3, "targetPointB_m": 4}})",
           "'定向井' deviated well -> deviated well"},
          {R"({"wellType": "直井"})", "'直井' straight well -> straight well"},
          {R"({"wellType": ""})", "'' none -> straight well"},
          {R"({"wellType": "S-shaped well"})",
           "! wellType 的值 \"S-shaped well\" 不是已知的井类型，可用的值: straight well、deviated well、horizontal "
           "well、直井、定向井、水平井"},
          {R"({"wellType": 3})", "! wellType 应为文本，实际为数字 3"},
          {R"({"wellType": "deviated well", "deviationData": [1]})",
           "'deviated well' deviated well -> ! deviationData 应为对象，实际为列表"},
      },
      [](const WellProgramme& p) {
        // Raises straight to check_cases, so an unknown type such as "S-shaped well" makes the
        // whole line a failure. A type that is known but cannot be built fails later and shows
        // only after the arrow.
        p.check_declared_type();
        // The text comes back trimmed and in lower case: "  Horizontal Well " is shown as
        // 'horizontal well'. An absent or empty type has no value here, and the trajectory then
        // falls back to a straight well.
        const DeclaredWellType declared = p.declared_type();
        std::ostringstream out;
        ConsoleNarrator narrator(out);
        // This first call only finds out whether the type can be built. The value is read by a
        // second call below, made only when this one raised nothing. What the narrator prints is
        // not compared.
        const std::string built = failure_of([&] { (void)p.trajectory_type(narrator); });
        return "'" + declared.text + "' " + (declared.type ? well_type_text(*declared.type) : "none") + " -> " +
               (built.empty() ? well_type_text(p.trajectory_type(narrator)) : "! " + built);
      });
}

TEST(WellProgrammeDocument, KeyPointsAsGiven) {
  check_cases(
      {
          {"{}", "absent | absent | no"},
          {R"({"deviationData": {"kickoffPoint_m": 500}})", "value given set written=500 number=500.0 | absent | yes"},
          {R"({"deviationData": {"kickoffPoint_m": "500.0"}})",
           "value given set written=500.0 number=500.0 | absent | yes"},
          {R"({"deviationData": {"kickoffPoint_m": null, "REAL_kickoffPoint_m": 450.5}})",
           "null written=None | value given set written=450.5 number=450.5 | yes"},
          {R"({"deviationData": {"kickoffPoint_m": ""}})", "value written= | absent | yes"},
          {R"({"deviationData": {"kickoffPoint_m": "null"}})", "value set written=null | absent | yes"},
          {R"({"deviationData": {"kickoffPoint_m": "abc"}})", "value given set written=abc | absent | yes"},
          // Members of a deviationData that is no object are not there.
          {R"({"deviationData": 5})", "absent | absent | yes"},
      },
      [](const WellProgramme& p) {
        // The two kickoff members are shown side by side without one replacing the other: a null
        // kickoffPoint_m stays null next to a REAL_kickoffPoint_m of 450.5. The last column tells
        // whether the deviationData key is there at all, so it says yes even for the number 5,
        // whose members read as absent.
        return shown(p.key_point(kKickoff)) + " | " + shown(p.key_point(kRealKickoff)) + " | " +
               (p.has_deviation() ? "yes" : "no");
      });
  // Reading a key point does not refuse bad text: "abc" comes back as given, without a number. The
  // failure, with the document path, is raised only when a caller asks for the number, so code
  // that needs one has to go through number_or_fail().
  const WellProgramme refused = WellProgramme::parse(R"({"deviationData": {"kickoffPoint_m": "abc"}})");
  EXPECT_EQ(failure_of([&] { (void)refused.key_point(kKickoff).number_or_fail(); }),
            "deviationData.kickoffPoint_m 应为数字，实际为文本 \"abc\"");
}

TEST(WellProgrammeDocument, LegendSwitchesAndDetailDecision) {
  check_cases(
      {
          {"{}",
           "{'casingLegend': True, 'holeLegend': True, 'kickoffLegend': True, 'targetPointsLegend': True, 'fill': "
           "False} casing hole kickoff target | key absent"},
          {R"({"legendConfig": {"Key": "s3cret", "fill": 1, "holeLegend": 0, "simpleinfo": true}})",
           "{'fill': 1, 'holeLegend': 0, 'simpleinfo': True, 'casingLegend': True, 'kickoffLegend': True, "
           "'targetPointsLegend': True} casing kickoff target fill simple | key set detail"},
          {R"({"legendConfig": {"Key": "wrong"}})",
           "{'casingLegend': True, 'holeLegend': True, 'kickoffLegend': True, 'targetPointsLegend': True, 'fill': "
           "False} casing hole kickoff target | key set"},
          {R"({"legendConfig": {"Key": ""}})",
           "{'casingLegend': True, 'holeLegend': True, 'kickoffLegend': True, 'targetPointsLegend': True, 'fill': "
           "False} casing hole kickoff target | key written="},
          // The access code may stand in place of the object: never shown.
          {R"({"legendConfig": "s3cret"})", "! legendConfig 应为对象，实际为文本"},
      },
      [](const WellProgramme& p) {
        // `shown` lists the document's own switches first, in their order and as written, then the
        // defaults of those it leaves out; Key is not listed. So {"fill": 1, "holeLegend": 0}
        // prints 1 and 0, while added defaults print True or False. A missing simpleinfo is not
        // added, and its switch stays off.
        const LegendSwitches s = p.legend();
        StageSettings settings;
        // The stage's code is the same for all cases, so whether " detail" is appended depends on
        // the document's Key alone: the case with an equal Key gets it; the cases with a
        // different, empty or absent Key do not.
        settings.detail_code = "s3cret";
        const DocumentValue& key = p.detail_key();
        return s.shown + (s.casing ? " casing" : "") + (s.hole ? " hole" : "") + (s.kickoff ? " kickoff" : "") +
               (s.target_points ? " target" : "") + (s.fill ? " fill" : "") + (s.simple_info ? " simple" : "") +
               " | key " +
               (!key.present ? "absent"
                : key.set    ? "set"
                             : "written=" + key.written) +
               (p.detail_mode(settings) ? " detail" : "");
      });
}

TEST(WellProgrammeDocument, SurveyCheckedAndComputedOnce) {
  check_cases(
      {
          {"{}", "none"},
          {R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1000, "inc_deg": 0, "azi_deg": 0}]})",
           "2 given, tie-in 0, bottom 1000.0"},
          // A first station below the wellhead gets the vertical tie-in; the
          // path runs to the deepest hole bottom.
          {R"({"surveyStations": [{"md_m": 500, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1000, "inc_deg": 3, "azi_deg": 360}],
               "wellboreStructure": {"holeSections": [{"bottomDepth_m": "1500"}]}})",
           "2 given, tie-in 1, bottom 1500.0"},
          {R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 10, "inc_deg": 200, "azi_deg": 0}]})",
           "! surveyStations[1].inc_deg 应在 0–180° 之间，实际为 200.0"},
          {R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 10, "inc_deg": "5", "azi_deg": 0}]})",
           "! surveyStations[1].inc_deg 应为数字，实际为文本 \"5\""},
          {R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}]})",
           "! surveyStations 至少需要两个测点，实际为 1 个"},
          {R"({"surveyStations": {"md_m": 0}})", "! surveyStations 应为列表，实际为对象"},
          {R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 10, "inc_deg": 0, "azi_deg": 0}],
               "verticalSectionAzimuth_deg": 400})",
           "! verticalSectionAzimuth_deg 应在 0–360° 之间，实际为 400.0"},
      },
      [](const WellProgramme& p) -> std::string {
        const auto& path = p.survey();
        // An absent survey is no error: survey() gives an empty result. The other text would show
        // up if the key were there but had led to neither a path nor a refusal.
        if (!path) return p.has_survey() ? "present but none" : "none";
        // The count covers the document's own stations and leaves out the added tie-in: stations
        // at 500 and 1000 m read as 2 given with a tie-in of 1. The bottom is the path's, not the
        // last station's, so a hole to 1500 m moves it from 1000 to 1500.
        return std::to_string(p.survey_input()->given) + " given, tie-in " + std::to_string(p.survey_tie_in()) +
               ", bottom " + real_form(path->bottom_md());
      });
  // One path for every reader, and a refusal raised to each of them.
  const WellProgramme p = WellProgramme::parse(
      R"({"surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 100, "inc_deg": 5, "azi_deg": 0}]})");
  const WellProgramme copy = p;
  // Compares addresses, not values: the copy has to hand out the very path object of the original,
  // so a copy that computed its own equal path would fail here.
  EXPECT_EQ(&*p.survey(), &*copy.survey());
  const WellProgramme bad = WellProgramme::parse(R"({"surveyStations": 5})");
  // Asks twice because a refusal must not be spent by the first reader: the second call has to
  // raise the same message instead of returning an empty survey.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(failure_of([&] { (void)bad.survey(); }), "surveyStations 应为列表，实际为数字 5");
}

TEST(WellProgrammeDocument, ListsAndPilotGuide) {
  const WellProgramme p = WellProgramme::parse(R"({
    "stratigraphy": [{"name": "馆陶组", "topDepth_m": 0, "bottomDepth_m": "800"}, 5],
    "drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 800, "porePressure_gcm3": 1.05,
                                  "pressureWindow_gcm3": {"min": 1.1, "max": "1.3"}},
                                 {"pressureWindow_gcm3": 1.2}],
    "wellboreStructure": {"holeSections": [{"topDepth_m": 0, "bottomDepth_m": 800, "diameter_mm": 444.5}],
                          "casingSections": [{"od_mm": "339.7"}],
                          "pilotHoleGuideLine": {"display": true, "side_tracking": 0, "bottomDepth_m": "2800.0"}}})");
  // The stray 5 keeps its place in the list as an entry without values, so an entry's index, and
  // the path built from it, still match the document.
  ASSERT_EQ(p.strata().size(), 2u);
  EXPECT_EQ(p.strata()[0].path, "stratigraphy[0]");
  EXPECT_EQ(shown(p.strata()[0].name), "value given set written=馆陶组");
  EXPECT_EQ(shown(p.strata()[0].bottom), "value given set written=800 number=800.0");
  EXPECT_EQ(shown(p.strata()[1].top), "absent");  // an entry that is no object holds nothing
  ASSERT_EQ(p.fluid_intervals().size(), 2u);
  EXPECT_EQ(shown(p.fluid_intervals()[0].window_max), "value given set written=1.3 number=1.3");
  // A window may also be a plain number instead of an object. The number is then held by `window`
  // itself, and min and max read as absent rather than taking 1.2.
  EXPECT_EQ(shown(p.fluid_intervals()[1].window), "value given set written=1.2 number=1.2");
  EXPECT_EQ(shown(p.fluid_intervals()[1].window_min), "absent");
  // Holes and casings share the field `size`, filled from diameter_mm for a hole and from od_mm
  // for a casing.
  EXPECT_EQ(shown(p.hole_sections()[0].size), "value given set written=444.5 number=444.5");
  EXPECT_EQ(p.casing_sections()[0].path, "wellboreStructure.casingSections[0]");
  EXPECT_EQ(shown(p.casing_sections()[0].size), "value given set written=339.7 number=339.7");
  const PilotGuide& guide = p.pilot_guide();
  EXPECT_TRUE(guide.present && guide.object && guide.display.set);
  // A switch written as 0 is given but not set, so code that only wants to know whether it is on
  // should look at `set`.
  EXPECT_EQ(shown(guide.side_tracking), "value given written=0 number=0.0");
  EXPECT_EQ(guide.bottom.path, "wellboreStructure.pilotHoleGuideLine.bottomDepth_m");
  // The pilot hole guide reaches 2800 m but does not count towards the bottom, which stays at the
  // 800 m of the strata, fluid interval and hole.
  EXPECT_EQ(p.bottom_depth_m(), 800.0);

  // Containers of the wrong kind read as empty and raise nothing, so the readers stay usable. The
  // wrong kind is reported only by the check, which therefore has to be called where a refusal is
  // wanted.
  const WellProgramme none = WellProgramme::parse(R"({"stratigraphy": {"a": 1}, "wellboreStructure": 3})");
  EXPECT_TRUE(none.strata().empty());
  EXPECT_FALSE(none.pilot_guide().present);
  EXPECT_EQ(failure_of([&] { none.check_structure(); }), "wellboreStructure 应为对象，实际为数字 3");
}

// The rule table: each missing value takes one rule, said in its words.
TEST(FallbackRules, MissingAngleByWellType) {
  // `readable` separates two cases without a type: a document that declares none is treated as a
  // straight well, while one whose type could not be read gets 0° with a warning and a different
  // note.
  struct AngleCase {
    std::optional<WellType> type;
    bool readable;
    std::string line;
    double angle;
    std::string note;
  };
  const std::vector<AngleCase> cases = {
      {WellType::Horizontal, true, "✓ 水平井模式：井斜角度缺失，自动设置为90度\n", 90,
       "原始数据缺失，水平井默认设置为90°"},
      {WellType::Deviated, true, "✓ 定向井模式：井斜角度缺失，自动设置为45度\n", 45,
       "原始数据缺失，定向井默认设置为45°"},
      {WellType::Straight, true, "✓ 直井模式：井斜角度缺失，自动设置为0度\n", 0, "原始数据缺失，直井默认设置为0°"},
      {std::nullopt, true, "✓ 直井模式：井斜角度缺失，自动设置为0度\n", 0, "原始数据缺失，直井默认设置为0°"},
      {std::nullopt, false, "⚠️ 读取井类型失败: wellType 应为文本，井斜角度默认为0度\n", 0,
       "原始数据缺失，使用默认值"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Fallback rule = missing_angle_rule(c.type, c.readable);
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    // The reason is passed for each rule, but only the line for an unreadable type has a place for
    // it; the other expected lines show that it is then left out.
    tell_fallback(narrator, rule, {"wellType 应为文本"});
    EXPECT_EQ(out.str(), c.line);
    EXPECT_EQ(fallback_rule(rule).value, c.angle);
    EXPECT_EQ(fallback_note(rule), c.note);
  }
  // This rule replaces an angle that is there but too small to draw: 0.5° is within the 1° limit,
  // and the note says that 30° is used instead. The note needs the original angle passed in.
  EXPECT_EQ(fallback_rule(Fallback::NearVertical).value, kNearVerticalDrawnDeg);
  EXPECT_EQ(fallback_note(Fallback::NearVertical, {"0.5"}), "原始角度0.5°≤1°，定向井按30°处理");
}

TEST(FallbackRules, KickoffOfADesignThatGivesNone) {
  // The expected text has two halves, since the trajectory and the plot pick their kickoff by
  // separate rules and may disagree. With A at 900 m, a total of 3000 and a null kickoff, the
  // trajectory takes 900 × 2/3 = 600, while the plot announces the total depth of 3000.
  struct KickoffCase {
    std::string document;
    double target_a;
    std::string expected;  // the trajectory's kickoff, then what the plot says
  };
  const std::vector<KickoffCase> cases = {
      {R"({"deviationData": {"REAL_kickoffPoint_m": "450.0"}})", 900,
       "✓ 使用实际造斜点井深: 450.0m\n=450.0|✓ kickoffPoint_m为空，使用REAL_kickoffPoint_m: 450.0m\n"},
      {R"({"totalDepth_m": 3000, "deviationData": {"kickoffPoint_m": null}})", 900,
       "✓ 使用A点井深的2/3作为造斜点井深: 600.00m\n=600.0|✓ kickoffPoint_m为空，使用totalDepth_m: 3000m\n"},
      {R"({"deviationData": {"kickoffPoint_m": "", "REAL_kickoffPoint_m": null}})", 0,
       "⚠️ 无法确定造斜点井深\n=0.0|✓ kickoffPoint_m为空，使用REAL_kickoffPoint_m: Nonem\n"},
      {R"({"totalDepth_m": "3000", "deviationData": {}})", 0,
       "⚠️ 无法确定造斜点井深\n=0.0|✓ kickoffPoint_m为空，使用默认值0\n"},
      // A kickoff the document gives needs no rule on the plot.
      {R"({"deviationData": {"kickoffPoint_m": 800}})", 900, "✓ 使用A点井深的2/3作为造斜点井深: 600.00m\n=600.0|"},
      {R"({"deviationData": {"REAL_kickoffPoint_m": "abc"}})", 900,
       "! deviationData.REAL_kickoffPoint_m 应为数字，实际为文本 \"abc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const WellProgramme p = WellProgramme::parse(c.document);
    std::string got;
    const std::string failure = failure_of([&] {
      // Choosing may itself raise, as for a REAL_kickoffPoint_m of "abc", so it runs inside
      // failure_of. The choice does not look at kickoffPoint_m: a document that gives 800 still
      // gets 600 here, so it suits only designs without a kickoff of their own.
      const KickoffChoice choice = deviated_kickoff(p, c.target_a);
      std::ostringstream out;
      ConsoleNarrator narrator(out);
      // A kickoff taken from the document is told in its written form, 450.0, and a computed one
      // with two decimals, 600.00.
      const std::string value =
          choice.rule == Fallback::KickoffFromRealKickoff ? choice.written : fixed(choice.kickoff_m, 2);
      tell_fallback(narrator, choice.rule, {value});
      out << "=" << real_form(choice.kickoff_m) << "|";
      // An empty result means that the document gives a kickoff of its own, and nothing follows
      // the bar.
      if (const auto rule = plot_kickoff_rule(p)) {
        // The rule goes by the presence of REAL_kickoffPoint_m, not by its value: a null one is
        // still chosen and is told as None with the unit m after it. The total depth is passed for
        // the default rule too, whose line does not show it.
        const std::string shown_value =
            *rule == Fallback::PlotKickoffFromRealKickoff ? p.key_point(kRealKickoff).written : p.total_depth_text();
        tell_fallback(narrator, *rule, {shown_value});
      }
      got = out.str();
    });
    EXPECT_EQ(failure.empty() ? got : "! " + failure, c.expected);
  }
}

}  // namespace
}  // namespace well
