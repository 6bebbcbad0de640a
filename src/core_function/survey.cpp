/*
 * Sums survey stations into positions and then answers queries at measured depths between or below
 * them. Input goes through append_station one station at a time, so the SurveyPath constructor can
 * rely on ordered depths and bounded angles. The constructor chains one arc per interval onto the
 * previous point, and at() rebuilds part of such an arc from the stored stations. Angles are in
 * degrees in the stations and points but in radians inside the vector helpers.
 */
#include "survey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "document.h"
#include "error.h"
#include "numfmt.h"
#include "schema.h"

namespace well {
namespace {

using Vec = std::array<double, 3>;  // north, east, down

constexpr double kPi = std::numbers::pi;
double rad(double deg) { return deg * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }

Vec tangent(double inc_deg, double azi_deg) {
  const double i = rad(inc_deg), a = rad(azi_deg);
  return {std::sin(i) * std::cos(a), std::sin(i) * std::sin(a), std::cos(i)};
}

double norm(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between two unit vectors; 2·asin(|b − a|/2) keeps its precision
// for the small doglegs of most intervals, where acos of the dot product loses it.
double angle_between(const Vec& a, const Vec& b) {
  const double chord = norm({b[0] - a[0], b[1] - a[1], b[2] - a[2]});
  // Rounding can push the half chord of opposite vectors just past 1, where asin gives NaN; the
  // min prevents that.
  return 2.0 * std::asin(std::min(1.0, chord / 2.0));
}

// (2/β)·tan(β/2); below 1e-4 rad its series, which holds to double precision there.
double ratio_factor(double beta) {
  // At beta = 0 the closed form would multiply infinity by zero, while the series gives exactly 1
  // for a straight interval.
  if (beta < 1e-4) return 1.0 + beta * beta / 12.0 + std::pow(beta, 4) / 120.0;
  return 2.0 / beta * std::tan(beta / 2.0);
}

// A dogleg this close to 180° has no arc: the two directions are opposite.
constexpr double kMaxDoglegRad = kPi - 1e-9;

struct Arc {
  double beta = 0, rf = 1;
  Vec delta{};
};

Arc arc_between(const Vec& t1, const Vec& t2, double length) {
  Arc arc;
  arc.beta = angle_between(t1, t2);
  // The infinite factor makes delta unusable, so a caller must test beta before adding it to a
  // position.
  arc.rf = arc.beta >= kMaxDoglegRad ? INFINITY : ratio_factor(arc.beta);
  // Turning from vertical to due north over 30 m: beta is π/2, rf about 1.273, so north and down
  // each gain 15 · 1 · 1.273 = 19.1 m, the arc's radius.
  for (int k = 0; k < 3; ++k) arc.delta[k] = length / 2.0 * (t1[k] + t2[k]) * arc.rf;
  return arc;
}

// The direction a fraction f of the way round the arc from t1 to t2.
Vec direction_along(const Vec& t1, const Vec& t2, double beta, double f) {
  Vec t{};
  // The weights below divide by sin(beta), which vanishes for equal directions; at such small
  // angles a straight blend is just as good.
  if (beta < 1e-9) {
    for (int k = 0; k < 3; ++k) t[k] = (1 - f) * t1[k] + f * t2[k];
  } else {
    // Spherical interpolation, which turns at a constant rate: halfway round a 90° dogleg both
    // weights are sin 45° / sin 90° = 0.707.
    const double a = std::sin((1 - f) * beta) / std::sin(beta), b = std::sin(f * beta) / std::sin(beta);
    for (int k = 0; k < 3; ++k) t[k] = a * t1[k] + b * t2[k];
  }
  const double n = norm(t);
  for (double& c : t) c /= n;
  return t;
}

double azimuth_of(double north, double east) {
  if (north == 0 && east == 0) return 0.0;
  double a = deg(std::atan2(east, north));
  // atan2 gives -180° to 180°, so due west arrives as -90° and becomes 270°.
  if (a < 0) a += 360.0;
  // A tiny negative angle plus 360 can round to 360 itself; returning 0 keeps the result below
  // 360.
  return a >= 360.0 ? 0.0 : a;
}

SurveyPoint point_from(const SurveyPoint& start, double md, const Vec& t, const Vec& delta) {
  SurveyPoint p;
  p.md_m = md;
  p.inc_deg = deg(std::acos(std::clamp(t[2], -1.0, 1.0)));
  // A vertical direction has no azimuth, and rounding residue in north and east would otherwise
  // yield an arbitrary one.
  p.azi_deg = std::hypot(t[0], t[1]) < 1e-15 ? 0.0 : azimuth_of(t[0], t[1]);
  p.north_m = start.north_m + delta[0];
  p.east_m = start.east_m + delta[1];
  p.tvd_m = start.tvd_m + delta[2];
  return p;
}

}  // namespace

CurvatureStep minimum_curvature(const SurveyStation& from, const SurveyStation& to) {
  const Arc arc =
      arc_between(tangent(from.inc_deg, from.azi_deg), tangent(to.inc_deg, to.azi_deg), to.md_m - from.md_m);
  return {arc.beta, arc.rf, arc.delta[0], arc.delta[1], arc.delta[2]};
}

// The list must not be empty, since the first and last points are read unconditionally, and equal
// depths would divide by a zero length.
SurveyPath::SurveyPath(const std::vector<SurveyStation>& stations, std::optional<double> section_azimuth_deg,
                       std::optional<double> bottom_md_m) {
  points_.reserve(stations.size());
  severity_.reserve(stations.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const SurveyStation& s = stations[i];
    SurveyPoint p{s.md_m, s.inc_deg, s.azi_deg, 0, 0, 0};
    double severity = 0;
    if (i > 0) {
      const SurveyPoint& prev = points_.back();
      const double length = s.md_m - prev.md_m;
      const Arc arc = arc_between(tangent(prev.inc_deg, prev.azi_deg), tangent(s.inc_deg, s.azi_deg), length);
      // Scaled to 30 m: a 2° turn over 10 m is 6°/30 m.
      severity = deg(arc.beta) / length * 30.0;
      const std::string where = "测点 " + real_form(prev.md_m) + "m 至 " + real_form(s.md_m) + "m";
      // The severity limit alone would not catch this: 180° over 30 m is only 180°/30 m, below the
      // limit of 300.
      if (arc.beta >= kMaxDoglegRad) fail(where + " 的狗腿角达到 180°（方向相反），无法确定轨迹");
      if (severity > kMaxDoglegSeverity)
        fail(where + " 的狗腿度 " + fixed(severity, 1) + "°/30m 超过 " + real_form(kMaxDoglegSeverity) +
             "°/30m，不是可钻成的轨迹，请检查测斜数据");
      p.north_m = prev.north_m + arc.delta[0];
      p.east_m = prev.east_m + arc.delta[1];
      p.tvd_m = prev.tvd_m + arc.delta[2];
    }
    points_.push_back(p);
    severity_.push_back(severity);
  }
  const SurveyPoint& last = points_.back();
  section_azimuth_deg_ = section_azimuth_deg ? *section_azimuth_deg : azimuth_of(last.north_m, last.east_m);
  // A bottom that is absent, not finite, or not deeper than the first station falls back to the
  // last station.
  bottom_md_ =
      bottom_md_m && std::isfinite(*bottom_md_m) && *bottom_md_m > points_.front().md_m ? *bottom_md_m : last.md_m;
}

double SurveyPath::vertical_section(const SurveyPoint& p) const {
  const double a = rad(section_azimuth_deg_);
  return p.north_m * std::cos(a) + p.east_m * std::sin(a);
}

SurveyPoint SurveyPath::at(double md) const {
  md = std::min(md, bottom_md_);
  if (md <= points_.front().md_m) return points_.front();
  if (md > points_.back().md_m) {
    // The projection: straight on from the last station in its direction.
    const SurveyPoint& last = points_.back();
    const Vec t = tangent(last.inc_deg, last.azi_deg);
    const double length = md - last.md_m;
    SurveyPoint p = last;
    p.md_m = md;
    p.north_m += length * t[0], p.east_m += length * t[1], p.tvd_m += length * t[2];
    return p;
  }
  // upper_bound would return end() for this depth, so the last station is answered before the
  // search.
  if (md == points_.back().md_m) return points_.back();
  // Here md lies strictly between the first and last depths, so both next and the station before
  // it exist.
  const auto next =
      std::upper_bound(points_.begin(), points_.end(), md, [](double d, const SurveyPoint& p) { return d < p.md_m; });
  const SurveyPoint& a = *(next - 1);
  const SurveyPoint& b = *next;
  if (md == a.md_m) return a;
  const Vec t1 = tangent(a.inc_deg, a.azi_deg), t2 = tangent(b.inc_deg, b.azi_deg);
  // Curvature is constant along the arc, so the fraction of length is also the fraction of the
  // turn.
  const double f = (md - a.md_m) / (b.md_m - a.md_m);
  const Vec t = direction_along(t1, t2, angle_between(t1, t2), f);
  // The piece from a to md belongs to the same circle, so the minimum curvature formula applies to
  // it with the shorter length and the interpolated direction.
  return point_from(a, md, t, arc_between(t1, t, md - a.md_m).delta);
}

double SurveyPath::max_inclination_deg() const {
  double m = 0;
  for (const auto& p : points_) m = std::max(m, p.inc_deg);
  return m;
}

double SurveyPath::max_dogleg_severity() const { return *std::max_element(severity_.begin(), severity_.end()); }

double SurveyPath::horizontal_displacement() const { return std::hypot(points_.back().north_m, points_.back().east_m); }

double SurveyPath::max_tvd() const {
  double m = points_.front().tvd_m;
  for (const auto& p : points_) m = std::max(m, p.tvd_m);
  return m;
}

// The first station sits at 0, so the result is at most 0, and negative when a station lies higher
// than the wellhead.
double SurveyPath::min_tvd() const {
  double m = points_.front().tvd_m;
  for (const auto& p : points_) m = std::min(m, p.tvd_m);
  return m;
}

namespace {

double station_number(const Json& entry, const DocPath& path, const char* key) {
  const Json& v = required_member(entry, path, key);
  if (!v.is_number()) fail_expected(path / key, "数字", v);
  const double d = v.get<double>();
  // NaN compares false with everything and would pass the angle range checks in append_station.
  if (!std::isfinite(d)) fail_expected(path / key, "有限的数字", v);
  return d;
}

const char* key_of(StationValue value) {
  switch (value) {
    case StationValue::Md:
      return schema::key::kSurveyMd;
    case StationValue::Inc:
      return schema::key::kSurveyInc;
    case StationValue::Azi:
      break;
  }
  return schema::key::kSurveyAzi;
}

SurveyStation read_station(const Json& entry, const DocPath& path) {
  expect_object(entry, path);
  SurveyStation s;
  s.md_m = station_number(entry, path, key_of(StationValue::Md));
  s.inc_deg = station_number(entry, path, key_of(StationValue::Inc));
  s.azi_deg = station_number(entry, path, key_of(StationValue::Azi));
  return s;
}

}  // namespace

void append_station(SurveyInput& survey, SurveyStation s, const StationValueName& where) {
  if (s.md_m < 0) fail(where(StationValue::Md) + " 不能为负数: " + real_form(s.md_m));
  if (s.inc_deg < 0 || s.inc_deg > 180)
    fail(where(StationValue::Inc) + " 应在 0–180° 之间，实际为 " + real_form(s.inc_deg));
  if (s.azi_deg < 0 || s.azi_deg > 360)
    fail(where(StationValue::Azi) + " 应在 0–360° 之间，实际为 " + real_form(s.azi_deg));
  if (s.azi_deg == 360) s.azi_deg = 0;
  // Tests given, not the list size, because the first station has no predecessor to exceed; equal
  // depths are refused too.
  if (survey.given > 0 && !(s.md_m > survey.stations.back().md_m))
    fail(where(StationValue::Md) + " 应大于上一测点的测深 " + real_form(survey.stations.back().md_m) + "m，实际为 " +
         real_form(s.md_m) + "m");
  // A first station at 500 m leaves two entries in stations but given at 1.
  if (survey.given == 0 && s.md_m > 0) survey.stations.push_back({0.0, 0.0, 0.0});  // the tie-in, vertical
  survey.stations.push_back(s);
  ++survey.given;
}

// Callers pass the count without the tie-in, so a single deep station is refused even though its
// list would hold two entries.
void check_station_count(const std::string& list, std::size_t count) {
  if (count < 2) fail(list + " 至少需要两个测点，实际为 " + std::to_string(count) + " 个");
}

std::optional<SurveyInput> read_survey(const Json& document) {
  namespace key = schema::key;
  const Json* list = member(document, key::kSurvey);
  if (list == nullptr) return std::nullopt;
  const DocPath root(key::kSurvey);
  expect_list(*list, root);
  check_station_count(root.text(), list->size());
  SurveyInput input;
  // One extra place for a possible tie-in.
  input.stations.reserve(list->size() + 1);
  for (std::size_t i = 0; i < list->size(); ++i) {
    // Builds the text only when called, so append_station pays for it only on failure.
    const auto where = [&](StationValue value) { return (root[i] / key_of(value)).text(); };
    append_station(input, read_station((*list)[i], root[i]), where);
  }
  if (const Json* az = member(document, key::kSectionAzimuth)) {
    if (!az->is_number()) fail_expected(DocPath(key::kSectionAzimuth), "数字", *az);
    const double a = az->get<double>();
    // Written as a negated range so that NaN is refused as well.
    if (!(a >= 0 && a <= 360)) fail(std::string(key::kSectionAzimuth) + " 应在 0–360° 之间，实际为 " + real_form(a));
    input.section_azimuth_deg = a == 360 ? 0.0 : a;
  }
  return input;
}

}  // namespace well
