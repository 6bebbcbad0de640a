/*
 * Compares the member names of each object in the document with the list known for that object and
 * warns about the others. warn_unknown_members walks the parts, the check functions build the path
 * of each nested object, and check_object does the comparing. closest_name supplies the suggestion
 * from name_distance. Parts that are absent or of another kind are passed over, and the document
 * is never changed.
 */
#include "member_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "deviation_file.h"
#include "document.h"
#include "schema.h"

namespace well {
namespace {

namespace key = schema::key;
namespace known = schema::known;

// Folds ASCII letters only, so the bytes of Chinese text in UTF-8 stay as they are.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Warns about the members of `object` not in `names`; `where` is its path
// ("" at the top level).
void check_object(const Json& object, const DocPath& where, MemberNames names, Narrator& narrator) {
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& name = it.key();
    // The match is exact, case included: "OD_mm" is unknown here although its distance to "od_mm"
    // is 0, and so it gets that name as its suggestion.
    if (std::find_if(names.begin(), names.end(), [&](const char* k) { return name == k; }) != names.end()) continue;
    const std::string place = where.text().empty() ? "文档中的" : where.text() + " 中的";
    std::string text = place + " '" + name + "' 不是已知字段";
    if (auto close = closest_name(name, names)) text += "，是否应为 '" + *close + "'？";
    narrator.warning(text);
  }
}

// Every entry of the list at `where` (when it is one) as an object of `names`.
void check_entries(const Json* list, const DocPath& where, MemberNames names, Narrator& narrator) {
  if (list == nullptr || !list->is_array()) return;
  for (std::size_t i = 0; i < list->size(); ++i) check_object((*list)[i], where[i], names, narrator);
}

void check_fluid(const Json* list, Narrator& narrator) {
  check_entries(list, DocPath(key::kDrillingFluid), known::kFluidInterval, narrator);
  if (list == nullptr || !list->is_array()) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    // An entry that is no object needs no test of its own, since member gives nullptr for it.
    if (const Json* window = member((*list)[i], key::kWindow))
      check_object(*window, DocPath(key::kDrillingFluid)[i] / key::kWindow, known::kWindow, narrator);
  }
}

void check_structure(const Json* structure, Narrator& narrator) {
  if (structure == nullptr) return;
  const DocPath path(key::kStructure);
  check_object(*structure, path, known::kStructure, narrator);
  check_entries(member(*structure, key::kHoleSections), path / key::kHoleSections, known::kHoleSection, narrator);
  check_entries(member(*structure, key::kCasingSections), path / key::kCasingSections, known::kCasingSection, narrator);
  if (const Json* guide = member(*structure, key::kPilotGuide))
    check_object(*guide, path / key::kPilotGuide, known::kPilotGuide, narrator);
}

void check_deviation(const Json* deviation, Narrator& narrator) {
  if (deviation == nullptr) return;
  // The names live in the parameter table, so they are gathered here. MemberNames is only a view,
  // so this array has to last until check_object returns.
  std::array<const char*, deviation_file::kParameterCount> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = deviation_file::kParameters[i].key;
  check_object(*deviation, DocPath(key::kDeviation), keys, narrator);
}

}  // namespace

// Keeps a single row of the edit distance table: after round i, row[j] is the distance between the
// first i bytes of a and the first j bytes of b. Bytes are counted, not characters, so one
// differing Chinese character can cost up to three edits.
std::size_t name_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because it is the diagonal of the next column.
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<std::string> closest_name(std::string_view name, MemberNames known) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const char* candidate : known) {
    const std::string_view k(candidate);
    // A third of the known name's length, rounded up: "min" allows 1 edit, "od_mm" 2 and
    // "wellName" 3.
    const std::size_t limit = std::max<std::size_t>(1, (k.size() + 2) / 3);
    const std::size_t d = name_distance(name, k);
    // Only a strictly smaller distance replaces the best so far, which keeps the earlier name on a
    // tie.
    if (d > limit || (best && d >= best_distance)) continue;
    best = std::string(k);
    best_distance = d;
  }
  return best;
}

void warn_unknown_members(const Json& document, Narrator& narrator) {
  // The order of these calls is the order of the warnings between parts, with the top level first.
  check_object(document, DocPath(), known::kTopLevel, narrator);
  check_entries(member(document, key::kStratigraphy), DocPath(key::kStratigraphy), known::kLayer, narrator);
  check_fluid(member(document, key::kDrillingFluid), narrator);
  check_deviation(member(document, key::kDeviation), narrator);
  check_structure(member(document, key::kStructure), narrator);
  check_entries(member(document, key::kSurvey), DocPath(key::kSurvey), known::kSurveyStation, narrator);
  // Warnings quote member names and never values, so the access code held here is not printed.
  if (const Json* legend = member(document, key::kLegend))
    check_object(*legend, DocPath(key::kLegend), known::kLegend, narrator);
}

}  // namespace well
