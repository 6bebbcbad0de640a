// Casing strength: the API 5CT grades and size table, the API TR 5C3 ratings
// against the standard's published factor, limit and performance tables, and
// the design loads with their safety factors.
#include "casing_strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api_casing_table.h"
#include "casing_loads.h"
#include "error.h"
#include "numfmt.h"

namespace well {
namespace {

// Returns the message of the Error that call throws. A call that returns normally gives the marker
// "(no failure)", so a missing error shows up as a plain text mismatch. Exceptions of other types
// are not caught here and fail the test by themselves.
std::string failure_of(const auto& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no failure)";
}

// ---- grades ----

TEST(CasingGrade, NamesInEitherCaseGiveTheMinimumYield) {
  struct Case {
    const char* text;
    CasingGrade grade;
    double yield_psi;
  };
  // The digits in a grade name are its yield in thousands of psi, so N80, N80-1, N80Q and L80 all
  // expect 80,000 and can be told apart only by the enum value. The mixed-case spellings check
  // that case is ignored.
  for (const Case c : {Case{"H40", CasingGrade::H40, 40'000}, Case{"j55", CasingGrade::J55, 55'000},
                       Case{"K55", CasingGrade::K55, 55'000}, Case{"N80", CasingGrade::N80, 80'000},
                       Case{"n80-1", CasingGrade::N80_1, 80'000}, Case{"N80q", CasingGrade::N80Q, 80'000},
                       Case{"L80", CasingGrade::L80, 80'000}, Case{"c90", CasingGrade::C90, 90'000},
                       Case{"C95", CasingGrade::C95, 95'000}, Case{"T95", CasingGrade::T95, 95'000},
                       Case{"p110", CasingGrade::P110, 110'000}, Case{"Q125", CasingGrade::Q125, 125'000}}) {
    EXPECT_EQ(parse_grade(c.text, "g"), c.grade) << c.text;
    EXPECT_EQ(min_yield_psi(c.grade), c.yield_psi) << c.text;
  }
}

TEST(CasingGrade, EveryGradeReadsBackFromItsName) {
  // The count is pinned because the round trip below would also pass on a list with entries
  // missing. A new grade has to be added here and in the list text of the next test.
  EXPECT_EQ(all_grades().size(), 12u);
  for (CasingGrade g : all_grades()) EXPECT_EQ(parse_grade(grade_name(g), ""), g) << grade_name(g);
}

TEST(CasingGrade, OtherTextsFailListingTheGrades) {
  const std::string list = "H40, J55, K55, N80, N80-1, N80Q, L80, C90, C95, T95, P110, Q125";
  // With an empty entry name the message starts directly with the text; with a name, as in the
  // next check, the name and a colon go in front.
  EXPECT_EQ(failure_of([] { parse_grade("X52", ""); }), "未知钢级 'X52'，可用: " + list);
  EXPECT_EQ(failure_of([] { parse_grade("P11", "casingSections[1].grade"); }),
            "casingSections[1].grade: 未知钢级 'P11'，可用: " + list);
  // Only case is forgiven: blanks are not trimmed, and a hyphen may be neither dropped nor added.
  // N801 must not pass for N80-1, nor N80- for N80.
  for (const char* text : {"", " P110", "P110 ", "N801", "N80-", "P-110"})
    EXPECT_NE(failure_of([&] { parse_grade(text, ""); }), "(no failure)") << '[' << text << ']';
}

// ---- sizes ----

TEST(StandardCasings, OrderedByOdThenWeightWithPlausibleWalls) {
  const auto rows = standard_casings();
  // An ASSERT, so a table of another length ends the test here. Adding or removing a size means
  // changing this number.
  ASSERT_EQ(rows.size(), 70u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StandardCasing& c = rows[i];
    // Rounding to one decimal moves a size by at most 0.05 mm, so 0.06 leaves a little room: 9.625
    // in is 244.475 mm and is named 244.5.
    EXPECT_NEAR(c.od_mm, c.od_in * 25.4, 0.06) << c.od_in;  // the metric name of the inch size
    // A mistyped wall shows against the weight: the nominal weight carries
    // the couplings, a few percent over the plain-end weight of its wall.
    const double plain_end = 10.69 * (c.od_in - c.wall_in) * c.wall_in;
    // For 9.625 in at 47.00 lb/ft the wall of 0.472 in gives 10.69 × 9.153 × 0.472 = 46.18 lb/ft,
    // a ratio of 1.018. The ratio must lie strictly between 1.00 and 1.06.
    EXPECT_GT(c.weight_lbft / plain_end, 1.0) << c.od_in << " " << c.weight_lbft;
    EXPECT_LT(c.weight_lbft / plain_end, 1.06) << c.od_in << " " << c.weight_lbft;
    // The first row has no predecessor, and i - 1 would wrap around because i is unsigned.
    if (i == 0) continue;
    const StandardCasing& p = rows[i - 1];
    // The order is strict, so a duplicate row fails. Within one size the wall must grow together
    // with the weight. Sizes are compared exactly, so all rows of a size need the identical inch
    // value.
    EXPECT_TRUE(p.od_in < c.od_in || (p.od_in == c.od_in && p.weight_lbft < c.weight_lbft && p.wall_in < c.wall_in))
        << c.od_in << " " << c.weight_lbft;
  }
}

// Published walls, inside and drift diameters (inches).
TEST(StandardCasings, PublishedDimensions) {
  struct Case {
    double od_mm, weight, wall, id, drift;
  };
  // The columns depend on each other: 47.00 lb/ft has a bore of 9.625 - 2 × 0.472 = 8.681 in, and
  // the drift is that less 5/32 in, 8.52475, published as 8.525.
  for (const Case c : {Case{244.5, 36.00, 0.352, 8.921, 8.765}, Case{244.5, 40.00, 0.395, 8.835, 8.679},
                       Case{244.5, 43.50, 0.435, 8.755, 8.599}, Case{244.5, 47.00, 0.472, 8.681, 8.525},
                       Case{244.5, 53.50, 0.545, 8.535, 8.379}, Case{177.8, 23.00, 0.317, 6.366, 6.241},
                       Case{177.8, 26.00, 0.362, 6.276, 6.151}, Case{177.8, 29.00, 0.408, 6.184, 6.059},
                       Case{177.8, 32.00, 0.453, 6.094, 5.969}, Case{139.7, 17.00, 0.304, 4.892, 4.767},
                       Case{139.7, 20.00, 0.361, 4.778, 4.653}, Case{273.1, 45.50, 0.400, 9.950, 9.794},
                       Case{339.7, 68.00, 0.480, 12.415, 12.259}, Case{339.7, 72.00, 0.514, 12.347, 12.191},
                       Case{406.4, 65.00, 0.375, 15.250, 15.062}, Case{508.0, 94.00, 0.438, 19.124, 18.936}}) {
    const CasingPipe p = standard_pipe(c.od_mm, c.weight, "");
    EXPECT_TRUE(p.standard);
    EXPECT_EQ(p.weight_lbft, c.weight);
    EXPECT_DOUBLE_EQ(p.wall_in, c.wall) << c.od_mm << " " << c.weight;
    EXPECT_NEAR(p.id_in, c.id, 1e-9) << c.od_mm << " " << c.weight;
    EXPECT_NEAR(p.drift_in, c.drift, 0.0006) << c.od_mm << " " << c.weight;  // published to 3 decimals
    EXPECT_EQ(p.od_mm, c.od_mm);
    EXPECT_NEAR(p.wall_mm, c.wall * 25.4, 1e-9);
    // The metric bore starts from the metric name of the size, not from the inches: 244.5 - 2 ×
    // 0.472 × 25.4 = 220.522 mm, whereas 8.681 in would convert to 220.497 mm. The two bores are
    // therefore not exact conversions of each other.
    EXPECT_NEAR(p.id_mm, c.od_mm - 2 * c.wall * 25.4, 1e-9);
  }
}

TEST(StandardCasings, DriftAllowanceChangesAtNineFiveEighthsAndAboveThirteenThreeEighths) {
  struct Case {
    double od_in, allowance;
  };
  // Both limits belong to the middle band: 9.625 and 13.375 in already or still take 5/32. Exact
  // comparison works because eighths, sixteenths and thirty-seconds have exact binary values.
  for (const Case c : {Case{4.5, 1.0 / 8}, Case{8.625, 1.0 / 8}, Case{9.625, 5.0 / 32}, Case{13.375, 5.0 / 32},
                       Case{14.0, 3.0 / 16}, Case{20.0, 3.0 / 16}})
    EXPECT_EQ(drift_allowance_in(c.od_in), c.allowance) << c.od_in;
}

TEST(StandardCasings, OdMatchesWithinHalfAMillimetreAndWeightToItsDecimals) {
  // 244.0 and 245.0 lie exactly half a millimetre off and still match; the next test shows 243.9
  // being refused.
  for (double od : {244.0, 244.48, 244.5, 245.0}) EXPECT_EQ(standard_pipe(od, 47.0, "").wall_in, 0.472) << od;
  // 47.004 is 47.00 when written with two decimals and so matches, while 47.02 is refused in the
  // next test.
  EXPECT_EQ(standard_pipe(244.5, 47.004, "").wall_in, 0.472);
  EXPECT_EQ(standard_pipe(508.0, 106.5, "").wall_in, 0.500);
  EXPECT_EQ(standard_pipe(473.1, 87.5, "").od_in, 18.625);
}

TEST(StandardCasings, UnknownCombinationsNameTheEntryAndWhatIsStandard) {
  struct Case {
    double od_mm, weight;
    std::string message;
  };
  const std::string ods =
      "114.3, 127.0, 139.7, 168.3, 177.8, 193.7, 219.1, 244.5, 273.1, 298.5, 339.7, 406.4, 473.1, 508.0";
  // A weight between two standard ones names both neighbours; one below the lightest or above the
  // heaviest names only the nearest. When the diameter itself is unknown, the message lists the
  // sizes instead and says nothing of weights, even though 47.0 exists for 244.5 mm.
  for (const Case& c : {
           Case{244.5, 50.0, "casingSections[1]: 外径 244.5mm 无 50.00 lb/ft 的标准规格，最接近: 47.00, 53.50 lb/ft"},
           Case{244.48, 47.02, "casingSections[1]: 外径 244.5mm 无 47.02 lb/ft 的标准规格，最接近: 47.00, 53.50 lb/ft"},
           Case{244.5, 30.0, "casingSections[1]: 外径 244.5mm 无 30.00 lb/ft 的标准规格，最接近: 32.30 lb/ft"},
           Case{508.0, 140.0, "casingSections[1]: 外径 508.0mm 无 140.00 lb/ft 的标准规格，最接近: 133.00 lb/ft"},
           Case{243.9, 47.0, "casingSections[1]: 外径 243.9mm 不是 API 5CT 标准套管外径，可用: " + ods + " mm"},
           Case{250.0, 47.0, "casingSections[1]: 外径 250.0mm 不是 API 5CT 标准套管外径，可用: " + ods + " mm"},
       })
    EXPECT_EQ(failure_of([&] { standard_pipe(c.od_mm, c.weight, "casingSections[1]"); }), c.message);
}

TEST(PipeFromWall, StandardOdKeepsItsInchSizeAndTheDriftRule) {
  const CasingPipe p = pipe_from_wall(244.5, 11.99, "");
  EXPECT_FALSE(p.standard);
  // The size snaps to the standard 9.625 in; a plain conversion of 244.5 mm would give 9.626.
  EXPECT_EQ(p.od_in, 9.625);
  EXPECT_EQ(p.od_mm, 244.5);
  EXPECT_NEAR(p.wall_in, 11.99 / 25.4, 1e-12);
  // The metric bore is 244.5 - 2 × 11.99 = 220.52 mm. As with the table pipes, the bore in inches
  // further down is worked out from 9.625 instead.
  EXPECT_NEAR(p.id_mm, 220.52, 1e-9);
  EXPECT_NEAR(p.drift_mm, 220.52 - 25.4 * 5 / 32, 1e-9);
  EXPECT_NEAR(p.id_in, 9.625 - 2 * 11.99 / 25.4, 1e-12);
  EXPECT_NEAR(p.weight_lbft, 46.19, 0.005);  // plain-end, under the 47.00 nominal

  // 200 mm matches no standard size, so the inches are a plain conversion, 7.874. That is under
  // 9.625, so the drift allowance is 1/8 in: 180 - 3.175 = 176.825 mm.
  const CasingPipe odd = pipe_from_wall(200.0, 10.0, "");
  EXPECT_NEAR(odd.od_in, 200.0 / 25.4, 1e-12);
  EXPECT_NEAR(odd.drift_mm, 180.0 - 25.4 / 8, 1e-9);
}

TEST(PipeFromWall, ImpossibleSizesFailNamingTheEntry) {
  struct Case {
    double od_mm, wall_mm;
  };
  // A wall of 122.25 mm is exactly half of 244.5 and leaves no bore, so the limit itself is
  // refused too. NAN needs its own cases because every ordering comparison with it is false, and a
  // simple "wall <= 0" check would let it through.
  for (const Case c : {Case{244.5, 0}, Case{244.5, -1}, Case{244.5, 122.25}, Case{244.5, 130}, Case{0, 5}, Case{-10, 5},
                       Case{NAN, 5}, Case{244.5, NAN}, Case{INFINITY, 5}}) {
    const std::string message = failure_of([&] { pipe_from_wall(c.od_mm, c.wall_mm, "casingSections[0]"); });
    // rfind with position 0 tests only the start of the text, so the entry name has to come first.
    // The "(no failure)" marker fails this check as well.
    EXPECT_EQ(message.rfind("casingSections[0]: ", 0), 0u) << c.od_mm << " " << c.wall_mm << ": " << message;
  }
}

// ---- collapse factors and regime limits ----

// The factor table and the D/t range table of API TR 5C3, per yield strength.
struct GradeTable {
  // Rows are keyed by yield, not by grade: J55 and K55 share one, as do the four 80,000 psi
  // grades, so seven rows cover all twelve grades.
  double yield_psi;
  CollapseFactors factors;
  // The D/t at which yield gives way to plastic, plastic to transition and transition to elastic
  // collapse, in rising order.
  RegimeLimits limits;
};
const std::vector<GradeTable> kPublishedGradeTables = {
    {40'000, {2.950, 0.0465, 754, 2.063, 0.0325}, {16.40, 27.01, 42.64}},
    {55'000, {2.991, 0.0541, 1206, 1.989, 0.0360}, {14.81, 25.01, 37.21}},
    {80'000, {3.071, 0.0667, 1955, 1.998, 0.0434}, {13.38, 22.47, 31.02}},
    {90'000, {3.106, 0.0718, 2254, 2.017, 0.0466}, {13.01, 21.69, 29.18}},
    {95'000, {3.124, 0.0743, 2404, 2.029, 0.0482}, {12.85, 21.33, 28.36}},
    {110'000, {3.181, 0.0819, 2852, 2.066, 0.0532}, {12.44, 20.41, 26.22}},
    {125'000, {3.239, 0.0895, 3301, 2.106, 0.0582}, {12.11, 19.63, 24.46}},
};

TEST(CollapseFactors, ReproduceThePublishedFactorAndLimitTables) {
  for (const GradeTable& t : kPublishedGradeTables) {
    // The computed factors are rounded to the table's decimals before comparing. The tolerance of
    // 1e-9 only absorbs binary noise, so a difference of one unit in the last printed digit fails.
    const CollapseFactors k = tabulated(collapse_factors(t.yield_psi));
    EXPECT_NEAR(k.a, t.factors.a, 1e-9) << t.yield_psi;
    EXPECT_NEAR(k.b, t.factors.b, 1e-9) << t.yield_psi;
    EXPECT_NEAR(k.c, t.factors.c, 1e-9) << t.yield_psi;
    EXPECT_NEAR(k.f, t.factors.f, 1e-9) << t.yield_psi;
    EXPECT_NEAR(k.g, t.factors.g, 1e-9) << t.yield_psi;
    const RegimeLimits l = tabulated(regime_limits(t.yield_psi));
    EXPECT_NEAR(l.yield_plastic, t.limits.yield_plastic, 1e-9) << t.yield_psi;
    EXPECT_NEAR(l.plastic_transition, t.limits.plastic_transition, 1e-9) << t.yield_psi;
    EXPECT_NEAR(l.transition_elastic, t.limits.transition_elastic, 1e-9) << t.yield_psi;
  }
}

// Each limit is where the curves on its two sides meet: just below it the
// thicker regime, just above it the thinner, and the collapse pressure
// all but the same on both sides.
TEST(CollapseRegimes, ChangeAtEachLimitWithoutAStep) {
  using R = CollapseRegime;
  for (const GradeTable& t : kPublishedGradeTables) {
    // The unrounded limits are needed here. The tabulated ones are off by far more than the 1e-6
    // step below, for example 13.38 against 13.3848 at 80,000 psi, and both probes would then fall
    // on the same side.
    const RegimeLimits l = regime_limits(t.yield_psi);
    struct Edge {
      double dt;
      R below, above;
    };
    for (const Edge e :
         {Edge{l.yield_plastic, R::yield, R::plastic}, Edge{l.plastic_transition, R::plastic, R::transition},
          Edge{l.transition_elastic, R::transition, R::elastic}}) {
      const CollapseRating below = collapse_rating(e.dt - 1e-6, t.yield_psi);
      const CollapseRating above = collapse_rating(e.dt + 1e-6, t.yield_psi);
      EXPECT_EQ(below.regime, e.below) << t.yield_psi << " at " << e.dt;
      EXPECT_EQ(above.regime, e.above) << t.yield_psi << " at " << e.dt;
      // The exact pressures are compared because the rounded table values can jump by a whole
      // rounding step. Moving D/t by 2e-6 changes the pressure by far less than the 1e-5 allowed.
      EXPECT_NEAR(above.psi.exact / below.psi.exact, 1.0, 1e-5) << t.yield_psi << " at " << e.dt;
    }
  }
}

// The table route compares the D/t rounded to 2 decimals with the tabulated
// limits; a D/t on a limit is still the thicker regime.
TEST(CollapseRegimes, TableRouteUsesTheTabulatedDOverT) {
  using R = CollapseRegime;
  struct Case {
    double dt, yield_psi;
    R exact, table;
  };
  // At 13.3849 the exact route is past 13.3848 and says plastic, while the table route rounds to
  // 13.38, which is on the limit and still yield. Likewise 37.2149 is past 37.2071 but rounds to
  // 37.21, the tabulated limit, and stays transition.
  for (const Case c : {Case{13.38, 80'000, R::yield, R::yield}, Case{13.39, 80'000, R::plastic, R::plastic},
                       Case{13.3849, 80'000, R::plastic, R::yield},  // exact limit 13.3848, tabulated 13.38
                       Case{22.47, 80'000, R::plastic, R::plastic}, Case{22.48, 80'000, R::transition, R::transition},
                       Case{42.64, 40'000, R::transition, R::transition}, Case{42.65, 40'000, R::elastic, R::elastic},
                       Case{37.2149, 55'000, R::elastic, R::transition}}) {  // exact limit 37.2071
    const CollapseRating r = collapse_rating(c.dt, c.yield_psi);
    EXPECT_EQ(r.regime, c.exact) << c.dt << " " << c.yield_psi;
    EXPECT_EQ(r.regime_table, c.table) << c.dt << " " << c.yield_psi;
  }
}

// ---- ratings against the published performance tables ----

struct Published {
  // Size and weight must be a standard combination, since they are looked up with standard_pipe.
  double od_mm, weight;
  const char* grade;
  CollapseRegime regime;
  double collapse_psi, burst_psi, body_yield_klbf;  // 0: not checked
};

TEST(CasingRatings, ReproduceThePublishedPerformanceTables) {
  using R = CollapseRegime;
  // The grade as well as the pipe decides the group. 244.5 mm at 40.00 lb/ft has D/t 9.625 / 0.395
  // = 24.37, which is plastic for J55 (limit 25.01) but transition for N80 (limit 22.47).
  const std::vector<Published> cases = {
      // yield
      {127.0, 24.10, "P110", R::yield, 19'800, 19'250, 0},
      // plastic
      {114.3, 11.60, "N80", R::plastic, 6'350, 7'780, 267},
      {114.3, 11.60, "J55", R::plastic, 4'960, 5'350, 184},
      {114.3, 13.50, "P110", R::plastic, 10'680, 12'410, 0},
      {114.3, 15.10, "P110", R::plastic, 14'350, 14'420, 0},
      {127.0, 18.00, "N80", R::plastic, 10'500, 10'140, 0},
      {127.0, 18.00, "P110", R::plastic, 13'470, 13'940, 0},
      {139.7, 17.00, "J55", R::plastic, 4'910, 5'320, 273},
      {139.7, 17.00, "N80", R::plastic, 6'290, 7'740, 397},
      {139.7, 17.00, "P110", R::plastic, 7'480, 10'640, 546},
      {139.7, 20.00, "P110", R::plastic, 11'100, 12'640, 641},
      {139.7, 23.00, "P110", R::plastic, 14'540, 0, 0},
      {177.8, 23.00, "J55", R::plastic, 3'270, 4'360, 366},
      {177.8, 23.00, "N80", R::plastic, 3'830, 6'340, 532},
      {177.8, 26.00, "J55", R::plastic, 4'320, 4'980, 415},
      {177.8, 26.00, "N80", R::plastic, 5'410, 7'240, 604},
      {177.8, 26.00, "P110", R::plastic, 6'230, 9'960, 830},
      {177.8, 29.00, "N80", R::plastic, 7'020, 8'160, 676},
      {177.8, 32.00, "P110", R::plastic, 10'780, 12'460, 1'025},
      {177.8, 35.00, "P110", R::plastic, 13'020, 13'700, 0},
      {177.8, 38.00, "P110", R::plastic, 15'140, 14'850, 0},
      {244.5, 40.00, "J55", R::plastic, 2'570, 3'950, 630},
      {244.5, 43.50, "N80", R::plastic, 3'810, 6'330, 1'005},
      {244.5, 47.00, "N80", R::plastic, 4'760, 6'870, 1'086},
      {244.5, 47.00, "P110", R::plastic, 5'300, 9'440, 1'493},
      {244.5, 53.50, "L80", R::plastic, 6'620, 0, 0},
      // transition
      {244.5, 36.00, "J55", R::transition, 2'020, 3'520, 564},
      {244.5, 40.00, "N80", R::transition, 3'090, 5'750, 916},
      {273.1, 32.75, "H40", R::transition, 840, 1'820, 0},
      {273.1, 40.50, "J55", R::transition, 1'580, 3'130, 0},
      {298.5, 42.00, "H40", R::transition, 1'040, 1'980, 0},
      {339.7, 48.00, "H40", R::transition, 740, 1'730, 0},
      {339.7, 54.50, "J55", R::transition, 1'130, 2'730, 853},
      {339.7, 68.00, "J55", R::transition, 1'950, 3'450, 1'069},
      {339.7, 68.00, "N80", R::transition, 2'260, 5'020, 1'556},
      {339.7, 72.00, "N80", R::transition, 2'670, 5'380, 1'661},
      {406.4, 75.00, "J55", R::transition, 1'020, 2'630, 0},
      {406.4, 84.00, "J55", R::transition, 1'410, 2'980, 0},
      // elastic
      {406.4, 65.00, "H40", R::elastic, 630, 1'640, 736},  // D/t 42.67, the limit 42.64
      {473.1, 87.50, "H40", R::elastic, 630, 1'630, 0},
      {508.0, 94.00, "H40", R::elastic, 520, 1'530, 0},
      {508.0, 94.00, "J55", R::elastic, 520, 2'110, 1'480},
  };
  for (const Published& c : cases) {
    const std::string name = fixed(c.od_mm, 1) + " " + fixed(c.weight, 2) + " " + c.grade;
    const PipeRatings r = rate_pipe(standard_pipe(c.od_mm, c.weight, ""), parse_grade(c.grade, ""));
    EXPECT_EQ(r.collapse.regime_table, c.regime) << name;
    // Compared without tolerance, because the table value is already rounded to the tens of psi
    // that the published tables print.
    EXPECT_EQ(r.collapse.psi.table, c.collapse_psi) << name << " collapse " << r.collapse.psi.exact;
    if (c.burst_psi > 0) {
      EXPECT_EQ(r.burst_psi.table, c.burst_psi) << name << " burst " << r.burst_psi.exact;
    }
    if (c.body_yield_klbf > 0) {
      // The tables print body yield in thousands of pounds-force, the rating is in pounds-force.
      EXPECT_EQ(r.body_yield_lbf.table, c.body_yield_klbf * 1000) << name;
    }
    // The table value is the exact one but for its rounding and the D/t's:
    // never a different formula.
    EXPECT_NEAR(r.collapse.psi.table, r.collapse.psi.exact, 15) << name;
  }
}

TEST(CasingRatings, ExactValuesAreTheFormulasUnrounded) {
  // This pipe has D/t 9.625 / 0.472 = 20.3919, so the exact and the table route start from visibly
  // different values, 20.3919 and 20.39.
  const PipeRatings r = rate_pipe(standard_pipe(244.5, 47.0, ""), CasingGrade::N80);
  EXPECT_DOUBLE_EQ(r.collapse.d_over_t, 9.625 / 0.472);
  EXPECT_NEAR(r.collapse.d_over_t_table, 20.39, 1e-12);
  EXPECT_NEAR(r.burst_psi.exact, 0.875 * 2 * 80'000 * 0.472 / 9.625, 1e-9);
  // The rounded constant 0.7854 is part of the expected formula. With π/4 in full the result would
  // be about 2.5 lbf lower, far outside the tolerance.
  EXPECT_NEAR(r.body_yield_lbf.exact, 0.7854 * (9.625 * 9.625 - 8.681 * 8.681) * 80'000, 1e-6);
  // The table value of the same pipe is 4,760 psi, 6 psi away: part comes from the rounded D/t and
  // factors, the rest from rounding to tens.
  EXPECT_NEAR(r.collapse.psi.exact, 4'754.0, 0.1);  // the unrounded D/t 20.392
  // The metric figures are conversions of the rounded table values, 1,086,000 lbf and 6,870 psi,
  // not of the exact ones.
  EXPECT_NEAR(r.body_yield_lbf.table * kKnPerLbf, 4'830.77, 0.01);
  EXPECT_NEAR(r.burst_psi.table * kMpaPerPsi, 47.367, 0.001);
}

// Burst halves (9,955 psi; 12,635 psi) round up as the tables print them.
TEST(CasingRatings, HalvesRoundUp) {
  // 0.875 × 2 × 110,000 × 0.362 / 7 is 9,955 on paper, but 0.362 has no exact binary value, so the
  // computed product may land a hair below the half and must still round up.
  EXPECT_EQ(burst_rating_psi(7.0, 0.362, 110'000).table, 9'960);
  EXPECT_EQ(burst_rating_psi(5.5, 0.361, 110'000).table, 12'640);
  EXPECT_EQ(burst_rating_psi(7.0, 0.362, 55'000).table, 4'980);  // 4,977.5
}

// ---- loads and safety factors ----

// 9⅝" 53.5 lb/ft L80 evacuated against 75 pcf mud at 6,000 ft: 75/144 psi
// per ft gives 3,125 psi. The worked example rates it 6,616 psi at D/t 17.66
// (what A = 3.070 gives; the factor table's 3.071 gives 6,621) and takes a
// safety factor of 2.12; the table value is 6,620 psi either way.
TEST(CasingLoads, WorkedEvacuationCase) {
  const double imperial_psi = 75.0 / 144.0 * 6'000;
  // 75 lb/ft³ becomes about 1.2014 g/cm³, the density unit the load functions take.
  const double mud_gcm3 = 75 * 0.45359237 / 28.316846592;  // lb/ft³ to kg/L
  const double load_mpa = evacuated_collapse_load_mpa(mud_gcm3, 6'000 * 0.3048);
  EXPECT_EQ(imperial_psi, 3'125);
  // Checks the metric route, with density in g/cm³ and depth in metres, against the imperial one
  // to within half a percent.
  EXPECT_NEAR(load_mpa / kMpaPerPsi / imperial_psi, 1.0, 0.005);

  const PipeRatings r = rate_pipe(standard_pipe(244.5, 53.5, ""), CasingGrade::L80);
  EXPECT_NEAR(r.collapse.d_over_t_table, 17.66, 1e-12);
  EXPECT_EQ(r.collapse.regime_table, CollapseRegime::plastic);
  EXPECT_EQ(r.collapse.psi.table, 6'620);
  EXPECT_NEAR(r.collapse.psi.exact, 6'617.2, 0.05);
  const double yp = 80'000;
  // A copy that can be changed, so that the effect of the factor A alone can be shown below.
  CollapseFactors example = tabulated(collapse_factors(yp));
  EXPECT_NEAR(collapse_at(17.66, yp, example, regime_limits(yp)).psi, 6'620.7, 0.05);
  // Lowering A by 0.001 takes 80,000 × 0.001 / 17.66 = 4.5 psi off the plastic pressure, which is
  // the whole gap between 6,620.7 and 6,616.
  example.a = 3.070;
  EXPECT_NEAR(collapse_at(17.66, yp, example, regime_limits(yp)).psi, 6'616, 0.5);
  // 6,616, 6,620 and 6,617.2 psi over 3,125 psi give 2.117 to 2.118, so all three round to 2.12.
  EXPECT_EQ(round_to(safety_factor(6'616 * kMpaPerPsi, load_mpa), 2), 2.12);
  EXPECT_EQ(round_to(safety_factor(r.collapse.psi.table * kMpaPerPsi, load_mpa), 2), 2.12);
  EXPECT_EQ(round_to(safety_factor(r.collapse.psi.exact * kMpaPerPsi, load_mpa), 2), 2.12);
}

TEST(CasingLoads, Pressures) {
  EXPECT_NEAR(hydrostatic_mpa(1.0, 1.0), 0.00980665, 1e-15);
  EXPECT_NEAR(hydrostatic_mpa(1.2, 3'000), 35.30394, 1e-9);
  EXPECT_NEAR(evacuated_collapse_load_mpa(1.2, 3'000), 35.30394, 1e-9);
  struct Case {
    // The expected load is the gas pressure at 3,500 m, less the gas column between there and this
    // depth, less the outside column above it. At 2,000 m that is 40 - 0.1 × 1,500 × 0.00980665 -
    // 2,000 × 0.00980665 = 18.92 MPa. The load is highest at the surface, where nothing acts
    // outside.
    double tvd_m, load_mpa;
  };
  // 40 MPa of gas at 3,500 m: 0.1 g/cm³ inside, 1.0 g/cm³ outside.
  for (const Case c : {Case{0, 40 - 3.43232750}, Case{2'000, 40 - 1.47099750 - 19.6133}, Case{3'500, 40 - 34.3232750}})
    EXPECT_NEAR(gas_burst_load_mpa(40, 3'500, c.tvd_m), c.load_mpa, 1e-9) << c.tvd_m;
}

TEST(CasingLoads, TensionOfTheHangingLength) {
  EXPECT_NEAR(kKnPerMetrePerLbft, 4.44822 / 0.3048 / 1000, 1e-7);
  // Buoyancy takes off the ratio of mud density to the steel's 7.85 g/cm³.
  EXPECT_NEAR(buoyancy_factor(1.2), 1 - 1.2 / 7.85, 1e-15);
  // 47 lb/ft × 0.0145939 × 3,000 m is 2,057.7 kN in air, times the buoyancy factor 0.8471.
  EXPECT_NEAR(buoyed_hanging_weight_kn(47, 0, 3'000, 1.2), 1'743.181, 0.001);
  // A liner hung at 2,500 m to a 3,500 m shoe weighs its 1,000 m.
  EXPECT_NEAR(buoyed_hanging_weight_kn(47, 2'500, 3'500, 1.2), 581.060, 0.001);
  // Zero mud density makes the buoyancy factor 1 and leaves the weight in air.
  EXPECT_NEAR(buoyed_hanging_weight_kn(47, 0, 3'000, 0), 47 * 0.0145939 * 3'000, 1e-9);
}

TEST(CasingLoads, SafetyFactorIsInfiniteWithoutLoad) {
  EXPECT_EQ(safety_factor(10, 4), 2.5);
  EXPECT_EQ(safety_factor(10, 0), INFINITY);
  // A negative load counts as no load. The plain quotient, -10, would read as worse than any
  // required factor.
  EXPECT_EQ(safety_factor(10, -1), INFINITY);
}

}  // namespace
}  // namespace well
