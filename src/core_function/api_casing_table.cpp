/*
 * Turns a casing OD plus either a nominal weight or a wall thickness into a complete pipe: inner
 * and drift diameters in inches and millimetres, and weight per foot. Both routes look the OD up
 * in one sorted table through rows_of_od and derive the diameters in pipe_of; standard_pipe
 * insists on a listed OD and weight, while pipe_from_wall uses the table just to settle the OD.
 * Grade names and yields form a separate lookup. The data is constant, so calls need no order, and
 * rejected input goes to fail with the caller's label in front.
 */
#include "api_casing_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "error.h"
#include "numfmt.h"

namespace well {
namespace {

// Converts walls, drift allowances and unlisted ODs. Listed ODs carry their own rounded
// millimetres instead: 9.625 in is 244.475 mm by this factor but 244.5 in the table.
constexpr double kMmPerIn = 25.4;
// Table ODs are a whole 6 mm apart or more; a document's OD within this of
// one names it (244.48 and 244.5 are both 9⅝").
constexpr double kOdMatchMm = 0.5;
// Nominal weights are published to two decimals.
constexpr double kWeightMatchLbft = 0.005;

// The name views a string literal, so what grade_name returns stays valid for the whole run.
struct GradeRow {
  CasingGrade grade;
  std::string_view name;
  double yield_psi;
};

// row_of dereferences its search result unchecked, so a new CasingGrade needs a row here, with the
// array size raised to match. The row order is also the order of all_grades and of the names
// listed by parse_grade's error.
constexpr std::array<GradeRow, 12> kGrades{{
    {CasingGrade::H40, "H40", 40'000},
    {CasingGrade::J55, "J55", 55'000},
    {CasingGrade::K55, "K55", 55'000},
    {CasingGrade::N80, "N80", 80'000},
    {CasingGrade::N80_1, "N80-1", 80'000},
    {CasingGrade::N80Q, "N80Q", 80'000},
    {CasingGrade::L80, "L80", 80'000},
    {CasingGrade::C90, "C90", 90'000},
    {CasingGrade::C95, "C95", 95'000},
    {CasingGrade::T95, "T95", 95'000},
    {CasingGrade::P110, "P110", 110'000},
    {CasingGrade::Q125, "Q125", 125'000},
}};

// Built from kGrades at compile time so the two cannot drift apart. It has static storage, which
// keeps the span from all_grades valid.
constexpr std::array<CasingGrade, kGrades.size()> kGradeList = [] {
  std::array<CasingGrade, kGrades.size()> list{};
  for (std::size_t i = 0; i < kGrades.size(); ++i) list[i] = kGrades[i].grade;
  return list;
}();

const GradeRow& row_of(CasingGrade grade) {
  return *std::find_if(kGrades.begin(), kGrades.end(), [&](const GradeRow& r) { return r.grade == grade; });
}

// API 5CT casing sizes and nominal weights with the published walls, in
// the order of OD and then weight (the lookups rely on it).
constexpr StandardCasing kCasings[] = {
    {4.5, 114.3, 9.50, 0.205},     {4.5, 114.3, 10.50, 0.224},    {4.5, 114.3, 11.60, 0.250},
    {4.5, 114.3, 13.50, 0.290},    {4.5, 114.3, 15.10, 0.337},    {5.0, 127.0, 11.50, 0.220},
    {5.0, 127.0, 13.00, 0.253},    {5.0, 127.0, 15.00, 0.296},    {5.0, 127.0, 18.00, 0.362},
    {5.0, 127.0, 21.40, 0.437},    {5.0, 127.0, 23.20, 0.478},    {5.0, 127.0, 24.10, 0.500},
    {5.5, 139.7, 14.00, 0.244},    {5.5, 139.7, 15.50, 0.275},    {5.5, 139.7, 17.00, 0.304},
    {5.5, 139.7, 20.00, 0.361},    {5.5, 139.7, 23.00, 0.415},    {6.625, 168.3, 20.00, 0.288},
    {6.625, 168.3, 24.00, 0.352},  {6.625, 168.3, 28.00, 0.417},  {6.625, 168.3, 32.00, 0.475},
    {7.0, 177.8, 17.00, 0.231},    {7.0, 177.8, 20.00, 0.272},    {7.0, 177.8, 23.00, 0.317},
    {7.0, 177.8, 26.00, 0.362},    {7.0, 177.8, 29.00, 0.408},    {7.0, 177.8, 32.00, 0.453},
    {7.0, 177.8, 35.00, 0.498},    {7.0, 177.8, 38.00, 0.540},    {7.625, 193.7, 24.00, 0.300},
    {7.625, 193.7, 26.40, 0.328},  {7.625, 193.7, 29.70, 0.375},  {7.625, 193.7, 33.70, 0.430},
    {7.625, 193.7, 39.00, 0.500},  {8.625, 219.1, 24.00, 0.264},  {8.625, 219.1, 28.00, 0.304},
    {8.625, 219.1, 32.00, 0.352},  {8.625, 219.1, 36.00, 0.400},  {8.625, 219.1, 40.00, 0.450},
    {8.625, 219.1, 44.00, 0.500},  {8.625, 219.1, 49.00, 0.557},  {9.625, 244.5, 32.30, 0.312},
    {9.625, 244.5, 36.00, 0.352},  {9.625, 244.5, 40.00, 0.395},  {9.625, 244.5, 43.50, 0.435},
    {9.625, 244.5, 47.00, 0.472},  {9.625, 244.5, 53.50, 0.545},  {10.75, 273.1, 32.75, 0.279},
    {10.75, 273.1, 40.50, 0.350},  {10.75, 273.1, 45.50, 0.400},  {10.75, 273.1, 51.00, 0.450},
    {10.75, 273.1, 55.50, 0.495},  {10.75, 273.1, 60.70, 0.545},  {10.75, 273.1, 65.70, 0.595},
    {11.75, 298.5, 42.00, 0.333},  {11.75, 298.5, 47.00, 0.375},  {11.75, 298.5, 54.00, 0.435},
    {11.75, 298.5, 60.00, 0.489},  {13.375, 339.7, 48.00, 0.330}, {13.375, 339.7, 54.50, 0.380},
    {13.375, 339.7, 61.00, 0.430}, {13.375, 339.7, 68.00, 0.480}, {13.375, 339.7, 72.00, 0.514},
    {16.0, 406.4, 65.00, 0.375},   {16.0, 406.4, 75.00, 0.438},   {16.0, 406.4, 84.00, 0.495},
    {18.625, 473.1, 87.50, 0.435}, {20.0, 508.0, 94.00, 0.438},   {20.0, 508.0, 106.50, 0.500},
    {20.0, 508.0, 133.00, 0.635},
};

// An empty label adds no ": ", so the message then stands alone.
std::string prefixed(std::string_view label, const std::string& text) {
  return label.empty() ? text : std::string(label) + ": " + text;
}

// Lengths must agree, so "n80q" matches N80Q but not N80, and surrounding spaces prevent a match.
// The casts matter because toupper is undefined for negative char values, which non-ASCII text can
// produce.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The rows of the standard OD within kOdMatchMm of od_mm; empty when none.
std::span<const StandardCasing> rows_of_od(double od_mm) {
  const StandardCasing* first = std::find_if(std::begin(kCasings), std::end(kCasings), [&](const StandardCasing& c) {
    return std::abs(c.od_mm - od_mm) <= kOdMatchMm;
  });
  // The group ends where the OD changes, which works because equal ODs are adjacent. With no
  // match, first is already the end, this search runs over nothing, first is not dereferenced and
  // the span is empty.
  const StandardCasing* last =
      std::find_if(first, std::end(kCasings), [&](const StandardCasing& c) { return c.od_mm != first->od_mm; });
  return {first, last};
}

// Skipping repeats by comparing with the previous row alone relies on the table's OD order. Exact
// equality is enough, as rows of one size hold the same literal.
std::string standard_ods_text() {
  std::string text;
  double previous = 0;
  for (const StandardCasing& c : kCasings) {
    if (c.od_mm == previous) continue;
    text += (text.empty() ? "" : ", ") + fixed(c.od_mm, 1);
    previous = c.od_mm;
  }
  return text;
}

// The standard weights on either side of a missing one (one at the ends).
std::string neighbour_weights_text(std::span<const StandardCasing> rows, double weight_lbft) {
  // First heavier row; the one before it is the lighter neighbour. For 9.625 in at 45 lb/ft this
  // gives "43.50, 47.00", at 30 just "32.30" and at 60 just "53.50".
  const auto above = std::find_if(rows.begin(), rows.end(), [&](const auto& c) { return c.weight_lbft > weight_lbft; });
  std::string text;
  if (above != rows.begin()) text = fixed(std::prev(above)->weight_lbft, 2);
  if (above != rows.end()) text += (text.empty() ? "" : ", ") + fixed(above->weight_lbft, 2);
  return text;
}

// Inches and millimetres are computed side by side, not converted at the end, so each keeps its
// own OD rounding. With 9.625 in and a 0.472 in wall the ID is 8.681 in, and the 5/32 in allowance
// leaves a drift of 8.52475 in. The weight is left to the caller.
CasingPipe pipe_of(double od_in, double od_mm, double wall_in, double wall_mm) {
  CasingPipe p;
  p.od_in = od_in;
  p.od_mm = od_mm;
  p.wall_in = wall_in;
  p.wall_mm = wall_mm;
  p.id_in = od_in - 2 * wall_in;
  p.id_mm = od_mm - 2 * wall_mm;
  const double allowance = drift_allowance_in(od_in);
  p.drift_in = p.id_in - allowance;
  p.drift_mm = p.id_mm - allowance * kMmPerIn;
  return p;
}

}  // namespace

std::string_view grade_name(CasingGrade grade) { return row_of(grade).name; }

double min_yield_psi(CasingGrade grade) { return row_of(grade).yield_psi; }

std::span<const CasingGrade> all_grades() { return kGradeList; }

// Case is ignored, and the returned value is the enumerator of the matching row. An unknown name
// fails with the full list of accepted ones.
CasingGrade parse_grade(std::string_view text, std::string_view label) {
  for (const GradeRow& r : kGrades)
    if (same_letters(text, r.name)) return r.grade;
  std::string names;
  for (const GradeRow& r : kGrades) names += (names.empty() ? "" : ", ") + std::string(r.name);
  fail(prefixed(label, "未知钢级 '" + std::string(text) + "'，可用: " + names));
}

std::span<const StandardCasing> standard_casings() { return kCasings; }

// The limits are inclusive at both ends of the middle band: 9.625 and 13.375 both get 5/32 in,
// 8.625 gets 1/8 and 16 gets 3/16.
double drift_allowance_in(double od_in) {
  if (od_in < 9.625) return 1.0 / 8;
  if (od_in <= 13.375) return 5.0 / 32;
  return 3.0 / 16;
}

// The result carries the table's OD and weight, not the arguments: 244.48 mm at 47 lb/ft returns
// 244.5 mm and 47.00. The OD is checked first, so the weight error can name the neighbours within
// that size. The code after each check relies on fail not returning.
CasingPipe standard_pipe(double od_mm, double weight_lbft, std::string_view label) {
  const std::span<const StandardCasing> rows = rows_of_od(od_mm);
  if (rows.empty())
    fail(prefixed(label,
                  "外径 " + fixed(od_mm, 1) + "mm 不是 API 5CT 标准套管外径，可用: " + standard_ods_text() + " mm"));
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const StandardCasing& c) {
    return std::abs(c.weight_lbft - weight_lbft) < kWeightMatchLbft;
  });
  if (row == rows.end())
    fail(prefixed(label, "外径 " + fixed(rows.front().od_mm, 1) + "mm 无 " + fixed(weight_lbft, 2) +
                             " lb/ft 的标准规格，最接近: " + neighbour_weights_text(rows, weight_lbft) + " lb/ft"));
  // The table gives walls in inches only, so the millimetre wall is converted unrounded: 0.472 in
  // becomes 11.9888 mm.
  CasingPipe p = pipe_of(row->od_in, row->od_mm, row->wall_in, row->wall_in * kMmPerIn);
  p.weight_lbft = row->weight_lbft;
  p.standard = true;
  return p;
}

CasingPipe pipe_from_wall(double od_mm, double wall_mm, std::string_view label) {
  // Written as a negated comparison so that NaN is rejected too; isfinite then catches infinity.
  if (!(od_mm > 0) || !std::isfinite(od_mm)) fail(prefixed(label, "外径 " + real_form(od_mm) + "mm 应为正数"));
  // A wall of half the OD would leave no bore. The negated form rejects a NaN wall as well.
  if (!(wall_mm > 0 && wall_mm < od_mm / 2))
    fail(prefixed(label,
                  "壁厚 " + real_form(wall_mm) + "mm 应大于 0 且小于外径的一半 (" + real_form(od_mm / 2) + "mm)"));
  // A near match takes the listed OD in both units, which also fixes the drift band: 244.4 mm is
  // 9.622 in by conversion and would get 1/8 in, but as 9.625 it gets 5/32. An unlisted OD is kept
  // as given and converted.
  const std::span<const StandardCasing> rows = rows_of_od(od_mm);
  const double od_in = rows.empty() ? od_mm / kMmPerIn : rows.front().od_in;
  const double named_od_mm = rows.empty() ? od_mm : rows.front().od_mm;
  CasingPipe p = pipe_of(od_in, named_od_mm, wall_mm / kMmPerIn, wall_mm);
  // Steel of 7.85 g/cm³: π·ρ·(D − t)·t per foot is 10.69 lb/ft per in².
  p.weight_lbft = 10.69 * (p.od_in - p.wall_in) * p.wall_in;
  // The weight is calculated from the steel section, so it can differ from the nominal one: 244.5
  // mm with an 11.99 mm wall gives about 46.2 lb/ft, where the table lists 47.00. The standard
  // flag keeps its default even when the OD is a listed one.
  return p;
}

}  // namespace well
