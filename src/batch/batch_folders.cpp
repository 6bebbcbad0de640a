/*
 * Decides where each well of a batch goes and whether what already lies there may stay, be
 * replaced or must be left alone. Documents get distinct folder names and are read into a
 * WellCopy, whose fingerprint covers the bytes to be written and the options. An existing folder
 * is then judged by its marker, its entries and its kept row. make_well_folder opens a folder with
 * the marker and write_result closes it with the row, so a folder with a marker but no row was cut
 * short. Texts have to pass settle_texts before write_result, which stores them as they are.
 */
#include "batch_folders.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "batch_report.h"
#include "batch_worker.h"
#include "design_check_file.h"
#include "detail_mode.h"
#include "deviation_file.h"
#include "document.h"
#include "files.h"
#include "fluid_file.h"
#include "json_io.h"
#include "location_file.h"
#include "main/pipeline.h"
#include "png_io.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"
#include "text.h"
#include "well_programme.h"
#include "well_type.h"

namespace well::batch {
namespace {

namespace fs = std::filesystem;

// Long enough for any well's name, short enough that "_N" and the files
// inside stay within every platform's path limits.
constexpr std::size_t kMaxNameBytes = 120;

// Changes A to Z only, so the bytes of other UTF-8 characters pass through and the result does not
// depend on the locale.
std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ends_with_json(const std::string& name) {
  return name.size() >= 5 && ascii_lower(name.substr(name.size() - 5)) == ".json";
}

// The file name without ".json" (path::stem() would keep ".json" whole).
std::string document_stem(const fs::path& document) {
  const std::string name = os::to_utf8(document.filename());
  // Five bytes are cut in whatever case they are written: "A.b.JSON" gives "A.b", and ".json"
  // gives an empty stem, which safe_name turns into "well".
  return ends_with_json(name) ? name.substr(0, name.size() - 5) : os::to_utf8(document.stem());
}

// Windows device names (also with an extension: "nul.txt" is the device) and
// the batch's own files.
bool is_reserved_name(const std::string& name) {
  const std::string lower = ascii_lower(name);
  // Only the part before the first dot counts, less its trailing spaces: "Com1 .old" is cut to
  // "com1 " and then to "com1", which is reserved.
  std::string base = lower.substr(0, lower.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const std::set<std::string> devices{"con", "prn", "aux", "nul", "conin$", "conout$"};
  const bool numbered =
      base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '0' && base[3] <= '9';
  return devices.count(base) || numbered || lower == kSummaryFile || lower == kGalleryFile;
}

void trim_dots_and_spaces(std::string& name) {
  const auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!name.empty() && edge(name.back())) name.pop_back();
  std::size_t begin = 0;
  while (begin < name.size() && edge(name[begin])) ++begin;
  name.erase(0, begin);
}

// "." and ".." name other folders, Windows drops dots and spaces at the end
// and refuses some characters, and a leading dot hides the folder.
std::string safe_name(const std::string& stem) {
  std::string name;
  std::string mended = with_replacement_characters(stem);  // a byte that is no UTF-8 becomes "_" below
  for (std::size_t at; (at = mended.find("\xEF\xBF\xBD")) != std::string::npos;) mended.replace(at, 3, "_");
  // Read as unsigned char: as a signed one, a byte of a multi-byte character would be negative,
  // fall below 0x20 and become "_".
  for (unsigned char c : mended) {
    const bool refused = c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(char(c)) != std::string::npos;
    name += refused ? '_' : static_cast<char>(c);
  }
  trim_dots_and_spaces(name);
  if (name.size() > kMaxNameBytes) {
    // name[cut] is the first byte dropped. While it is a continuation byte the cut moves back: a
    // character on bytes 119 to 121 moves it from 120 to 119 and is dropped whole.
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    name.resize(cut);
    // The cut may have bared a dot or space that stood inside the longer name.
    trim_dots_and_spaces(name);
  }
  if (name.empty()) name = "well";
  if (is_reserved_name(name)) name += "_";
  return name;
}

// The form in which paths can be compared by is_within: absolute, with links resolved as far as
// the path exists, since the output folder may not be there yet. If that fails, "." and ".." are
// still resolved by text alone.
fs::path comparable(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  // A trailing separator leaves an empty last component that would match nothing in is_within. A
  // bare root has no relative path and stays as it is.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// FNV-1a: the fingerprint only tells an unchanged document from a changed one.
std::string fingerprint_of(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  std::string text(16, '0');
  // Filled from the last digit back, four bits at a time: a hash ending in 0x25 puts "5" in
  // text[15] and "2" in text[14].
  for (std::size_t i = 16; i-- > 0; h >>= 4) text[i] = "0123456789abcdef"[h & 15];
  return text;
}

// Whether the text holds the access code anywhere, in a member's name or
// value (numbers as written).
bool holds_code(const Json& value, const std::string& code) {
  if (value.is_string()) return value.get_ref<const std::string&>().find(code) != std::string::npos;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      if (it.key().find(code) != std::string::npos || holds_code(it.value(), code)) return true;
    return false;
  }
  if (value.is_array())
    return std::any_of(value.begin(), value.end(), [&](const Json& v) { return holds_code(v, code); });
  // Numbers, booleans and null are searched in their JSON spelling, so the code "12" is found in
  // the number 3125.
  return dump_json_pretty(value).find(code) != std::string::npos;
}

// What the document is as a batch copies it; refused (with the reason) when
// it cannot be a well document or would carry the access code out.
WellCopy read_copy(const fs::path& document, const StageSettings& settings) {
  WellCopy copy;
  std::error_code ec;
  // collect_documents has already replaced a permitted link by its target, so a link here appeared
  // after that check and could lead outside the input folders.
  if (fs::is_symlink(fs::symlink_status(document, ec))) {
    copy.refused = document_text(document) + " 在读取前被换成了链接，已跳过";
    return copy;
  }
  copy.bytes = read_document_bytes(document);
  Json doc = parse_json_object(copy.bytes);
  WellProgramme(doc).check_legend();  // an object whose legendConfig, if any, is one
  const auto legend = doc.find(schema::key::kLegend);
  if (legend != doc.end() && legend->contains(schema::key::kDetailKey)) {
    // The order matters: the key decides the detail mode, then leaves the document before the
    // search below, which would otherwise find the code in its proper place. Only a document that
    // had the key is written anew; others are copied byte for byte.
    copy.detail = detail_mode_on(&(*legend)[schema::key::kDetailKey], settings);
    legend->erase(schema::key::kDetailKey);
    copy.bytes = to_platform_text(dump_json_pretty(doc) + "\n");
  }
  if (settings.detail_code && !settings.detail_code->empty() && holds_code(doc, *settings.detail_code))
    copy.refused = "文档中 legendConfig.Key 以外的地方含有详细模式的访问码：批量处理的输出不含访问码，该井未处理";
  return copy;
}

// The mode is part of the hash because the key is no longer in the text: with and without it the
// bytes can be the same. With SVG and strict but no detail mode, the hashed text ends in
// "|concise|svg|strict".
std::string fingerprint_with_settings(const std::string& text, bool detail, const StageSettings& settings) {
  return fingerprint_of(text + (detail ? "|detail" : "|concise") + (settings.svg ? "|svg" : "") +
                        (settings.pdf ? "|pdf" : "") + (settings.layout == Layout::Report ? "|report" : "") +
                        (settings.strict ? "|strict" : ""));
}

const char* const kMarkerText = "well_structure --batch 生成的井输出目录；--force 只替换带有此文件的目录\n";

}  // namespace

std::vector<std::string> folder_names(const std::vector<fs::path>& documents, BatchNarrator& told) {
  std::vector<std::string> bases;
  std::set<std::string> claimed;  // every document's own name, in lower case, stays its own
  for (const auto& d : documents) {
    bases.push_back(safe_name(document_stem(d)));
    claimed.insert(ascii_lower(bases.back()));
  }
  std::set<std::string> taken;
  std::map<std::string, std::string> first;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string document = escaped_for_console(document_text(documents[i]));
    const std::string key = ascii_lower(bases[i]);
    std::string name = bases[i];
    // With a.json, another a.json and a_2.json, the second tries "a" and "a_2", both claimed, and
    // becomes "a_3"; a_2.json keeps its name. Names differing only in ASCII case count as the
    // same, as they would share a folder on some file systems.
    if (taken.count(key)) {
      for (int n = 2; claimed.count(ascii_lower(name)) || taken.count(ascii_lower(name)); ++n)
        name = bases[i] + "_" + std::to_string(n);
      told.same_name(document, first[key], escaped_for_console(name));
    } else {
      first[key] = document;
      if (name != document_stem(documents[i])) told.unusable_name(document, escaped_for_console(name));
    }
    taken.insert(ascii_lower(name));
    names.push_back(name);
  }
  return names;
}

// Compares whole components, so /w/out2 is not within /w/out, while a folder is within itself.
// Both paths must already be in the same resolved form.
bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

std::optional<std::string> input_inside_out(const std::vector<std::string>& inputs, const fs::path& out_dir) {
  const fs::path out = comparable(out_dir);
  for (const auto& input : inputs) {
    const fs::path path = os::from_utf8(input);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      if (is_within(comparable(path), out)) return input;
    } else if (fs::exists(path, ec)) {
      const fs::path folder = comparable(path).parent_path();
      // A document directly in the output folder is allowed, since prepare_well deletes only the
      // wells' subfolders. With /w/out as output, /w/out/a.json passes but /w/out/a/b.json is
      // returned.
      if (folder != out && is_within(folder, out)) return input;
    }
  }
  return std::nullopt;
}

std::string document_text(const fs::path& document) {
  try {
    return with_replacement_characters(os::to_utf8(document));
  } catch (const std::exception&) {
    return "\xEF\xBF\xBD";  // a Windows name no UTF-8 can spell
  }
}

// An Error becomes a refusal, which still gets a folder and a row. Other exceptions go on to
// prepare_wells, which fails the well there.
WellCopy copy_for_batch(const fs::path& document, const StageSettings& settings) {
  WellCopy copy;
  try {
    copy = read_copy(document, settings);
  } catch (const Error& e) {
    return refused_copy(e.what(), settings);
  }
  if (!copy.refused.empty()) return refused_copy(copy.refused, settings);
  copy.fingerprint = fingerprint_with_settings(copy.bytes, copy.detail, settings);
  return copy;
}

WellCopy refused_copy(const std::string& reason, const StageSettings& settings) {
  WellCopy copy;
  copy.refused = reason;
  // Of the reason only: the bytes of a refused file never reach a batch file, nor a hash of them.
  copy.fingerprint = fingerprint_with_settings("refused|" + reason, false, settings);
  return copy;
}

FolderState folder_state(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return FolderState::Absent;
  if (!fs::is_directory(status)) return FolderState::Foreign;  // a file, or a link leading elsewhere
  // An empty folder holds nothing to protect, so it is used as if it were not there.
  if (fs::is_empty(folder, ec) && !ec) return FolderState::Absent;
  if (!fs::is_regular_file(fs::symlink_status(folder / kMarkerFile, ec))) return FolderState::Foreign;
  return fs::exists(fs::symlink_status(folder / kResultFile, ec)) ? FolderState::Finished : FolderState::Unfinished;
}

namespace {

// Every file a batch writes into a well folder: its own, and what the run
// it hands the well writes (as the driver lists it).
const std::set<std::string>& batch_file_names() {
  // Taken from the pipeline's own list: a run's output that is not named here would make
  // foreign_entry keep the folder from being replaced.
  static const std::set<std::string> names = [] {
    std::set<std::string> all{
        kMarkerFile, kResultFile, kRunLog, schema::kDefaultDocument, schema::kInfoThumbnail, schema::kPlotThumbnail};
    for (const std::string& name : WellStructurePipeline::names_a_run_writes()) all.insert(name);
    return all;
  }();
  return names;
}

// A temporary file of an output cut short: ".{name}.{number}.tmp".
bool is_batch_temporary(const std::string& name) {
  if (!name.starts_with(".") || !name.ends_with(".tmp")) return false;
  // Drops the leading dot and ".tmp": ".a.12.tmp" gives "a.12", split at its last dot into the
  // name "a", which must be one of the batch's, and the number 12. For ".tmp" alone the length
  // wraps round, leaving "tmp", which has no dot.
  const std::string inner = name.substr(1, name.size() - 5);
  const std::size_t dot = inner.rfind('.');
  return dot != std::string::npos && dot + 1 < inner.size() &&
         inner.find_first_not_of("0123456789", dot + 1) == std::string::npos &&
         batch_file_names().count(inner.substr(0, dot)) > 0;
}

bool is_filled(const fs::path& file) {
  const auto size = file_size_of(file);
  std::error_code ec;
  return size && *size > 0 && fs::is_regular_file(fs::symlink_status(file, ec));
}

}  // namespace

// The last check before prepare_well deletes the folder with all it holds. A subfolder or link is
// foreign even under one of the batch's names.
std::optional<std::string> foreign_entry(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = document_text(entry.path().filename());
    const fs::file_status status = entry.symlink_status(ec);
    if (!fs::is_regular_file(status) || (!batch_file_names().count(name) && !is_batch_temporary(name))) return name;
  }
  if (ec) return document_text(folder);  // unreadable: nothing in it is known to be the batch's
  return std::nullopt;
}

std::optional<std::string> missing_result_file(const fs::path& folder, const WellOutcome& well,
                                               const StageSettings& settings) {
  // A failed run may have stopped before writing some files, so gaps in its folder say nothing.
  if (well.status != WellOutcome::Status::Succeeded) return std::nullopt;
  for (const char* picture : {schema::kPlot, schema::kInfoImage, schema::kPlotThumbnail, schema::kInfoThumbnail,
                              schema::kPlanView, schema::kSectionView})
    if (!is_whole_png(folder / picture)) return picture;
  using sections_file::Kind;
  std::vector<const char*> files{kRunLog,
                                 schema::kDefaultDocument,
                                 schema::kReport,
                                 schema::kEngineeringReport,
                                 design_check_file::kFile,
                                 strata_file::kFile,
                                 fluid_file::kFile,
                                 deviation_file::kFile,
                                 sections_file::mapped_file(Kind::Hole),
                                 sections_file::mapped_file(Kind::Casing),
                                 location_file::kFile};
  if (settings.svg)
    files.insert(files.end(), {schema::kPlotSvg, schema::kInfoImageSvg, schema::kPlanViewSvg, schema::kSectionViewSvg});
  if (settings.pdf)
    files.insert(files.end(), {schema::kPlotPdf, schema::kInfoImagePdf, schema::kPlanViewPdf, schema::kSectionViewPdf,
                               schema::kEngineeringReportPdf});
  for (const char* file : files)
    if (!is_filled(folder / file)) return file;
  return std::nullopt;
}

void make_well_folder(const fs::path& folder, const WellCopy& copy, Durability durability) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw os::error_at(ec.value(), folder);
  // The marker goes first: if the batch stops after it, the folder counts as unfinished and can be
  // replaced. A document without a marker would make the folder foreign, and the well would be
  // skipped from then on.
  write_file_atomically(folder / kMarkerFile, to_platform_text(kMarkerText), durability);
  // A refused document leaves no copy, and prepare_well relies on that: once mended, it runs
  // without --force.
  if (copy.refused.empty()) write_file_atomically(folder / schema::kDefaultDocument, copy.bytes, durability);
}

namespace {

Json findings_json(const std::optional<design_check_file::Counts>& c) {
  if (!c) return nullptr;
  return Json{{"errors", c->errors}, {"warnings", c->warnings}, {"hints", c->hints}};
}

// A row kept by an earlier version has none.
std::optional<design_check_file::Counts> findings_of(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  return design_check_file::Counts{j.at("errors").get<int>(), j.at("warnings").get<int>(), j.at("hints").get<int>()};
}

}  // namespace

// earlier_result reads these members back by name and the status by its displayed text, so a
// change to either makes kept rows unreadable. The document and folder names are not stored;
// prepare_well fills them in from the current batch.
void write_result(const fs::path& folder, const WellOutcome& well, const std::string& fingerprint) {
  const Json result{{"fingerprint", fingerprint},     {"status", status_text(well.status)},
                    {"wellName", well.well_name},     {"wellType", well.well_type},
                    {"totalDepth", well.total_depth}, {"step", well.failed_step},
                    {"message", well.message},        {"retry", well.retry},
                    {"seconds", well.seconds},        {"findings", findings_json(well.findings)}};
  write_text_file(folder / kResultFile, dump_json_pretty(result) + "\n");
}

// None when the row is absent, damaged or for another fingerprint, or has a status other than
// succeeded or failed; prepare_well cannot tell these cases apart.
std::optional<WellOutcome> earlier_result(const fs::path& folder, const std::string& fingerprint) {
  try {
    const Json r = load_json_object(folder / kResultFile);
    if (r.at("fingerprint").get<std::string>() != fingerprint) return std::nullopt;
    WellOutcome well;
    const std::string status = r.at("status").get<std::string>();
    if (status == status_text(WellOutcome::Status::Succeeded))
      well.status = WellOutcome::Status::Succeeded;
    else if (status == status_text(WellOutcome::Status::Failed))
      well.status = WellOutcome::Status::Failed;
    else
      return std::nullopt;
    well.well_name = r.at("wellName").get<std::string>();
    well.well_type = r.at("wellType").get<std::string>();
    well.total_depth = r.at("totalDepth").get<std::string>();
    well.failed_step = r.at("step").get<std::string>();
    well.message = r.at("message").get<std::string>();
    well.retry = r.value("retry", false);  // a row kept by an earlier version has none
    well.seconds = r.at("seconds").get<double>();
    well.findings = findings_of(r.value("findings", Json()));
    return well;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void read_findings(const fs::path& folder, WellOutcome& well) {
  // Cleared first, so a missing or unreadable file leaves no count from before.
  well.findings.reset();
  try {
    if (path_exists(folder / design_check_file::kFile))
      well.findings = design_check_file::count(design_check_file::read(folder));
  } catch (const std::exception&) {
    // Unreadable: the gallery shows no count rather than a wrong one.
  }
}

namespace {

// Sets only what the document gives, so after a run the values from describe_copy stay where the
// document has none.
void describe(const WellProgramme& doc, WellOutcome& well) {
  if (doc.name().present) well.well_name = doc.name().written;
  if (doc.total_depth().present) well.total_depth = doc.total_depth().written;
  QuietNarrator quiet;  // the run tells its own warnings
  well.well_type = well_type_name(doc.trajectory_type(quiet));
}

}  // namespace

void describe_well(const fs::path& document, WellOutcome& well) {
  try {
    describe(WellProgramme::load(document), well);
  } catch (const std::exception&) {
  }
}

void describe_copy(const WellCopy& copy, WellOutcome& well) {
  try {
    describe(WellProgramme(parse_json_text(copy.bytes)), well);
  } catch (const std::exception&) {
  }
}

void settle_texts(WellOutcome& well, const StageSettings& settings) {
  for (std::string* text : {&well.document, &well.folder, &well.well_name, &well.well_type, &well.total_depth,
                            &well.failed_step, &well.message}) {
    *text = with_replacement_characters(*text);
    // An empty code would be found at every position.
    if (!settings.detail_code || settings.detail_code->empty()) continue;
    const std::string& code = *settings.detail_code;
    const std::string hidden = "（访问码）";
    // The search goes on behind the inserted text, so a code that is itself part of that text
    // cannot be replaced without end.
    for (std::size_t at = text->find(code); at != std::string::npos; at = text->find(code, at + hidden.size()))
      text->replace(at, code.size(), hidden);
  }
}

}  // namespace well::batch
