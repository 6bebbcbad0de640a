// The casing of API 5CT: its steel grades with their minimum yield strengths,
// and its standard sizes and nominal weights with the published wall
// thickness. A casing string names its pipe by outside diameter in mm (the
// metric names of Chinese practice: 244.5 for 9⅝") and either a nominal weight
// in lb/ft, looked up here, or a wall in mm, from which the pipe is built.
// Failures are well::Error naming the caller's label and what would be valid.
// Pure data and computation: reads no document, prints nothing.
#pragma once

#include <span>
#include <string_view>

namespace well {

enum class CasingGrade { H40, J55, K55, N80, N80_1, N80Q, L80, C90, C95, T95, P110, Q125 };

// The grade's name as API 5CT writes it ("N80-1", "P110").
std::string_view grade_name(CasingGrade grade);
// Minimum yield strength, psi. N80-1 and N80Q have N80's 80,000 psi.
double min_yield_psi(CasingGrade grade);
// Every grade, in the order of the table (for lists and tests).
std::span<const CasingGrade> all_grades();

// A grade from its exact name, letters in either case ("p110", "N80q"); no
// blanks are trimmed. Anything else fails with
//   "{label}: 未知钢级 'X52'，可用: H40, J55, …, Q125"
// (without "{label}: " when the label is empty).
CasingGrade parse_grade(std::string_view text, std::string_view label);

// One row of the standard size/weight table, as published.
struct StandardCasing {
  double od_in = 0, od_mm = 0;  // od_mm: the metric name, not od_in × 25.4 rounded
  double weight_lbft = 0;       // nominal (threaded and coupled)
  double wall_in = 0;
};
std::span<const StandardCasing> standard_casings();

// The drift mandrel's allowance under the inside diameter (API 5CT standard
// drift): 1/8" below 9⅝", 5/32" from 9⅝" to 13⅜", 3/16" above 13⅜".
double drift_allowance_in(double od_in);

// A pipe ready for rating: inch figures for the API formulas, mm figures for
// people. A standard OD keeps its exact inch value (9.625) and metric name
// (244.5); ID = OD − 2·wall, drift = ID − drift_allowance_in(OD).
struct CasingPipe {
  double od_in = 0, wall_in = 0, id_in = 0, drift_in = 0;
  double od_mm = 0, wall_mm = 0, id_mm = 0, drift_mm = 0;
  double weight_lbft = 0;  // nominal weight from the table, else the plain-end weight
  bool standard = false;   // a row of standard_casings()
};

// The standard pipe of an OD (matched within ±0.5 mm) and a nominal weight
// (matched to its two decimals). Fails when the OD is not standard:
//   "{label}: 外径 250.0mm 不是 API 5CT 标准套管外径，可用: 114.3, …, 508.0 mm"
// or when that OD has no such weight, naming the standard weights beside it:
//   "{label}: 外径 244.5mm 无 50.00 lb/ft 的标准规格，最接近: 47.00, 53.50 lb/ft"
CasingPipe standard_pipe(double od_mm, double weight_lbft, std::string_view label);

// A pipe from its OD and wall in mm, for walls off the table. A standard OD
// (±0.5 mm) takes its exact inch value, any other is od_mm / 25.4. The weight
// is the plain-end weight of steel, 10.69·(D − t)·t lb/ft (API 5CT), without
// couplings. Fails unless OD > 0 and 0 < wall < OD/2, naming the label.
CasingPipe pipe_from_wall(double od_mm, double wall_mm, std::string_view label);

}  // namespace well
