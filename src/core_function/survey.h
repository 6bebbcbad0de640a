// The well as drilled: survey stations (measured depth, inclination,
// azimuth) turned into positions by the minimum curvature method. Between
// two stations the path is the circular arc tangent to both directions, so
// positions between stations (sample points, casing shoes) lie on that arc.
// Coordinates: north, east and true vertical depth (down) in metres from the
// wellhead; inclination from the downward vertical, azimuth clockwise from
// north, both in degrees.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json_io.h"

namespace well {

struct SurveyStation {
  double md_m = 0, inc_deg = 0, azi_deg = 0;
};

// A station with its position.
struct SurveyPoint {
  double md_m = 0, inc_deg = 0, azi_deg = 0;
  double tvd_m = 0, north_m = 0, east_m = 0;
};

// One interval by minimum curvature: the dogleg angle, the ratio factor
// RF = (2/β)·tan(β/2) and the position change.
struct CurvatureStep {
  double dogleg_rad = 0, ratio_factor = 1;
  double d_north = 0, d_east = 0, d_tvd = 0;
};
CurvatureStep minimum_curvature(const SurveyStation& from, const SurveyStation& to);

// A dogleg steeper than this is no path a drill string can make: refused.
inline constexpr double kMaxDoglegSeverity = 300.0;  // °/30 m

// The path ends at the well's bottom when it is given: a survey stops short
// of the bit, so below its last station the path runs straight on at the last
// inclination and azimuth (the projection to the bit); a survey deeper than
// the well is cut there. The stations themselves are never changed.
class SurveyPath {
 public:
  // Stations in order: measured depth strictly increasing from 0 m (the
  // first at 0 m is the tie-in at the wellhead). Error when an interval
  // cannot be an arc (a dogleg of 180°, or steeper than kMaxDoglegSeverity).
  // The vertical section azimuth defaults to the direction from the wellhead
  // to the last station (0 when that lies below the wellhead).
  SurveyPath(const std::vector<SurveyStation>& stations, std::optional<double> section_azimuth_deg,
             std::optional<double> bottom_md_m = std::nullopt);

  const std::vector<SurveyPoint>& points() const { return points_; }
  // Dogleg severity in °/30 m of the interval ending at station i (0 for the first).
  double dogleg_severity(std::size_t i) const { return severity_[i]; }
  double section_azimuth_deg() const { return section_azimuth_deg_; }
  // VS = N·cos(az) + E·sin(az).
  double vertical_section(const SurveyPoint& p) const;

  // The point at a measured depth, on the arc between the stations round it
  // or on the projection below the last station; depths outside the path
  // are clamped to its ends.
  SurveyPoint at(double md_m) const;
  // Where the path ends: the well's bottom when given, else the last station.
  double bottom_md() const { return bottom_md_; }
  double last_station_md() const { return points_.back().md_m; }
  // Metres of path projected below the last station; 0 when none.
  double projected_m() const { return std::max(0.0, bottom_md_ - last_station_md()); }

  double max_inclination_deg() const;
  double max_dogleg_severity() const;
  // Closure: the horizontal distance from the wellhead to the last station.
  double horizontal_displacement() const;
  double max_tvd() const;
  double min_tvd() const;

 private:
  std::vector<SurveyPoint> points_;
  std::vector<double> severity_;
  double section_azimuth_deg_ = 0;
  double bottom_md_ = 0;
};

// The document's surveyStations and verticalSectionAzimuth_deg, checked
// (every failure names the entry: "surveyStations[3].inc_deg …"), with a
// tie-in at 0 m added when the first station is deeper; none when the
// document has no survey.
struct SurveyInput {
  std::vector<SurveyStation> stations;  // the tie-in included
  std::size_t given = 0;                // stations in the document
  std::optional<double> section_azimuth_deg;
};
std::optional<SurveyInput> read_survey(const Json& document);

// The rules of a station list, whatever its source (the document, a survey
// file), applied a station at a time in order: depth not negative and
// strictly increasing, inclination within 0–180°, azimuth within 0–360° (360°
// is kept as 0°), at least two stations. `where` names a value of the station
// in failures ("surveyStations[3].inc_deg", "测斜文件 'x.csv' 第17行 '井斜' 列").
enum class StationValue { Md, Inc, Azi };
using StationValueName = std::function<std::string(StationValue)>;
// Checks the station and appends it (counted in `given`); a first station
// below 0 m gets the vertical tie-in at the wellhead before it.
void append_station(SurveyInput& survey, SurveyStation station, const StationValueName& where);
// "{list} 至少需要两个测点，实际为 {count} 个" when fewer.
void check_station_count(const std::string& list, std::size_t count);

}  // namespace well
