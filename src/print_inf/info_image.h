// The information image stage: draws well_info.png, a framed list of the
// casing strings and hole sections with their sizes in millimetres and inches
// and their depth intervals, from hole_sections_raw.csv and
// casing_sections_raw.csv, cropped to its black frame. The simple-mode switch
// is read from the file well_data.json of the folder (whatever document the
// run was given); only that reading's failures are forgiven, every other
// failure fails the stage.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"
#include "color.h"
#include "narrator.h"
#include "sections_file.h"
#include "stage.h"
#include "table.h"
#include "well_programme.h"

namespace well::print_inf {

// Stage entry; takes no document path. `config`: the folder's well_data.json
// as the driver read it, when that is the run's document; none to read it here.
StageResult main_with_programme(const StageContext& context, const WellProgramme* config);
inline StageResult main(const StageContext& context) { return main_with_programme(context, nullptr); }

// legendConfig.simpleinfo of the given file (or of `config`, that file as
// read), with a warning and false when the file is missing or unreadable.
bool read_well_config(const std::filesystem::path& config_document, Narrator& narrator,
                      const WellProgramme* config = nullptr);

// A raw section table with the rows that hold at least one value, in file
// order (the column types are those of the whole file).
struct SectionTable {
  sections_file::RawTable table;
  std::vector<std::size_t> rows;
  std::size_t size() const { return rows.size(); }
};
SectionTable section_table(sections_file::RawTable table);

// The hole table and the casing table of a folder.
std::pair<SectionTable, SectionTable> read_data(const std::filesystem::path& folder);

// Inch text of a size to the nearest eighth: "26", "13 3/8", "1/8", "".
std::string mm_to_inch_fraction(double mm);

// A table value as the lines show it (660, 311.1, or 660.0 when the whole
// file is numeric with a real column; "nan" when missing; a text cell as
// written), with its numeric value (not a number for a text or missing cell).
struct PrintedNumber {
  double value = 0;
  std::string text;
  bool is_text = false;  // the cell of a text column: it has no numeric value
};
PrintedNumber printed_number(const Table& table, std::size_t row, const std::string& column);

// "Φ{size}mm ({inch}″) × ({top}-{bottom}m)".
std::string format_section_text(const PrintedNumber& size_mm, const PrintedNumber& top_m,
                                const PrintedNumber& bottom_m);

// One entry of the picture, top to bottom; y is the top of a line or the
// height of a rule, as a fraction of the drawing area.
struct InfoItem {
  enum class Kind { Casing, Divider, Hole };
  Kind kind;
  std::string text;  // empty for a divider
  Color color;
  double y = 0;
};

// The entries in order, with their positions; prints one size line per
// casing and per hole.
std::vector<InfoItem> build_items(const SectionTable& holes, const SectionTable& casings, bool simple,
                                  Narrator& narrator);

// Draws the entries on a figure whose drawing area spans 0 to 1 both ways:
// the lines, a rule of 0.9 times the wider neighbouring line at each divider,
// and the 2-pt black frame 0.03 outside the box of all lines.
void draw_info_items(Figure& fig, const std::vector<InfoItem>& items, Narrator& narrator);

// Where the picture goes: the PNG, and optionally vector copies of it.
struct InfoOutputs {
  std::filesystem::path png;
  std::optional<std::filesystem::path> svg, pdf;
  Thumbnail* thumbnail = nullptr;                // filled from the PNG's pixels when given
  Durability durability = Durability::EachFile;  // of the PNG
};

// Draws the entries, renders them at 300 dpi in memory, crops the picture to
// its black frame plus 10 white pixels and writes it; the vector copies show
// the same crop at true scale.
void create_info_image(const SectionTable& holes, const SectionTable& casings, bool simple, const InfoOutputs& outputs,
                       Narrator& narrator);

// Crops a picture file to the box of its dark pixels (grey below 50) plus
// margin pixels, saved at 300 dpi; a picture without dark pixels is saved
// as it is.
void crop_image_by_black_frame(const std::filesystem::path& input, const std::filesystem::path& output,
                               Narrator& narrator, int margin = 10);

}  // namespace well::print_inf
