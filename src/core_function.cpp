#include "core_function.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <stdexcept>

#include "csv.h"
#include "files.h"

namespace well {

// ---------------------------------------------------------------------------
// Depth mapping

std::vector<LayerMapping> DepthMappingMixin::load_stratigraphy_mapping(const std::string& stratigraphy_csv_path) {
  if (!path_exists(stratigraphy_csv_path)) {
    throw std::runtime_error("地层映射文件 " + stratigraphy_csv_path + " 不存在");
  }
  std::vector<LayerMapping> mapping;
  try {
    CsvRecords records = read_csv_records(stratigraphy_csv_path);
    for (const auto& row : records.rows()) {
      mapping.push_back({row.number("顶部深度_m"), row.number("底部深度_m"), row.number("映射顶部_cm"),
                         row.number("映射底部_cm")});
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取地层映射文件失败: ") + e.what());
  }
  std::cout << "✓ 成功加载 " << mapping.size() << " 个地层映射数据\n";
  return mapping;
}

double DepthMappingMixin::calculate_mapped_depth(double d, const std::vector<LayerMapping>& layers) {
  if (layers.empty()) throw std::runtime_error("地层映射数据为空，无法计算映射深度");
  for (const auto& layer : layers) {
    if (layer.topDepth_m <= d && d <= layer.bottomDepth_m) {
      const double thickness = layer.bottomDepth_m - layer.topDepth_m;
      if (thickness == 0) return layer.mapped_top_cm;
      return layer.mapped_top_cm + ((d - layer.topDepth_m) / thickness) * (layer.mapped_bottom_cm - layer.mapped_top_cm);
    }
  }
  if (d < layers.front().topDepth_m) return layers.front().mapped_top_cm;
  const LayerMapping& last = layers.back();
  if (last.bottomDepth_m == 0) throw std::runtime_error("最后一个地层底部深度为0，无法按比例计算映射深度");
  return last.mapped_bottom_cm * d / last.bottomDepth_m;
}

// ---------------------------------------------------------------------------
// Casing colours

namespace {

const std::vector<std::string> kCasingPalette = {
    "#228B22", "#FF8C00", "#8B008B", "#20B2AA", "#FF1493", "#32CD32", "#FF4500", "#9370DB", "#00CED1", "#FF6347",
    "#40E0D0", "#DA70D6", "#00FA9A", "#FF69B4", "#98FB98", "#F0E68C", "#DDA0DD", "#90EE90", "#FFA07A", "#87CEFA"};

std::vector<Color> palette_from_hex(std::initializer_list<const char*> hexes) {
  std::vector<Color> out;
  for (const char* h : hexes) out.push_back(color(h));
  return out;
}

// A two-character channel as an integer reads it: blanks around it and a sign
// are accepted, anything else is a failure.
std::optional<int> channel_value(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  int sign = 1;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    text.erase(text.begin());
  }
  if (text.empty()) return std::nullopt;
  int v = 0;
  for (char c : text) {
    int h = std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
    if (h < 0) return std::nullopt;
    v = v * 16 + h;
  }
  return sign * v;
}

std::optional<std::string> scale_channels(const CasingColor& color, double factor, double offset) {
  const std::string* text = std::get_if<std::string>(&color);
  if (!text) return std::nullopt;
  std::string hex = *text;
  if (!hex.empty() && hex[0] == '#') hex.erase(hex.begin());
  if (hex.size() < 6) return std::nullopt;
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    auto v = channel_value(hex.substr(static_cast<std::size_t>(2 * i), 2));
    if (!v) return std::nullopt;
    long c = static_cast<long>(std::trunc(*v * factor + offset));
    c = std::max(0L, std::min(255L, c));
    const char* digits = "0123456789abcdef";
    out += digits[c / 16];
    out += digits[c % 16];
  }
  return out;
}

}  // namespace

const std::vector<Color>& set2_palette() {
  static const std::vector<Color> p =
      palette_from_hex({"#66c2a5", "#fc8d62", "#8da0cb", "#e78ac3", "#a6d854", "#ffd92f", "#e5c494", "#b3b3b3"});
  return p;
}

const std::vector<Color>& set3_palette() {
  static const std::vector<Color> p =
      palette_from_hex({"#8dd3c7", "#ffffb3", "#bebada", "#fb8072", "#80b1d3", "#fdb462", "#b3de69", "#fccde5",
                        "#d9d9d9", "#bc80bd", "#ccebc5", "#ffed6f"});
  return p;
}

std::vector<CasingColor> ColorUtils::get_casing_colors(int num_casings) {
  std::vector<CasingColor> out;
  if (num_casings <= 0) return out;
  if (num_casings <= 20) {
    out.assign(kCasingPalette.begin(), kCasingPalette.begin() + num_casings);
    return out;
  }
  for (int i = 0; i < num_casings; ++i) out.emplace_back(set2_palette()[static_cast<std::size_t>(8 * i / num_casings)]);
  return out;
}

std::string ColorUtils::darken_color(const CasingColor& color, double factor) {
  return scale_channels(color, factor, 0.0).value_or("#000080");
}

std::string ColorUtils::lighten_color(const CasingColor& color, double factor) {
  return scale_channels(color, factor, 255.0 * (1.0 - factor)).value_or("#E0E0E0");
}

Color ColorUtils::to_color(const CasingColor& c) {
  if (const auto* text = std::get_if<std::string>(&c)) return color(*text);
  return std::get<Color>(c);
}

// ---------------------------------------------------------------------------
// Well type, detail mode

std::string normalized_well_type(const Json& document) {
  if (!document.is_object()) return "";
  auto it = document.find("wellType");
  if (it == document.end()) return "";
  if (!it->is_string()) throw std::runtime_error("wellType字段应该是文本");
  std::string s = it->get<std::string>();
  const char* blanks = " \t\r\n\f\v";
  auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  s = s.substr(first, s.find_last_not_of(blanks) - first + 1);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_detail_access_code(const std::string& key) {
  const char* configured = std::getenv("WELL_DETAIL_KEY");
  if (configured == nullptr || *configured == '\0') return false;
  const std::string code(configured);
  // Walk the whole of both texts so the time does not tell where they differ.
  unsigned diff = static_cast<unsigned>(code.size() ^ key.size());
  const std::size_t n = std::max(code.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = i < code.size() ? static_cast<unsigned char>(code[i]) : 0;
    unsigned char b = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0;
}

// ---------------------------------------------------------------------------
// Build-and-hold construction

double build_radius(double kickoff_depth, double theta, double target_a_depth,
                    std::optional<double> target_a_vertical_depth) {
  if (target_a_vertical_depth && std::sin(theta) != 0) return (*target_a_vertical_depth - kickoff_depth) / std::sin(theta);
  return (target_a_depth - kickoff_depth) / kRadiusFallbackDivisor;
}

BuildHoldGeometry build_and_hold(double kickoff_depth, double angle_deg, double target_a_depth,
                                 std::optional<double> target_a_vertical_depth, double ab_distance) {
  const double pi = std::numbers::pi;
  BuildHoldGeometry g;
  g.theta_rad = deg_to_rad(angle_deg);
  g.radius_from_vertical_depth = target_a_vertical_depth.has_value() && std::sin(g.theta_rad) != 0;
  g.radius = build_radius(kickoff_depth, g.theta_rad, target_a_depth, target_a_vertical_depth);
  g.center_x = kWellAxisX + g.radius;
  g.center_y = kickoff_depth;
  g.a_x = g.center_x + g.radius * std::cos(pi - g.theta_rad);
  g.a_y = g.center_y + g.radius * std::sin(pi - g.theta_rad);
  g.b_x = g.a_x + ab_distance * std::sin(g.theta_rad);
  g.b_y = g.a_y + ab_distance * std::cos(g.theta_rad);
  return g;
}

// ---------------------------------------------------------------------------
// Hole and casing sections

const SectionKind& hole_section_kind() {
  static const SectionKind k{"holeSections", "diameter_mm", "topDepth_m", "hole_sections_raw.csv",
                             "hole_sections.csv", "直径_mm", "直径_cm", "映射直径_cm", "直径", "井眼段"};
  return k;
}

const SectionKind& casing_section_kind() {
  static const SectionKind k{"casingSections", "od_mm", "bottomDepth_m", "casing_sections_raw.csv",
                             "casing_sections.csv", "外径_mm", "外径_cm", "映射外径_cm", "外径", "套管段"};
  return k;
}

SectionsExtractor::SectionsExtractor(const SectionKind& kind, std::string json_file_path,
                                     std::string stratigraphy_csv_path)
    : kind_(&kind), json_file_path_(std::move(json_file_path)), stratigraphy_csv_path_(std::move(stratigraphy_csv_path)) {}

Json SectionsExtractor::load_json_data() { throw std::runtime_error("not implemented yet"); }
Json SectionsExtractor::extract_sections_data(const Json&) { throw std::runtime_error("not implemented yet"); }
void SectionsExtractor::export_raw_data(const Json&, const std::string&) { throw std::runtime_error("not implemented yet"); }
void SectionsExtractor::process_step1_extract(const std::string&) { throw std::runtime_error("not implemented yet"); }
void SectionsExtractor::map_raw_data(const std::string&, const std::string&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}
void SectionsExtractor::process_step2_map(const std::string&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}

HoleSectionsExtractor::HoleSectionsExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : SectionsExtractor(hole_section_kind(), std::move(json_file_path), std::move(stratigraphy_csv_path)) {}

Json HoleSectionsExtractor::extract_hole_sections_data(const Json& data) { return extract_sections_data(data); }

// ---------------------------------------------------------------------------
// Deviation parameters

DeviationDataExtractor::DeviationDataExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : json_file_path_(std::move(json_file_path)), stratigraphy_csv_path_(std::move(stratigraphy_csv_path)) {}

Json DeviationDataExtractor::extract_deviation_data(const Json&) { throw std::runtime_error("not implemented yet"); }
void DeviationDataExtractor::export_raw_data(const Json&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}
void DeviationDataExtractor::process_step1_extract_with_data(const Json&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}
void DeviationDataExtractor::map_raw_data(const std::string&, const std::string&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}
void DeviationDataExtractor::process_step2_map(const std::string&, const std::string&) {
  throw std::runtime_error("not implemented yet");
}

}  // namespace well
