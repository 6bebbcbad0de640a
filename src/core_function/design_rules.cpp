// The rules of the design check (design_check.h), one function each.
#include <algorithm>
#include <cmath>

#include "density_scale.h"
#include "design_check.h"
#include "numfmt.h"
#include "schema.h"

namespace well::design_check {
namespace {

using Findings = std::vector<Finding>;

std::string m(double v) { return shown_number(v) + "m"; }
std::string mm(double v) { return shown_number(v) + "mm"; }
std::string g(double v) { return shown_number(v) + " g/cm³"; }

// The rule name stays empty here; check_design fills it in after the rule returns. Without a scale
// argument the depth counts as one along the hole.
void add(Findings& out, Severity severity, std::vector<std::string> entries, std::string sentence,
         std::optional<double> depth, DepthScale scale = DepthScale::AlongHole) {
  out.push_back({severity, "", std::move(entries), std::move(sentence), depth, scale});
}

// What a gap or an overlap of a list means for the engineer.
struct Continuity {
  Severity gap_severity, overlap_severity;
  const char* gap_tail;
  const char* overlap_tail;
  DepthScale scale;
};

// Gaps and overlaps between neighbours of a list in depth order.
template <typename T>
void neighbours(const std::vector<T>& list, const Continuity& c, Findings& out) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    const Interval &a = list[i - 1], &b = list[i];
    if (a.top_m >= a.bottom_m || b.top_m >= b.bottom_m) continue;  // the interval rule names those
    // Depths that meet exactly give neither finding. For 0–500 and 520–900 the gap is 20 m,
    // reported at 500.
    if (b.top_m > a.bottom_m) {
      add(out, c.gap_severity, {a.path, b.path},
          a.name + "与" + b.name + "之间缺失 " + m(b.top_m - a.bottom_m) + "（" + shown_span(a.bottom_m, b.top_m) +
              "）" + c.gap_tail,
          a.bottom_m, c.scale);
    } else if (b.top_m < a.bottom_m) {
      // When b lies wholly inside a, the overlap ends at b's bottom: 0–1000 and 200–600 share 400
      // m, not 800.
      const double end = std::min(a.bottom_m, b.bottom_m);
      add(out, c.overlap_severity, {a.path, b.path},
          a.name + "与" + b.name + "重叠 " + m(end - b.top_m) + "（" + shown_span(b.top_m, end) + "）" + c.overlap_tail,
          b.top_m, c.scale);
    }
  }
}

// The strata column is the depth scale: a depth in a gap or an overlap has no one place on it.
void strata_continuous(const Programme& p, Findings& out) {
  neighbours(p.strata,
             {Severity::Error, Severity::Error, "，该段深度在图上无法按地层标定", "，重叠段的深度在图上位置不定",
              DepthScale::Column},
             out);
}

// A drilled hole has no gap; an overlap is two bit sizes at one depth.
void holes_continuous(const Programme& p, Findings& out) {
  neighbours(p.holes,
             {Severity::Error, Severity::Warning, "，该段没有井眼", "，同一深度有两种钻头尺寸", DepthScale::AlongHole},
             out);
}

// Covers all four lists, casings included, and reports equal depths too. neighbours and liner_lap
// pass over such intervals because this rule reports them.
void tops_above_bottoms(const Programme& p, Findings& out) {
  const auto check = [&](const Interval& i, DepthScale scale) {
    if (i.top_m < i.bottom_m) return;
    add(out, Severity::Error, {i.path}, i.name + "顶深 " + m(i.top_m) + " 不小于底深 " + m(i.bottom_m), i.top_m, scale);
  };
  for (const auto& i : p.strata) check(i, DepthScale::Column);
  for (const auto& i : p.holes) check(i, DepthScale::AlongHole);
  for (const auto& i : p.casings) check(i, DepthScale::AlongHole);
  for (const auto& i : p.fluid) check(i, DepthScale::Column);
}

// Casing n belongs to hole n, though casings are numbered by shoe and holes by top. Layers start
// at 1 without gaps, so n - 1 is a valid index once n is known not to exceed the hole count.
void casing_in_hole(const Programme& p, Findings& out) {
  for (const Section& c : p.casings) {
    const auto n = static_cast<std::size_t>(c.layer);
    if (n > p.holes.size()) {
      add(out, Severity::Warning, {c.path},
          c.name + "（下深 " + m(c.bottom_m) + "）没有对应的第" + std::to_string(n) + "层井筒，图上画不出它所在的井眼",
          c.bottom_m);
      continue;
    }
    const Section& h = p.holes[n - 1];
    const double clearance = (h.size_mm - c.size_mm) / 2;
    // The sizes are tested first, since an oversized casing has a clearance of zero or less and
    // would otherwise get only the warning. A 177.8 mm casing in a 215.9 mm hole leaves 38.1 / 2 =
    // 19.05 mm per side and just passes.
    if (c.size_mm >= h.size_mm) {
      add(out, Severity::Error, {c.path, h.path},
          c.name + "外径 " + mm(c.size_mm) + " 不小于" + h.name + "直径 " + mm(h.size_mm) + "，套管下不进井眼",
          c.bottom_m);
    } else if (clearance < kMinAnnularClearanceMm) {
      add(out, Severity::Warning, {c.path, h.path},
          c.name + "（外径 " + mm(c.size_mm) + "）在" + h.name + "（直径 " + mm(h.size_mm) + "）中单边环空间隙 " +
              mm(clearance) + "，小于 " + mm(kMinAnnularClearanceMm) + "：下套管阻力大，水泥环薄，固井质量难保证",
          c.bottom_m);
    }
  }
}

void bit_passes_casing(const Programme& p, Findings& out) {
  for (const Section& c : p.casings) {
    const auto next = static_cast<std::size_t>(c.layer);  // the hole below casing n is hole n + 1
    if (next >= p.holes.size()) continue;
    const Section& h = p.holes[next];
    const double inner = c.size_mm - 2 * kNominalWallMm;
    // A bit exactly as wide as the bore is reported as well. A 244.5 mm casing gives 224.5 mm
    // inside, so a 215.9 mm bit passes.
    if (h.size_mm < inner) continue;
    add(out, Severity::Error, {h.path, c.path},
        h.name + "钻头直径 " + mm(h.size_mm) + " 通不过" + c.name + "：外径 " + mm(c.size_mm) + " 按名义壁厚 " +
            mm(kNominalWallMm) + " 计内径约 " + mm(inner),
        c.bottom_m);
  }
}

void shoe_in_hole(const Programme& p, Findings& out) {
  for (const Section& c : p.casings) {
    const auto n = static_cast<std::size_t>(c.layer);
    if (n > p.holes.size()) continue;  // the clearance rule names a casing without its hole
    const Section& h = p.holes[n - 1];
    // A shoe exactly at the hole's bottom is accepted; one exactly at the hole's top has not
    // entered it and falls into the second branch.
    if (c.bottom_m > h.bottom_m) {
      add(out, Severity::Error, {c.path, h.path},
          c.name + "下深 " + m(c.bottom_m) + " 超出" + h.name + "底 " + m(h.bottom_m) + "，套管鞋在未钻开的地层中",
          c.bottom_m);
    } else if (c.bottom_m <= h.top_m) {
      add(out, Severity::Error, {c.path, h.path},
          c.name + "下深 " + m(c.bottom_m) + " 未进入" + h.name + "（" + shown_span(h.top_m, h.bottom_m) +
              "），与所在井眼不对应",
          c.bottom_m);
    }
  }
}

// A casing that does not start at the surface is a liner, hung in the casing above.
void liner_lap(const Programme& p, Findings& out) {
  for (std::size_t i = 0; i < p.casings.size(); ++i) {
    const Section& c = p.casings[i];
    // Casings from the surface are no liners, and inverted ones are left to tops_above_bottoms.
    if (c.top_m <= 0 || c.top_m >= c.bottom_m) continue;
    if (i == 0) {
      add(out, Severity::Hint, {c.path}, c.name + "顶深 " + m(c.top_m) + "，不在井口，也没有上层套管可悬挂", c.top_m);
      continue;
    }
    // The order by shoe makes the previous casing the one with the next shallower or equal shoe,
    // the one a liner is expected to hang in.
    const Section& above = p.casings[i - 1];
    const std::string liner = c.name + "为尾管，顶深 " + m(c.top_m);
    // A top exactly at the upper shoe counts as outside, its overlap being zero. With the casing
    // above at 0–2000 m, a liner top at 1980 m laps 20 m and draws the warning; 1970 m laps 30 m
    // and passes.
    if (c.top_m >= above.bottom_m || c.top_m < above.top_m) {
      add(out, Severity::Error, {c.path, above.path},
          liner + " 不在" + above.name + "（" + shown_span(above.top_m, above.bottom_m) +
              "）内，没有重叠段可悬挂和封固",
          c.top_m);
    } else if (above.bottom_m - c.top_m < kMinLinerLapM) {
      add(out, Severity::Warning, {c.path, above.path},
          liner + "，与" + above.name + "的重叠段仅 " + m(above.bottom_m - c.top_m) + "（" +
              shown_span(c.top_m, above.bottom_m) + "），短于 " + m(kMinLinerLapM) + "，悬挂和封固不可靠",
          c.top_m);
    }
  }
}

void fluid_window(const Programme& p, Findings& out) {
  for (const FluidInterval& f : p.fluid) {
    if (!f.window_min || !f.window_max || *f.window_min <= *f.window_max) continue;
    add(out, Severity::Error, {f.path}, f.name + "的密度窗口下限 " + g(*f.window_min) + " 高于上限 " + g(*f.window_max),
        f.top_m, DepthScale::Column);
  }
}

void pore_below_window(const Programme& p, Findings& out) {
  for (const FluidInterval& f : p.fluid) {
    if (!f.pore || !f.window_min || *f.pore <= *f.window_min) continue;
    // Above the upper limit no density of the window holds the formation back.
    const bool above_max = f.window_max && *f.pore > *f.window_max;
    // A pore pressure of 1.30 against a window of 1.20–1.25 takes the first wording; against
    // 1.20–1.40, or with no upper limit read, the second.
    const std::string sentence =
        above_max ? "高于密度窗口上限 " + g(*f.window_max) + "：窗口内任何密度的钻井液都压不住地层，有溢流风险"
                  : "高于密度窗口下限 " + g(*f.window_min) + "：按窗口下限配制的钻井液压不住地层，有溢流风险";
    add(out, Severity::Error, {f.path}, f.name + "的孔隙压力 " + g(*f.pore) + " " + sentence, f.top_m,
        DepthScale::Column);
  }
}

// The fluid design covers the hole from its top to its deepest bottom, both
// in the column's depths (with a survey: the hole's vertical depths).
void fluid_covers_hole(const Programme& p, Findings& out) {
  neighbours(p.fluid,
             {Severity::Warning, Severity::Warning, "，该段没有钻井液设计", "，该段有两个密度设计", DepthScale::Column},
             out);
  // Gaps and overlaps within the fluid list are reported even without holes; from here on there
  // must be a hole to cover.
  if (p.holes.empty()) return;
  // Holes are sorted by top, so the last one need not reach deepest; all bottoms are compared.
  double hole_top = p.holes.front().top_m, hole_bottom = p.holes.front().bottom_m;
  for (const Section& h : p.holes)
    hole_top = std::min(hole_top, h.top_m), hole_bottom = std::max(hole_bottom, h.bottom_m);
  // Converted only after the extremes are found along the hole, because the fluid intervals below
  // are in the column's scale and the two must be comparable.
  hole_top = column_depth(p, hole_top), hole_bottom = column_depth(p, hole_bottom);
  const std::string hole = p.survey ? "井眼垂深 " : "井眼 ";
  const auto add_fluid = [&](std::vector<std::string> entries, const std::string& sentence, double depth) {
    add(out, Severity::Warning, std::move(entries), sentence, depth, DepthScale::Column);
  };
  if (p.fluid.empty()) {
    add_fluid({schema::key::kDrillingFluid}, hole + shown_span(hole_top, hole_bottom) + " 没有钻井液设计", hole_top);
    return;
  }
  double fluid_bottom = p.fluid.front().bottom_m;
  for (const FluidInterval& f : p.fluid) fluid_bottom = std::max(fluid_bottom, f.bottom_m);
  const FluidInterval& first = p.fluid.front();
  // first has the smallest top, the list being sorted by it. Fluid from 200 m in a hole from 0 m
  // is reported as 0–200 m at depth 0.
  if (first.top_m > hole_top) {
    add_fluid(
        {first.path},
        "钻井液设计从 " + m(first.top_m) + " 开始，" + hole + shown_span(hole_top, first.top_m) + " 没有钻井液设计",
        hole_top);
  }
  if (fluid_bottom < hole_bottom) {
    add_fluid({schema::key::kDrillingFluid},
              "钻井液设计只到 " + m(fluid_bottom) + "，" + (p.survey ? "井眼钻到垂深 " : "井眼钻到 ") + m(hole_bottom) +
                  "，" + shown_span(fluid_bottom, hole_bottom) + " 没有钻井液设计",
              fluid_bottom);
  }
}

// The standard layout's pressure column has a fixed scale: a value beyond it
// is drawn at the column's edge, and the engineer reading the picture should
// know which.
void pressure_on_scale(const Programme& p, Findings& out) {
  const DensityScale& scale = kStandardDensityScale;
  for (const FluidInterval& f : p.fluid) {
    // Collects the off-scale values of the interval so that it gets one finding, not up to three.
    // Missing or non-finite values are passed over.
    std::string beyond;
    for (const auto& [what, value] : {std::pair{"孔隙压力 ", f.pore}, std::pair{"密度窗口下限 ", f.window_min},
                                      std::pair{"密度窗口上限 ", f.window_max}})
      if (value && std::isfinite(*value) && !scale.holds(*value))
        beyond += (beyond.empty() ? "" : "、") + (std::string(what) + g(*value));
    if (beyond.empty()) continue;
    add(out, Severity::Hint, {f.path},
        f.name + "的" + beyond + " 超出压力剖面刻度 " + fixed(scale.low(), 1) + "–" + fixed(scale.high(), 1) +
            " g/cm³：标准版式中画在栏边，报告版式放宽刻度",
        f.top_m, DepthScale::Column);
  }
}

// A key point's document path, as the programme names it.
std::string path_of(const Programme& p, deviation_file::Parameter parameter) {
  return p.document->key_point(parameter).path;
}

// Wells of other types have an empty trajectory, so neither test fires for them. A kickoff equal
// to A is an error, since the build section would have no length, while A equal to B is accepted.
void key_points_in_order(const Programme& p, Findings& out) {
  using namespace deviation_file;
  const Trajectory& t = p.trajectory;
  const std::string kickoff_path = path_of(p, kKickoff), a_path = path_of(p, kPointA), b_path = path_of(p, kPointB);
  if (t.kickoff_m && t.a_m && *t.kickoff_m >= *t.a_m) {
    add(out, Severity::Error, {kickoff_path, a_path},
        "造斜点 " + m(*t.kickoff_m) + " 不浅于目标点A " + m(*t.a_m) + "：造斜段长度不为正，轨迹无法构造", *t.kickoff_m);
  }
  if (t.a_m && t.b_m && *t.a_m > *t.b_m) {
    add(out, Severity::Error, {a_path, b_path}, "目标点A " + m(*t.a_m) + " 深于目标点B " + m(*t.b_m), *t.b_m);
  }
}

void vertical_depth_of_a(const Programme& p, Findings& out) {
  using namespace deviation_file;
  const Trajectory& t = p.trajectory;
  if (!t.a_vertical_m) return;
  const std::string kickoff_path = path_of(p, kKickoff), a_path = path_of(p, kPointA);
  const std::string a_vertical_path = path_of(p, kVerticalA);
  // Equal depths pass, as for a hole vertical down to A. With the kickoff at 1000 m and A at 1500
  // m along the hole, a vertical depth of 1600 m fails here and one of 900 m fails the next test.
  if (t.a_m && *t.a_vertical_m > *t.a_m) {
    add(out, Severity::Error, {a_vertical_path, a_path},
        "A点垂深 " + m(*t.a_vertical_m) + " 大于A点斜深 " + m(*t.a_m) + "：垂深不会超过沿井眼的深度", *t.a_m);
  }
  if (t.kickoff_m && *t.a_vertical_m < *t.kickoff_m) {
    add(out, Severity::Error, {a_vertical_path, kickoff_path},
        "A点垂深 " + m(*t.a_vertical_m) + " 浅于造斜点 " + m(*t.kickoff_m) + "：造斜点以上是直井段，A点不会更浅",
        *t.kickoff_m);
  }
}

void angle_in_range(const Programme& p, Findings& out) {
  const auto& angle = p.trajectory.angle_deg;
  // Both bounds are allowed, and a NaN angle would be reported. The finding carries no depth, so
  // check_design sorts it behind those that do.
  if (!angle || (*angle >= 0 && *angle <= 90)) return;
  add(out, Severity::Error, {path_of(p, deviation_file::kAngle)},
      "井斜角 " + shown_number(*angle) + "° 超出 0–90° 的范围", std::nullopt);
}

void distance_ab(const Programme& p, Findings& out) {
  using namespace deviation_file;
  const Trajectory& t = p.trajectory;
  // Points in the wrong order are left to key_points_in_order, as their difference would be
  // negative.
  if (!t.distance_ab_m || !t.a_m || !t.b_m || *t.a_m > *t.b_m) return;
  const double along = *t.b_m - *t.a_m;
  // A at 2000 m and B at 2600 m give 600 m: a stated 600.8 m is accepted, 605 m is reported as 5 m
  // off.
  if (std::abs(*t.distance_ab_m - along) <= kDepthToleranceM) return;
  add(out, Severity::Warning, {path_of(p, kDistanceAB), path_of(p, kPointA), path_of(p, kPointB)},
      "AB点距离 " + m(*t.distance_ab_m) + " 与目标点B、A的深度差 " + m(along) + " 不符（相差 " +
          m(std::abs(*t.distance_ab_m - along)) + "）",
      *t.b_m);
}

void total_depth(const Programme& p, Findings& out) {
  if (!p.total_depth_m) return;
  // Holes are walked before casings and only a strictly deeper section replaces the current one,
  // so a hole and a casing ending together are reported as the hole.
  const Section* deepest = nullptr;
  for (const auto* list : {&p.holes, &p.casings})
    for (const Section& s : *list)
      if (deepest == nullptr || s.bottom_m > deepest->bottom_m) deepest = &s;
  if (deepest == nullptr || std::abs(*p.total_depth_m - deepest->bottom_m) <= kDepthToleranceM) return;
  add(out, Severity::Warning, {p.document->total_depth().path, deepest->path},
      "总深度 " + m(*p.total_depth_m) + " 与最深的" + deepest->name + "底 " + m(deepest->bottom_m) + " 不一致（相差 " +
          m(std::abs(*p.total_depth_m - deepest->bottom_m)) + "）",
      std::min(*p.total_depth_m, deepest->bottom_m));
}

// 1 when the reader added a tie-in at the wellhead before the document's stations.
std::size_t tie_in_of(const Programme& p) { return p.document->survey_tie_in(); }

// The entry of the survey station at path point i, counted as the document counts its stations.
std::string station_entry(const Programme& p, std::size_t i) {
  // The min keeps the unsigned subtraction from wrapping for the added wellhead point: with a
  // tie-in of 1, point 0 gives [0] and point 3 gives [2].
  return std::string(schema::key::kSurvey) + "[" + std::to_string(i - std::min(i, tie_in_of(p))) + "]";
}

// One finding per run of survey intervals steeper than the limit, at the
// steepest; entries are counted as the document counts its stations.
void dogleg_severity(const Programme& p, Findings& out) {
  if (!p.survey) return;
  const auto& points = p.survey->points();
  const std::size_t tie_in = tie_in_of(p);
  const auto entry = [&](std::size_t i) { return station_entry(p, i); };
  // Interval i runs from point i - 1 to point i, hence the start at 1. The header has no increment
  // because both paths below advance i themselves.
  for (std::size_t i = 1; i < points.size();) {
    if (p.survey->dogleg_severity(i) <= kMaxDoglegSeverity) {
      ++i;
      continue;
    }
    std::size_t steepest = i, end = i;
    // end stops one past the run's last interval. With severities 3, 7, 9, 8, 2 for intervals 1 to
    // 5, the run starts at i = 2, steepest becomes 3 and end 5, so the span goes from point 1 to
    // point 4.
    for (; end < points.size() && p.survey->dogleg_severity(end) > kMaxDoglegSeverity; ++end)
      if (p.survey->dogleg_severity(end) > p.survey->dogleg_severity(steepest)) steepest = end;
    // A run starting at the added wellhead point names the document's first station instead. If
    // that is also the run's last point, the next line adds no second entry.
    std::vector<std::string> entries{entry(std::max(i - 1, tie_in))};
    if (end - 1 != std::max(i - 1, tie_in)) entries.push_back(entry(end - 1));
    add(out, Severity::Warning, entries,
        "测深 " + shown_span(points[i - 1].md_m, points[end - 1].md_m) + " 的狗腿度最大 " +
            shown_number(p.survey->dogleg_severity(steepest)) + "°/30m（测深 " + m(points[steepest].md_m) +
            " 处），超过 " + shown_number(kMaxDoglegSeverity) + "°/30m：下套管和钻具疲劳需要校核",
        points[steepest].md_m);
    i = end;
  }
}

// A survey stops short of the bit: below its last station the drawn path
// is a straight projection, no measurement; the longer, the less the bottom
// of the drawing is known.
void survey_projection(const Programme& p, Findings& out) {
  if (!p.survey || !(p.survey->projected_m() > 0)) return;
  const auto& points = p.survey->points();
  const SurveyPoint& last = points.back();
  const double length = p.survey->projected_m();
  // A projection of exactly 30 m is still a hint; the warning also adds the closing advice to the
  // sentence.
  const bool long_one = length > kMaxProjectionM;
  add(out, long_one ? Severity::Warning : Severity::Hint, {station_entry(p, points.size() - 1)},
      "测斜止于测深 " + m(last.md_m) + "，距井底 " + m(p.survey->bottom_md()) + " 还有 " + m(length) +
          "，该段按最后测点的井斜 " + shown_number(last.inc_deg) + "°、方位 " + shown_number(last.azi_deg) +
          "° 直线投影（图上虚线）" +
          (long_one ? "；投影段长于 " + m(kMaxProjectionM) + "，井底位置不确定，宜补测或核对测斜数据" : ""),
      last.md_m);
}

// A survey below the deepest hole bottom measured hole the programme does not have.
void survey_within_hole(const Programme& p, Findings& out) {
  if (!p.survey || p.holes.empty()) return;
  const Section* deepest = &p.holes.front();
  for (const Section& h : p.holes)
    if (h.bottom_m > deepest->bottom_m) deepest = &h;
  const double last = p.survey->last_station_md();
  // The test is one-sided: a survey that ends above the hole bottom gives a negative difference
  // and returns here, being the matter of survey_projection. With the hole bottom at 3000 m, a
  // last station at 3010 m is reported as 10 m too deep.
  if (last - deepest->bottom_m <= kDepthToleranceM) return;
  const bool cut = p.survey->bottom_md() < last;
  add(out, Severity::Warning, {station_entry(p, p.survey->points().size() - 1), deepest->path},
      "测斜最深测点 " + m(last) + " 深于最深的" + deepest->name + "底 " + m(deepest->bottom_m) + "（深 " +
          m(last - deepest->bottom_m) + "）：测斜数据与井身结构不符" +
          (cut ? "，图上轨迹只画到井底 " + m(p.survey->bottom_md()) : ""),
      deepest->bottom_m);
}

}  // namespace

const std::vector<Rule>& standard_rules() {
  // Built once, on the first call, and handed out by reference. The entry order decides the order
  // of findings at equal depth, since check_design sorts stably; each name is copied into its
  // rule's findings.
  static const std::vector<Rule> rules = {
      {"顶深小于底深", tops_above_bottoms},
      {"地层连续", strata_continuous},
      {"井筒连续", holes_continuous},
      {"套管与井筒间隙", casing_in_hole},
      {"钻头通过上层套管", bit_passes_casing},
      {"套管鞋位置", shoe_in_hole},
      {"尾管重叠段", liner_lap},
      {"钻井液密度窗口", fluid_window},
      {"孔隙压力与密度窗口", pore_below_window},
      {"钻井液覆盖井段", fluid_covers_hole},
      {"压力剖面刻度", pressure_on_scale},
      {"轨迹关键点顺序", key_points_in_order},
      {"A点垂深", vertical_depth_of_a},
      {"井斜角范围", angle_in_range},
      {"AB点距离", distance_ab},
      {"总深度", total_depth},
      {"狗腿度", dogleg_severity},
      {"测斜投影", survey_projection},
      {"测斜深于井眼", survey_within_hole},
  };
  return rules;
}

}  // namespace well::design_check
