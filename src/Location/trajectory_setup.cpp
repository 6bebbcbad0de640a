/*
 * Loads the trajectory stage's depths and its hole and casing layers from the folder's tables.
 * Both loaders treat an Error as a normal outcome: they tell the narrator and return zero depths
 * or empty layers, so the caller gets a usable value either way. Key depths missing a kickoff are
 * completed from the document before they are told.
 */
#include "trajectory_setup.h"

#include "deviation_file.h"
#include "fallbacks.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_file.h"

namespace well {
namespace {

std::vector<SectionRecord> read_sections(const sections_file::Table& table) {
  using Col = sections_file::Col;
  table.require({Col::Top_m, Col::Bottom_m, Col::MappedSize_cm, Col::Note_in});
  std::vector<SectionRecord> sections;
  for (std::size_t r = 0; r < table.row_count(); ++r) {
    const auto top = table.numeric(r, Col::Top_m);
    // A row without a top is skipped and takes no layer number, which shifts the later rows down
    // by one in the pairing of holes and casings.
    if (!top) continue;
    const auto bottom = table.numeric(r, Col::Bottom_m);
    const auto diameter = table.numeric(r, Col::MappedSize_cm);
    // A section without a bottom or a size cannot be placed; never draw it from a guess.
    if (!bottom || !diameter) {
      fail(table.source() + " 第" + std::to_string(r + 2) + "行数据缺少" +
           table.name(bottom ? Col::MappedSize_cm : Col::Bottom_m));
    }
    sections.push_back({*top, *bottom, *diameter, table.text(r, Col::Note_in)});
  }
  return sections;
}

// A key depth cell: a number, or a text that reads as one; anything else is no value.
std::optional<double> value_of(const Cell& cell) {
  if (cell.is_number()) return cell.number();
  return cell.missing() ? std::nullopt : parse_number(cell.s);
}

// A kickoff for a well whose table gives none, by the fallback rules.
void derive_kickoff(KeyDepths& depths, const WellProgramme& document, TrajectoryNarrator& narrator) {
  const KickoffChoice choice = deviated_kickoff(document, depths.target_a);
  depths.kickoff = choice.kickoff_m;
  if (choice.rule == Fallback::KickoffFromRealKickoff)
    narrator.kickoff_from_real_kickoff(choice.written);
  else if (choice.rule == Fallback::KickoffTwoThirdsOfA)
    narrator.kickoff_from_two_thirds_of_a(depths.kickoff);
  else
    narrator.kickoff_unknown();
}

}  // namespace

KeyDepths load_key_depths(const std::filesystem::path& folder, const WellProgramme& document, WellType type,
                          TrajectoryNarrator& narrator) {
  KeyDepths depths;
  try {
    using namespace deviation_file;
    const deviation_file::Table table = deviation_file::read(folder);
    table.require({Col::Name, Col::Value_m});
    bool kickoff_found = false;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
      const std::optional<double> value = value_of(table.cell(r, Col::Value_m));
      // A kickoff row with no readable value counts as not found and so still leads to the
      // fallback.
      if (!value) continue;
      const std::optional<Parameter> p = parameter_of(table, r);
      if (p == kKickoff) {
        depths.kickoff = *value;
        kickoff_found = true;
      } else if (p == kPointA) {
        depths.target_a = *value;
      } else if (p == kPointB) {
        depths.target_b = *value;
      }
    }
    // Must wait for the end of the loop, because the fallback reads target_a and A's row may come
    // after the kickoff's. With A at 3000 m the two-thirds rule gives 2000 m.
    if (!kickoff_found && type != WellType::Straight) derive_kickoff(depths, document, narrator);
    narrator.key_depths_loaded(depths);
  } catch (const Error& e) {
    narrator.key_depths_failed(e.what());
    // Clears depths set before the failure, so that a half-filled set is not returned.
    depths = KeyDepths{};
  }
  return depths;
}

SectionLayers load_hole_and_casing_data(const std::filesystem::path& folder, TrajectoryNarrator& narrator) {
  try {
    SectionLayers layers;
    // Both tables are read in one try: if the casings fail, the holes already read are dropped
    // too, as the layers work in pairs.
    layers.holes = read_sections(sections_file::read(folder, sections_file::Kind::Hole));
    layers.casings = read_sections(sections_file::read(folder, sections_file::Kind::Casing));
    narrator.sections_loaded(layers.holes.size(), layers.casings.size());
    return layers;
  } catch (const Error& e) {
    narrator.sections_failed(e.what());
    return {};
  }
}

}  // namespace well
