#include "core_function.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <stdexcept>

#include "csv.h"
#include "files.h"
#include "numfmt.h"

namespace well {

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// UTF-8 text as code points and back; a byte that is not valid UTF-8 becomes
// the lone surrogate U+DC00 + byte and is written back as that byte, so that
// nothing is lost.
std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xDC00 + b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string utf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t cp : cps) {
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// White space as a text strip removes it: the ASCII controls and blank, the
// information separators, and the Unicode spaces (no-break, ideographic …).
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lower-case letter of a code point for the alphabets a well type can
// plausibly be written in: Latin (ASCII, Latin-1, Latin Extended-A), Greek,
// Cyrillic and the full-width Latin forms. Other code points stay.
char32_t lower_code_point(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x130) return c;  // dotted capital I: two code points, see strip_and_lower
  if (c >= 0x100 && c <= 0x137) return c % 2 == 0 ? c + 1 : c;
  if (c >= 0x139 && c <= 0x148) return c % 2 == 1 ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c % 2 == 0 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return c % 2 == 1 ? c + 1 : c;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

bool is_cased_letter(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x386 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

}  // namespace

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

// A two-character channel read as a base-16 integer: white space around it
// and one sign are accepted (as are full-width decimal digits), anything else
// is a failure.
std::optional<long> channel_value(std::vector<char32_t> text) {
  while (!text.empty() && is_white_space(text.front())) text.erase(text.begin());
  while (!text.empty() && is_white_space(text.back())) text.pop_back();
  long sign = 1;
  if (!text.empty() && (text[0] == U'+' || text[0] == U'-')) {
    sign = text[0] == U'-' ? -1 : 1;
    text.erase(text.begin());
  }
  if (text.empty()) return std::nullopt;
  long v = 0;
  for (char32_t c : text) {
    long h = -1;
    if (c >= U'0' && c <= U'9') h = static_cast<long>(c - U'0');
    else if (c >= U'a' && c <= U'f') h = static_cast<long>(c - U'a') + 10;
    else if (c >= U'A' && c <= U'F') h = static_cast<long>(c - U'A') + 10;
    else if (c >= 0xFF10 && c <= 0xFF19) h = static_cast<long>(c - 0xFF10);
    if (h < 0) return std::nullopt;
    v = v * 16 + h;
  }
  return sign * v;
}

// Characters (not bytes) 1-2, 3-4 and 5-6 after an optional "#", each
// channel scaled, truncated toward zero and clamped to 0-255. A result that
// is no finite number (a NaN or infinite factor) is a failure.
std::optional<std::string> scale_channels(const CasingColor& color, double factor, bool lighten) {
  const std::string* text = std::get_if<std::string>(&color);
  if (!text) return std::nullopt;
  std::vector<char32_t> hex = code_points(*text);
  if (!hex.empty() && hex[0] == U'#') hex.erase(hex.begin());
  if (hex.size() < 6) return std::nullopt;
  long channels[3];
  for (int i = 0; i < 3; ++i) {
    auto v = channel_value({hex.begin() + 2 * i, hex.begin() + 2 * i + 2});
    if (!v) return std::nullopt;
    const double scaled = lighten ? static_cast<double>(*v) * factor + 255 * (1 - factor)
                                  : static_cast<double>(*v) * factor;
    if (!std::isfinite(scaled)) return std::nullopt;
    channels[i] = static_cast<long>(std::clamp(std::trunc(scaled), 0.0, 255.0));
  }
  std::string out = "#";
  const char* digits = "0123456789abcdef";
  for (long c : channels) {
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
  return scale_channels(color, factor, false).value_or("#000080");
}

std::string ColorUtils::lighten_color(const CasingColor& color, double factor) {
  return scale_channels(color, factor, true).value_or("#E0E0E0");
}

Color ColorUtils::to_color(const CasingColor& c) {
  if (const auto* text = std::get_if<std::string>(&c)) return color(*text);
  return std::get<Color>(c);
}

// ---------------------------------------------------------------------------
// Well type, detail mode

std::string strip_and_lower(const std::string& text) {
  std::vector<char32_t> cps = code_points(text);
  std::size_t first = 0, last = cps.size();
  while (first < last && is_white_space(cps[first])) ++first;
  while (last > first && is_white_space(cps[last - 1])) --last;
  std::vector<char32_t> out(cps.begin() + static_cast<std::ptrdiff_t>(first), cps.begin() + static_cast<std::ptrdiff_t>(last));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == 0x130) {
      // The dotted capital I lowers to i followed by the combining dot above.
      out[i] = U'i';
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, char32_t{0x307});
      ++i;
      continue;
    }
    if (out[i] == 0x3A3) {
      // A capital sigma that ends a word becomes the final small sigma.
      const bool after_letter = i > 0 && is_cased_letter(out[i - 1]);
      const bool before_letter = i + 1 < out.size() && is_cased_letter(out[i + 1]);
      out[i] = after_letter && !before_letter ? 0x3C2 : 0x3C3;
    } else {
      out[i] = lower_code_point(out[i]);
    }
  }
  return utf8(out);
}

std::string normalized_well_type(const Json& document) {
  if (!document.is_object()) return "";
  auto it = document.find("wellType");
  if (it == document.end()) return "";
  // Stripping a value that is not text fails the way the attribute lookup
  // on it does ("'NoneType' object has no attribute 'strip'").
  if (!it->is_string()) throw std::runtime_error("'" + py_type_name(*it) + "' object has no attribute 'strip'");
  return strip_and_lower(it->get<std::string>());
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
// Helpers shared by the extractors

namespace {

// A missing document member reads like a key lookup failure: its text is
// shown wrapped in double quotes.
std::runtime_error missing_key(const std::string& text) { return std::runtime_error("\"" + text + "\""); }

// Runs a step body; on failure prints the step's failure line and passes the
// error on unchanged.
template <typename Body>
void run_step(const char* failure_prefix, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::cout << failure_prefix << e.what() << "\n";
    throw;
  }
}

// Writes a whole CSV file; any open or write failure becomes
// "{context}: {detail}".
void write_csv_file(const std::string& path, const std::vector<std::vector<std::string>>& rows,
                    const std::string& context) {
  try {
    CsvWriter writer(path);
    for (const auto& row : rows) writer.write_row(row);
    writer.close();
  } catch (const std::exception& e) {
    throw std::runtime_error(context + ": " + e.what());
  }
}

// Reads a raw CSV of an earlier step by records.
CsvRecords read_raw_records(const std::string& raw_csv_file) {
  if (!path_exists(raw_csv_file)) throw std::runtime_error("原始数据文件 " + raw_csv_file + " 不存在");
  try {
    return read_csv_records(raw_csv_file);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

// A document value as a raw CSV cell: its JSON form, absent values empty.
std::string raw_cell(const Json& value) { return value.is_null() ? "" : py_str(value); }

}  // namespace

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

Json SectionsExtractor::load_json_data() {
  if (!path_exists(json_file_path_)) throw std::runtime_error("文件 " + json_file_path_ + " 不存在");
  try {
    return load_json_file(json_file_path_);
  } catch (const JsonError& e) {
    throw std::runtime_error(std::string("JSON文件格式错误: ") + e.what());
  }
}

namespace {

// Whether a document value holds `key` the way a membership test sees it: an
// object by its keys, a list by its elements, a text by its substrings; other
// values cannot be searched and fail naming their type.
bool holds_key(const Json& container, const std::string& key) {
  switch (container.type()) {
    case Json::value_t::object: return container.contains(key);
    case Json::value_t::array:
      for (const Json& e : container)
        if (e.is_string() && e.get_ref<const std::string&>() == key) return true;
      return false;
    case Json::value_t::string: return container.get_ref<const std::string&>().find(key) != std::string::npos;
    default: throw std::runtime_error("argument of type '" + py_type_name(container) + "' is not iterable");
  }
}

// The member `key` of a container that holds it; a list or a text cannot be
// indexed by a name.
const Json& member_by_key(const Json& container, const std::string& key) {
  if (container.is_array()) throw std::runtime_error("list indices must be integers or slices, not str");
  if (container.is_string()) throw std::runtime_error("string indices must be integers, not 'str'");
  return container[key];
}

}  // namespace

Json SectionsExtractor::extract_sections_data(const Json& data) {
  if (!holds_key(data, "wellboreStructure")) throw missing_key("JSON数据中缺少 'wellboreStructure' 字段");
  const Json& structure = member_by_key(data, "wellboreStructure");
  if (!holds_key(structure, kind_->list_key)) {
    throw missing_key("wellboreStructure中缺少 '" + kind_->list_key + "' 字段");
  }
  const Json& sections = member_by_key(structure, kind_->list_key);
  if (!sections.is_array()) throw std::runtime_error(kind_->list_key + "字段应该是一个列表");
  return sections;
}

namespace {

// The value of `key` in a section, failing as a lookup by key fails on it: a
// missing key names the key in quotes, a section that is no object names
// its type.
const Json& sort_key_of(const Json& section, const std::string& key) {
  switch (section.type()) {
    case Json::value_t::object: {
      auto it = section.find(key);
      if (it == section.end()) throw std::runtime_error("'" + key + "'");
      return *it;
    }
    case Json::value_t::array: throw std::runtime_error("list indices must be integers or slices, not str");
    case Json::value_t::string: throw std::runtime_error("string indices must be integers, not 'str'");
    default: throw std::runtime_error("'" + py_type_name(section) + "' object is not subscriptable");
  }
}

bool is_numeric(const Json& v) { return v.is_number() || v.is_boolean(); }

long double numeric_value(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) return static_cast<long double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<long double>(v.get<std::int64_t>());
  return static_cast<long double>(v.get<double>());
}

bool values_equal(const Json& a, const Json& b) {
  if (is_numeric(a) && is_numeric(b)) return numeric_value(a) == numeric_value(b);
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!values_equal(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !values_equal(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

// `a < b` on document values: numbers (booleans as 0 and 1) by value, texts
// by code point, lists element by element; any other pair cannot be ordered
// and fails naming both types.
bool value_less(const Json& a, const Json& b) {
  if (is_numeric(a) && is_numeric(b)) return numeric_value(a) < numeric_value(b);
  if (a.is_string() && b.is_string()) return a.get_ref<const std::string&>() < b.get_ref<const std::string&>();
  if (a.is_array() && b.is_array()) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
      if (!values_equal(a[i], b[i])) return value_less(a[i], b[i]);
    return a.size() < b.size();
  }
  throw std::runtime_error("'<' not supported between instances of '" + py_type_name(a) + "' and '" +
                           py_type_name(b) + "'");
}

// Entries in ascending order of the sort key, equal keys in list order. All
// keys are looked up first; they are then compared pairwise as a stable sort
// does it (the leading ascending or strictly descending run, then binary
// insertion of the rest), so the first pair that cannot be ordered (an absent
// value among numbers, a text among numbers) is the one the failure names.
std::vector<const Json*> sorted_keys_impl(const Json& sections, const std::string& sort_key) {
  std::vector<const Json*> order;
  std::vector<const Json*> keys;
  for (const Json& section : sections) {
    keys.push_back(&sort_key_of(section, sort_key));
    order.push_back(&section);
  }
  const std::size_t n = keys.size();
  if (n < 2) return order;
  auto less = [&](std::size_t i, std::size_t j) { return value_less(*keys[i], *keys[j]); };
  // Leading run: strictly descending runs are reversed (stable, as no two
  // of their keys are equal).
  std::size_t run = 2;
  if (less(1, 0)) {
    while (run < n && less(run, run - 1)) ++run;
    std::reverse(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(run));
    std::reverse(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(run));
  } else {
    while (run < n && !less(run, run - 1)) ++run;
  }
  // Binary insertion of the rest; an equal key goes after its equals.
  for (std::size_t start = run; start < n; ++start) {
    std::size_t l = 0, r = start;
    while (l < r) {
      const std::size_t mid = l + ((r - l) >> 1);
      if (value_less(*keys[start], *keys[mid])) r = mid;
      else l = mid + 1;
    }
    std::rotate(keys.begin() + static_cast<std::ptrdiff_t>(l), keys.begin() + static_cast<std::ptrdiff_t>(start),
                keys.begin() + static_cast<std::ptrdiff_t>(start) + 1);
    std::rotate(order.begin() + static_cast<std::ptrdiff_t>(l), order.begin() + static_cast<std::ptrdiff_t>(start),
                order.begin() + static_cast<std::ptrdiff_t>(start) + 1);
  }
  return order;
}

bool has_value(const Json& section, const std::string& key) {
  auto it = section.find(key);
  return it != section.end() && !it->is_null();
}

}  // namespace

std::vector<const Json*> sorted_by_key(const Json& items, const std::string& key) {
  return sorted_keys_impl(items, key);
}

void SectionsExtractor::export_raw_data(const Json& sections, const std::string& output_file) {
  const std::string out = output_file.empty() ? kind_->raw_file : output_file;
  if (!sections.is_array()) throw std::runtime_error(kind_->list_key + "字段应该是一个列表");
  const std::vector<const Json*> order = sorted_by_key(sections, kind_->sort_key);
  std::vector<std::vector<std::string>> rows{{"序号", "顶部深度_m", "底部深度_m", kind_->raw_size_column, "备注_in"}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& s = *order[i];
    // Incomplete sections are left out but keep their position number.
    if (!has_value(s, "topDepth_m") || !has_value(s, "bottomDepth_m") || !has_value(s, kind_->size_key)) continue;
    const std::string note = s.contains("note_in") ? raw_cell(s["note_in"]) : "";
    rows.push_back({std::to_string(i + 1), py_str(s["topDepth_m"]), py_str(s["bottomDepth_m"]),
                    py_str(s[kind_->size_key]), note});
  }
  write_csv_file(out, rows, "导出原始CSV文件失败");
  std::cout << "✓ 原始" << kind_->section_word << "数据已导出到 " << out << "\n";
  std::cout << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

void SectionsExtractor::process_step1_extract(const std::string& output_file) {
  run_step("❌ 第一步失败: ", [&] {
    std::cout << "【第一步】提取原始" << kind_->section_word << "数据: " << json_file_path_ << "\n";
    const Json data = load_json_data();
    std::cout << "✓ JSON数据加载成功\n";
    const Json sections = extract_sections_data(data);
    std::cout << "✓ 提取到 " << sections.size() << " 个" << kind_->section_word << "\n";
    export_raw_data(sections, output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

namespace {

struct RawSection {
  double top = 0, bottom = 0, size_mm = 0;
  std::string note;
};

std::vector<RawSection> read_raw_sections(const std::string& raw_csv_file, const SectionKind& kind) {
  const CsvRecords records = read_raw_records(raw_csv_file);
  std::vector<RawSection> out;
  try {
    for (const auto& row : records.rows()) {
      out.push_back({row.number("顶部深度_m"), row.number("底部深度_m"), row.number(kind.raw_size_column),
                     row.get("备注_in").value_or("")});
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取原始CSV文件失败: ") + e.what());
  }
  return out;
}

}  // namespace

void SectionsExtractor::map_raw_data(const std::string& raw_csv_file, const std::string& stratigraphy_csv,
                                     const std::string& output_file) {
  const std::string raw = raw_csv_file.empty() ? kind_->raw_file : raw_csv_file;
  const std::string out = output_file.empty() ? kind_->mapped_file : output_file;
  std::cout << "\n开始从 " << raw << " 读取原始数据...\n";
  const std::vector<RawSection> sections = read_raw_sections(raw, *kind_);
  std::cout << "✓ 读取到 " << sections.size() << " 个" << kind_->section_word << "\n";
  const auto mapping = load_stratigraphy_mapping(stratigraphy_csv);

  std::cout << "计算映射深度...\n";
  std::vector<std::vector<std::string>> rows{{"序号", "顶部深度_m", "底部深度_m", "长度_m", kind_->size_cm_column,
                                              "备注_in", "映射顶部_cm", "映射底部_cm", kind_->mapped_size_column,
                                              "备注"}};
  int number = 0;
  for (const RawSection& s : sections) {
    const double mapped_top = calculate_mapped_depth(s.top, mapping);
    const double mapped_bottom = calculate_mapped_depth(s.bottom, mapping);
    const double size_cm = s.size_mm / 10.0;
    // Sizes are drawn at 1:20 while depths follow the stratigraphy column.
    rows.push_back({std::to_string(++number), real_form(s.top), real_form(s.bottom), rounded(s.bottom - s.top, 2),
                    rounded(size_cm, 2), s.note, rounded(mapped_top, 4), rounded(mapped_bottom, 4),
                    rounded(size_cm / 20.0, 4),
                    "由地层" + real_form(s.top) + "m-" + real_form(s.bottom) + "m映射，" + kind_->note_word +
                        "缩放比例1:20"});
  }
  std::cout << "✓ 映射深度计算完成\n";
  write_csv_file(out, rows, "导出映射CSV文件失败");
  std::cout << "✓ 映射后的" << kind_->section_word << "数据已导出到 " << out << "\n";
  std::cout << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

void SectionsExtractor::process_step2_map(const std::string& raw_csv_file, const std::string& output_file) {
  run_step("❌ 第二步失败: ", [&] {
    const std::string raw = raw_csv_file.empty() ? kind_->raw_file : raw_csv_file;
    const std::string out = output_file.empty() ? kind_->mapped_file : output_file;
    std::cout << "【第二步】映射" << kind_->section_word << "数据: " << raw << " -> " << out << "\n";
    map_raw_data(raw, stratigraphy_csv_path_, out);
    std::cout << "✓ 第二步完成！\n\n";
  });
}

HoleSectionsExtractor::HoleSectionsExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : SectionsExtractor(hole_section_kind(), std::move(json_file_path), std::move(stratigraphy_csv_path)) {}

Json HoleSectionsExtractor::extract_hole_sections_data(const Json& data) { return extract_sections_data(data); }

// ---------------------------------------------------------------------------
// Deviation parameters

namespace {

struct DeviationParam {
  const char* key;
  const char* name;
  const char* unit;
};

// File row order of both deviation files.
constexpr std::array<DeviationParam, 7> kDeviationParams{{{"kickoffPoint_m", "造斜点深度", "m"},
                                                          {"deviationAngle_deg", "井斜角度", "deg"},
                                                          {"targetPointA_m", "目标点A深度", "m"},
                                                          {"targetPointB_m", "目标点B深度", "m"},
                                                          {"targetPointA_verticalDepth_m", "A点垂深", "m"},
                                                          {"REAL_kickoffPoint_m", "真实造斜点深度", "m"},
                                                          {"DistanceAB_m", "AB点距离", "m"}}};
enum DeviationIndex { kKickoff, kAngle, kPointA, kPointB, kVerticalA, kRealKickoff, kDistanceAB };
using DeviationValues = std::array<std::optional<double>, 7>;

const std::string kNull = "null";

}  // namespace

DeviationDataExtractor::DeviationDataExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : json_file_path_(std::move(json_file_path)), stratigraphy_csv_path_(std::move(stratigraphy_csv_path)) {}

Json DeviationDataExtractor::extract_deviation_data(const Json& data) {
  if (!data.is_object() || !data.contains("deviationData")) throw missing_key("JSON数据中缺少 'deviationData' 字段");
  const Json& deviation = data["deviationData"];
  if (!deviation.is_object()) throw std::runtime_error("deviationData字段应该是一个字典");
  return deviation;
}

void DeviationDataExtractor::export_raw_data(const Json& deviation_data, const std::string& output_file) {
  if (!deviation_data.is_object()) throw std::runtime_error("deviationData字段应该是一个字典");
  std::vector<std::vector<std::string>> rows{{"参数名称", "数值", "单位"}};
  for (const auto& p : kDeviationParams) {
    auto it = deviation_data.find(p.key);
    const Json* value = it == deviation_data.end() ? nullptr : &*it;
    if (is_given(value)) rows.push_back({p.name, py_str(*value), p.unit});
  }
  write_csv_file(output_file, rows, "导出原始CSV文件失败");
  std::cout << "✓ 原始井斜数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << rows.size() - 1 << " 个参数\n";
}

void DeviationDataExtractor::process_step1_extract_with_data(const Json& data, const std::string& output_file) {
  run_step("❌ 第一步失败: ", [&] {
    std::cout << "【第一步】提取原始井斜数据: 使用标准化后的数据\n✓ 数据已提供\n";
    const Json deviation = extract_deviation_data(data);
    std::cout << "✓ 井斜数据提取成功\n";
    export_raw_data(deviation, output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

namespace {

// The well type of the document file as it is on disk now (it may have been
// normalised since the object was made). A wellType that is not text (null
// included) is a failure.
std::optional<std::string> document_well_type(const std::string& json_file_path, std::string* error = nullptr) {
  try {
    const Json doc = load_json_file(json_file_path);
    // A document that is no object has no members to look up.
    if (!doc.is_object()) throw std::runtime_error("'" + py_type_name(doc) + "' object has no attribute 'get'");
    return normalized_well_type(doc);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

struct RawDeviation {
  DeviationValues values;
  std::array<bool, 7> present{};  // the raw file has a row of that name
};

RawDeviation read_raw_deviation(const std::string& raw_csv_file) {
  const CsvRecords records = read_raw_records(raw_csv_file);
  RawDeviation raw;
  try {
    for (const auto& row : records.rows()) {
      const std::string& name = row.at("参数名称");
      const std::optional<double> value =
          row.at("数值").empty() ? std::nullopt : std::optional<double>(row.number("数值"));
      for (std::size_t i = 0; i < kDeviationParams.size(); ++i) {
        if (name != kDeviationParams[i].name) continue;
        raw.values[i] = value;
        raw.present[i] = true;
      }
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取原始CSV文件失败: ") + e.what());
  }
  return raw;
}

// A missing angle takes the well type's default.
double default_angle(const std::string& json_file_path) {
  std::string error;
  const auto type = document_well_type(json_file_path, &error);
  if (!type) {
    std::cout << "⚠️ 读取井类型失败: " << error << "，井斜角度默认为0度\n";
    return 0.0;
  }
  if (*type == "horizontal well") {
    std::cout << "✓ 水平井模式：井斜角度缺失，自动设置为90度\n";
    return 90.0;
  }
  if (*type == "deviated well") {
    std::cout << "✓ 定向井模式：井斜角度缺失，自动设置为45度\n";
    return 45.0;
  }
  std::cout << "✓ 直井模式：井斜角度缺失，自动设置为0度\n";
  return 0.0;
}

// Angle with the default and the near-vertical rule applied.
double resolve_angle(const std::optional<double>& raw_angle, const std::string& json_file_path) {
  double angle = raw_angle ? *raw_angle : default_angle(json_file_path);
  // A deviated well drawn at (almost) 0° would be indistinguishable from a
  // straight one, so it is drawn at 30°.
  if (document_well_type(json_file_path) == "deviated well" && angle <= 1) {
    std::cout << "✓ 定向井模式：检测到井斜角度≤1° (" << real_form(angle) << "°)，按30°处理\n";
    angle = 30.0;
  }
  return angle;
}

DeviationValues direct_mapping(const DeviationValues& m, const std::vector<LayerMapping>& mapping) {
  std::cout << "第一步：直接映射原始数据...\n";
  DeviationValues cm;
  for (int i : {kKickoff, kPointA, kPointB, kVerticalA, kRealKickoff}) {
    if (!m[i]) continue;
    cm[i] = DepthMappingMixin::calculate_mapped_depth(*m[i], mapping);
    std::cout << "  ✓ " << kDeviationParams[i].name << "直接映射: " << real_form(*m[i]) << "m → " << fixed(*cm[i], 4)
              << "cm\n";
  }
  return cm;
}

}  // namespace

namespace {

// Completes K, A and Av on the drawing values by the build-arc relations
// A = K + R·θ and Av = K + R·sin θ, each rule on the values the earlier ones
// left. Returns the drawing distance |B − A| when both are known.
std::optional<double> derive_build_arc(DeviationValues& cm, double angle_deg) {
  std::cout << "\n第二步：使用直接映射值进行几何关系计算...\n";
  const double theta = deg_to_rad(angle_deg);
  const double sin_t = std::sin(theta);
  auto& k = cm[kKickoff];
  auto& a = cm[kPointA];
  auto& av = cm[kVerticalA];
  if (!k && a && av && sin_t != theta && sin_t != 0) {
    k = (*a * sin_t - *av * theta) / (sin_t - theta);
    std::cout << "  ✓ 通过几何关系计算造斜点映射值: " << fixed(*k, 4) << "cm\n"
              << "    K = (A·sinθ - Av·θ) / (sinθ - θ) = (" << fixed(*a, 4) << "×" << fixed(sin_t, 6) << " - "
              << fixed(*av, 4) << "×" << fixed(theta, 6) << ") / (" << fixed(sin_t, 6) << " - " << fixed(theta, 6)
              << ")\n";
  }
  if (!a && k && av && sin_t != 0) {
    const double r = (*av - *k) / sin_t;
    a = r * theta + *k;
    std::cout << "  ✓ 通过几何关系计算目标点A映射值: " << fixed(*a, 4) << "cm\n"
              << "    R = (Av - K) / sinθ = " << fixed(r, 4) << "cm\n"
              << "    A = R·θ + K = " << fixed(r, 4) << "×" << fixed(theta, 6) << " + " << fixed(*k, 4) << "\n";
  }
  if (!av && k && a && theta != 0) {
    const double r = (*a - *k) / theta;
    av = r * sin_t + *k;
    std::cout << "  ✓ 通过几何关系计算A点垂深映射值: " << fixed(*av, 4) << "cm\n"
              << "    R = (A - K) / θ = " << fixed(r, 4) << "cm\n"
              << "    Av = R·sinθ + K = " << fixed(r, 4) << "×" << fixed(sin_t, 6) << " + " << fixed(*k, 4) << "\n";
  }
  std::optional<double> ab;
  if (a && cm[kPointB]) {
    ab = std::fabs(*cm[kPointB] - *a);
    std::cout << "  ✓ 计算AB点距离映射值: " << fixed(*ab, 4) << "cm\n";
  }
  std::cout << "\n✓ 映射深度计算完成\n";
  return ab;
}

using CsvRow = std::vector<std::string>;

std::string cm_cell(const std::optional<double>& v) { return v ? rounded(*v, 4) : kNull; }

// A depth row: mapped from the raw value, else derived on the drawing, else null.
CsvRow depth_row(int i, const std::optional<double>& m, const std::optional<double>& used, const char* derived_note) {
  const char* name = kDeviationParams[i].name;
  if (m) return {name, real_form(*m), cm_cell(used), cm_cell(used), "m", "由地层映射"};
  if (used) return {name, kNull, kNull, cm_cell(used), "m", derived_note};
  return {name, kNull, kNull, kNull, "m", kNull};
}

CsvRow angle_row(const std::optional<double>& raw_angle, double angle, const std::string& json_file_path) {
  const std::optional<std::string> type = document_well_type(json_file_path);
  const char* name = kDeviationParams[kAngle].name;
  if (raw_angle) {
    const std::string note = type == "deviated well" && *raw_angle <= 1
                                 ? "原始角度" + real_form(*raw_angle) + "°≤1°，定向井按30°处理"
                                 : "角度值不作单位转换";
    return {name, real_form(angle), real_form(angle), real_form(angle), "deg", note};
  }
  std::string note = "原始数据缺失，使用默认值";
  if (type == "horizontal well") note = "原始数据缺失，水平井默认设置为90°";
  else if (type == "deviated well") note = "原始数据缺失，定向井默认设置为45°";
  else if (type) note = "原始数据缺失，直井默认设置为0°";
  return {name, kNull, kNull, real_form(angle), "deg", note};
}

// AB in metres scales by the drawing ratio of B (else A) at its own depth.
CsvRow distance_row(const DeviationValues& m, const DeviationValues& direct, const std::optional<double>& ab_cm) {
  const char* name = kDeviationParams[kDistanceAB].name;
  if (!m[kDistanceAB]) {
    if (ab_cm) return {name, kNull, kNull, cm_cell(ab_cm), "m", "由目标点B映射值 - 目标点A映射值计算得到"};
    return {name, kNull, kNull, kNull, "m", kNull};
  }
  const double ab_m = *m[kDistanceAB];
  const int base = m[kPointB] ? kPointB : m[kPointA] ? kPointA : -1;
  if (base < 0) return {name, real_form(ab_m), kNull, kNull, "m", "原始数据存在但无法计算映射比例"};
  const double base_m = *m[base];
  const double base_cm = *direct[base];
  // The ratio divides by the metres value; a base of 0 m fails as that
  // division does.
  if (base_m == 0) throw std::runtime_error("float division by zero");
  const double ratio = base_cm / base_m;
  const double scaled = ab_m * ratio;
  std::cout << "  ✓ AB距离按比例映射: " << real_form(ab_m) << "m * " << fixed(ratio, 6) << " = " << fixed(scaled, 4)
            << "cm\n";
  const std::string source = std::string(base == kPointB ? "目标点B" : "目标点A") + " (映射值" + fixed(base_cm, 4) +
                             "cm / 原始值" + real_form(base_m) + "m)";
  return {name, real_form(ab_m), rounded(scaled, 4), rounded(scaled, 4), "m", "按" + source + "的比例映射"};
}

}  // namespace

void DeviationDataExtractor::map_raw_data(const std::string& raw_csv_file, const std::string& stratigraphy_csv,
                                          const std::string& output_file) {
  std::cout << "\n开始从 " << raw_csv_file << " 读取原始数据...\n";
  RawDeviation raw = read_raw_deviation(raw_csv_file);
  std::cout << "✓ 读取到 " << std::count(raw.present.begin(), raw.present.end(), true) << " 个井斜参数\n";
  // A row whose value cell is empty counts as absent from here on.
  const DeviationValues& m = raw.values;

  const std::optional<double> raw_angle = m[kAngle];
  const double angle = resolve_angle(raw_angle, json_file_path_);
  const auto mapping = load_stratigraphy_mapping(stratigraphy_csv);
  const DeviationValues direct = direct_mapping(m, mapping);
  DeviationValues cm = direct;
  const std::optional<double> ab_cm = derive_build_arc(cm, angle);

  std::vector<CsvRow> rows{{"参数名称", "数值_m", "直接映射_cm", "映射值_cm", "单位", "备注"}};
  rows.push_back(depth_row(kKickoff, m[kKickoff], cm[kKickoff],
                           "通过几何关系计算（使用直接映射后的A点深度和A点垂深）"));
  rows.push_back(angle_row(raw_angle, angle, json_file_path_));
  rows.push_back(depth_row(kPointA, m[kPointA], cm[kPointA],
                           "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点垂深）"));
  rows.push_back(depth_row(kPointB, m[kPointB], cm[kPointB], ""));
  rows.push_back(depth_row(kVerticalA, m[kVerticalA], cm[kVerticalA],
                           "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点深度）"));
  rows.push_back(depth_row(kRealKickoff, m[kRealKickoff], cm[kRealKickoff], ""));
  rows.push_back(distance_row(m, direct, ab_cm));

  write_csv_file(output_file, rows, "导出映射CSV文件失败");
  std::cout << "✓ 映射后的井斜数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << rows.size() - 1 << " 个参数\n";
}

void DeviationDataExtractor::process_step2_map(const std::string& raw_csv_file, const std::string& output_file) {
  run_step("❌ 第二步失败: ", [&] {
    std::cout << "【第二步】映射井斜数据: " << raw_csv_file << " -> " << output_file << "\n";
    map_raw_data(raw_csv_file, stratigraphy_csv_path_, output_file);
    std::cout << "✓ 第二步完成！\n\n";
  });
}

}  // namespace well
