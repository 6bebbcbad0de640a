// Writes N varied well documents (seeded, so the same N gives the same
// documents) into a folder, for comparing two builds of the program on more
// than the examples: the three well types, straight wells with and without
// their deviation members, random strata, fluid intervals, hole and casing
// programmes, legend switches, pilot hole guide lines, numbers given as
// text, missing members and a few values the data stage refuses.
//   generate_documents <count> <folder> [seed]
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

// Wraps one random engine that the generators share by reference. Each draw moves it on, so
// adding, removing or reordering a draw anywhere changes what comes after it, in this document and
// the following ones. The standard fixes the engine's sequence but not how the distributions map
// it, so compare only documents made with the same standard library.
class Dice {
 public:
  explicit Dice(unsigned seed) : rng_(seed) {}
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  // A depth as a document would give it: whole metres, a real, or text.
  Json depth(double metres) {
    // 1234.56 becomes the text "1234" in 5% of calls, 1234.6 in 30% of the others, and 1234 in the
    // rest. A boundary written twice, as one bottom and the next top, is drawn twice, so the two
    // can differ by less than a metre.
    if (chance(0.05)) return std::to_string(static_cast<int>(metres));
    if (chance(0.3)) return std::round(metres * 10) / 10;
    return static_cast<int>(metres);
  }

 private:
  std::mt19937 rng_;
};

Json strata(Dice& d, double total) {
  Json list = Json::array();
  const int n = d.between(1, 14);
  double top = 0;
  for (int i = 0; i < n; ++i) {
    // Each layer takes 5–50% of what is left and the last one runs to the total: with a total of
    // 3000 and a top of 1000, a draw of 0.25 puts the bottom at 1500.
    double bottom = i + 1 == n ? total : top + (total - top) * d.real(0.05, 0.5);
    if (d.chance(0.03)) bottom = top;  // a layer of no thickness
    list.push_back({{"name", "地层" + std::to_string(i + 1)}, {"topDepth_m", d.depth(top)}, {"bottomDepth_m", d.depth(bottom)}});
    top = bottom;
  }
  // There is at least one layer, so both indexes exist; with a single layer the swap changes
  // nothing.
  if (d.chance(0.1)) std::swap(list[0], list[list.size() - 1]);  // out of order
  return list;
}

Json fluid(Dice& d, double total) {
  Json list = Json::array();
  const int n = d.between(0, 5);
  double top = 0;
  for (int i = 0; i < n; ++i) {
    const double bottom = i + 1 == n ? total : top + (total - top) * d.real(0.1, 0.6);
    // The window opens 0.05 above the pore pressure and closes 0.1–0.4 above it, so min stays
    // below max even after rounding: a pore pressure of 1.2 gives 1.25 and 1.3–1.6.
    const double pore = 1.0 + d.real(0, 0.8);
    list.push_back({{"topDepth_m", d.depth(top)},
                    {"bottomDepth_m", d.depth(bottom)},
                    {"porePressure_gcm3", std::round(pore * 100) / 100},
                    {"pressureWindow_gcm3", {{"min", std::round((pore + 0.05) * 100) / 100},
                                             {"max", std::round((pore + d.real(0.1, 0.4)) * 100) / 100}}}});
    top = bottom;
  }
  return list;
}

// Serves holes and casings alike; size_key names the member that holds the size. The three tables
// run in parallel, and n must not exceed their five entries.
Json sections(Dice& d, double total, const char* size_key, bool casing) {
  static const double kSizes[] = {660.4, 444.5, 311.1, 215.9, 152.4};
  static const double kCasings[] = {508.0, 339.7, 244.5, 177.8, 139.7};
  static const char* kNotes[] = {"26\"", "17 1/2\"", "12 1/4\"", "8 1/2\"", "6\""};
  Json list = Json::array();
  const int n = d.between(0, 5);
  double top = 0;
  for (int i = 0; i < n; ++i) {
    const double bottom = i + 1 == n ? total : top + (total - top) * d.real(0.2, 0.6);
    // Most casings start at the wellhead, while holes follow one another. The && spares holes the
    // draw.
    Json s = {{"topDepth_m", d.depth(casing && d.chance(0.7) ? 0 : top)},
              {"bottomDepth_m", d.depth(bottom)},
              {size_key, casing ? kCasings[i] : kSizes[i]}};
    if (d.chance(0.8)) s["note_in"] = kNotes[i];
    if (d.chance(0.03)) s[size_key] = nullptr;
    list.push_back(s);
    top = bottom;
  }
  return list;
}

Json deviation(Dice& d, const std::string& type, double total) {
  if (type == "straight well" && d.chance(0.5)) return Json::object();
  // Built as fractions of what remains, so that kickoff < A < total before the depths are written:
  // with a total of 5000, draws of 0.4 and 0.5 give 2000 and 3500.
  const double kickoff = total * d.real(0.2, 0.6);
  const double a = kickoff + (total - kickoff) * d.real(0.2, 0.6);
  Json dev = {{"kickoffPoint_m", d.depth(kickoff)},
              {"deviationAngle_deg", type == "horizontal well" ? 90 : d.between(0, 89)},
              {"targetPointA_m", d.depth(a)},
              {"targetPointB_m", d.depth(total)}};
  if (d.chance(0.7)) dev["targetPointA_verticalDepth_m"] = d.depth(kickoff + (a - kickoff) * d.real(0.5, 0.95));
  if (d.chance(0.5)) dev["DistanceAB_m"] = d.depth(total - a);
  if (d.chance(0.5)) dev["REAL_kickoffPoint_m"] = d.depth(kickoff);
  if (d.chance(0.05)) dev.erase("kickoffPoint_m");
  // Replaces the angle set above, the 90 of a horizontal well included.
  if (d.chance(0.05)) dev["deviationAngle_deg"] = d.real(0, 1);
  return dev;
}

Json document(Dice& d, int index) {
  static const char* kTypes[] = {"straight well", "deviated well", "horizontal well", "直井", "定向井", "水平井"};
  const std::string type = kTypes[d.between(0, 5)];
  const double total = d.between(800, 6000);
  Json doc = {{"wellName", "生成井-" + std::to_string(index)}, {"wellType", type}};
  if (d.chance(0.9)) doc["totalDepth_m"] = d.depth(total);
  doc["stratigraphy"] = strata(d, total);
  doc["drillingFluidAndPressure"] = fluid(d, total);
  // deviation() compares English names only, so the Chinese ones are mapped for it; the document
  // keeps the name as drawn.
  const std::string english = type == "直井" ? "straight well" : type == "定向井" ? "deviated well"
                            : type == "水平井" ? "horizontal well" : type;
  // Of the straight wells 30% lack the key, 35% hold an empty object and 35% hold members.
  if (!(english == "straight well" && d.chance(0.3))) doc["deviationData"] = deviation(d, english, total);
  Json structure = {{"holeSections", sections(d, total, "diameter_mm", false)},
                    {"casingSections", sections(d, total, "od_mm", true)}};
  if (d.chance(0.4)) {
    structure["pilotHoleGuideLine"] = {{"display", d.chance(0.8)}, {"side_tracking", d.chance(0.5)}};
    if (d.chance(0.5)) structure["pilotHoleGuideLine"]["topDepth_m"] = d.depth(total * 0.4);
    if (d.chance(0.5)) structure["pilotHoleGuideLine"]["bottomDepth_m"] = d.depth(total * 0.7);
    if (d.chance(0.5)) structure["pilotHoleGuideLine"]["diameter_mm"] = 215.9;
  }
  doc["wellboreStructure"] = structure;
  if (d.chance(0.8)) {
    Json legend = Json::object();
    for (const char* key : {"casingLegend", "holeLegend", "kickoffLegend", "targetPointsLegend", "fill", "simpleinfo"})
      if (d.chance(0.6)) legend[key] = d.chance(0.6);
    doc["legendConfig"] = legend;
  }
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <count> <folder> [seed]\n", argv[0]);
    return 2;
  }
  const int count = std::stoi(argv[1]);
  const std::filesystem::path folder = argv[2];
  // One sequence runs through all documents and the count takes no part in it, so a run of 20
  // starts with the same ten documents as a run of 10 with the same seed.
  Dice dice(argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 20261216u);
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "generated_%04d.json", i);
    // Binary mode keeps the line ends as LF on each platform, so the bytes do not depend on where
    // the tool ran.
    std::ofstream(folder / name, std::ios::binary) << document(dice, i).dump(2) << "\n";
  }
  return 0;
}
