/*
 * Turns the document's wellType text into one of the known types and applies the rules that depend
 * on it. declared_well_type does the reading: it cleans the text with strip_and_lower and compares
 * it with both sets of names. On an unknown text check_declared_well_type fails, while
 * trajectory_well_type warns and falls back to straight, so the caller picks how strict to be.
 * drawn_well_type and is_near_vertical_deviated work on a type already decided and an angle.
 */
#include "well_type.h"

#include <algorithm>

#include "deviation_file.h"
#include "document.h"
#include "schema.h"

namespace well {
namespace {

// Length of the white-space character at `at` (0 when there is none):
// ASCII controls and blank, the information separators, and Unicode spaces.
std::size_t space_length(const std::string& s, std::size_t at) {
  // Reads past the end give 0, which matches no pattern below, so a sequence cut off at the end of
  // the text is not taken for a space.
  const auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const unsigned c = b(at);
  if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return 1;
  if (c == 0xC2 && (b(at + 1) == 0x85 || b(at + 1) == 0xA0)) return 2;
  if (c == 0xE1 && b(at + 1) == 0x9A && b(at + 2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(at + 1) == 0x80) {
    const unsigned d = b(at + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000-200A, 2028, 2029, 202F
  }
  if (c == 0xE2 && b(at + 1) == 0x81 && b(at + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(at + 1) == 0x80 && b(at + 2) == 0x80) return 3;  // U+3000 ideographic space
  return 0;
}

// Bytes of the UTF-8 character that starts with this byte.
std::size_t char_length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

}  // namespace

std::string strip_and_lower(const std::string& text) {
  // The end moves only after a visible character, so inner blanks stay and trailing ones fall
  // away: in "  A b " begin is 2 and end is 5, which leaves "a b". The clamp in the loop keeps end
  // inside a text whose last character is cut short.
  std::size_t begin = std::string::npos, end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = space_length(text, i)) {
      i += n;
      continue;
    }
    if (begin == std::string::npos) begin = i;
    i = std::min(text.size(), i + char_length(static_cast<unsigned char>(text[i])));
    end = i;
  }
  if (begin == std::string::npos) return "";
  std::string out = text.substr(begin, end - begin);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const char* well_type_text(WellType type) {
  switch (type) {
    case WellType::Deviated:
      return "deviated well";
    case WellType::Horizontal:
      return "horizontal well";
    default:
      return "straight well";
  }
}

const char* well_type_name(WellType type) {
  switch (type) {
    case WellType::Deviated:
      return "定向井";
    case WellType::Horizontal:
      return "水平井";
    default:
      return "直井";
  }
}

DeclaredWellType declared_well_type(const Json& document) {
  const Json* value = member(document, schema::key::kWellType);
  if (value == nullptr) return {};
  if (!value->is_string()) fail_expected(DocPath(schema::key::kWellType), "文本", *value);
  DeclaredWellType declared{strip_and_lower(value->get<std::string>()), std::nullopt};
  for (WellType t : kWellTypes)
    if (declared.text == well_type_text(t) || declared.text == well_type_name(t)) declared.type = t;
  return declared;
}

std::string accepted_well_types() {
  std::string english, chinese;
  for (WellType t : kWellTypes) {
    english += std::string(english.empty() ? "" : "、") + well_type_text(t);
    chinese += std::string(chinese.empty() ? "" : "、") + well_type_name(t);
  }
  return english + "、" + chinese;
}

void check_declared_well_type(const Json& document) {
  const DeclaredWellType declared = declared_well_type(document);
  if (declared.text.empty() || declared.type) return;
  // The pointer cannot be null here, since a non-empty declared text means that the member exists
  // and is text. The message quotes it as written, before stripping and lower-casing.
  const std::string& given = member(document, schema::key::kWellType)->get_ref<const std::string&>();
  fail(std::string(schema::key::kWellType) + " 的值 \"" + given +
       "\" 不是已知的井类型，可用的值: " + accepted_well_types());
}

WellType trajectory_well_type(const Json& document, Narrator& narrator) {
  const DeclaredWellType declared = declared_well_type(document);
  // An empty optional does not equal Straight, so an unknown text goes on to the warning below.
  if (declared.text.empty() || declared.type == WellType::Straight) return WellType::Straight;
  if (!declared.type) {
    narrator.warning("未知的井类型: " + declared.text + "（可用的值: " + accepted_well_types() +
                     "），默认为straight well");
    return WellType::Straight;
  }
  const Json* deviation = member(document, schema::key::kDeviation);
  if (deviation != nullptr) expect_object(*deviation, DocPath(schema::key::kDeviation));
  std::string missing;
  using namespace deviation_file;
  // Without a deviation object all four names are collected, so one run reports everything that is
  // absent.
  for (const char* key : {key(kKickoff), key(kAngle), key(kPointA), key(kPointB)}) {
    if (deviation && member(*deviation, key)) continue;
    missing += std::string(missing.empty() ? "'" : ", '") + key + "'";
  }
  // Drawn straight, such a well would be a different well: both stages that
  // build it refuse it alike.
  if (!missing.empty())
    fail(std::string(well_type_text(*declared.type)) + " 缺少必要的deviationData字段: [" + missing + "]");
  return *declared.type;
}

WellType drawn_well_type(WellType trajectory_type, std::optional<double> mapped_angle_deg) {
  // An angle of 89.0 already counts, 88.9 stays deviated, and without a mapped angle the
  // trajectory type is kept.
  if (trajectory_type == WellType::Deviated && mapped_angle_deg && *mapped_angle_deg >= kDrawnHorizontalFromDeg) {
    return WellType::Horizontal;
  }
  return trajectory_type;
}

bool is_near_vertical_deviated(std::optional<WellType> type, double angle_deg) {
  // A type of none compares unequal, so the answer is false whatever the angle.
  return type == WellType::Deviated && angle_deg <= kNearVerticalLimitDeg;
}

}  // namespace well
