// The well folders of a batch. A batch writes and removes only inside its
// output folder and only what it made: folder names are made safe on every
// platform and never shared, every folder it makes carries a marker file
// (--force replaces only marked folders, and only while they hold nothing
// but what a batch writes there), and a finished run leaves its summary row
// in the folder, so a rerun keeps what an unchanged document already has.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch.h"
#include "batch_narrator.h"

namespace well::batch {

inline constexpr const char* kMarkerFile = ".well_structure_batch";
inline constexpr const char* kResultFile = "batch_result.json";
// Held while a batch runs, so a second batch keeps off the same --out.
inline constexpr const char* kLockFile = ".well_structure_batch.lock";

// A document's path as the summary and the gallery show it: its UTF-8, each
// byte that is no UTF-8 as U+FFFD.
std::string document_text(const std::filesystem::path& document);

// One folder name per document, in order: the file name without ".json",
// made safe (no ".", "..", empty, device or batch-file names, no characters
// Windows refuses, no dots or spaces at the ends); a name met again, in any
// letter case, gets "_2", "_3", ... that no other document's name takes.
std::vector<std::string> folder_names(const std::vector<std::filesystem::path>& documents, BatchNarrator& told);

// Whether a path lies in a folder (both in the same form: absolute, canonical).
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The first input that is the output folder or lies inside it (a document
// directly in the output folder is fine: no well folder holds it).
std::optional<std::string> input_inside_out(const std::vector<std::string>& inputs,
                                            const std::filesystem::path& out_dir);

// What a well's folder gets: the document without legendConfig.Key (no batch
// output holds the access code), whether detail mode is granted, and a
// fingerprint of both, the pictures wanted and --strict, to tell an unchanged well.
// A document that is not read as a well document (no JSON object, a
// legendConfig that is no object, the access code anywhere but in Key) is
// refused: no byte of it is copied, and `refused` says why.
struct WellCopy {
  std::string bytes;
  bool detail = false;
  std::string fingerprint;
  std::string refused;
};
WellCopy copy_for_batch(const std::filesystem::path& document, const StageSettings& settings);
// The copy of an entry the batch does not read at all (a link leading
// elsewhere, a name that is no UTF-8), refused for this reason.
WellCopy refused_copy(const std::string& reason, const StageSettings& settings);

enum class FolderState {
  Absent,      // nothing there, or an empty folder
  Foreign,     // not made by a batch: never touched
  Unfinished,  // made by a batch, but its run never finished
  Finished,    // made by a batch, with the result of its run
};
FolderState folder_state(const std::filesystem::path& folder);
// The first entry of a batch's folder that neither a batch nor the run it
// hands the well writes there (a user's file, a folder); none when every
// entry is the batch's. A folder is removed only when it has none.
std::optional<std::string> foreign_entry(const std::filesystem::path& folder);

// The first file a finished well shows that is missing or not whole (its
// pictures and thumbnails, the vector copies asked for, the report, the
// tables, the run log); none when all are there. A failed well shows none.
std::optional<std::string> missing_result_file(const std::filesystem::path& folder, const WellOutcome& well,
                                               const StageSettings& settings);

// Makes the folder with its marker and, unless refused, the document's copy;
// with Durability::Together the caller flushes them.
void make_well_folder(const std::filesystem::path& folder, const WellCopy& copy, Durability durability);

// The finished run's row, kept in the folder.
void write_result(const std::filesystem::path& folder, const WellOutcome& well, const std::string& fingerprint);
// The earlier row when its fingerprint matches; none when it differs or
// cannot be read. A row of a well that failed for a reason outside its
// document has `retry` set.
std::optional<WellOutcome> earlier_result(const std::filesystem::path& folder, const std::string& fingerprint);

// Name, type (the one the run builds, in Chinese) and total depth as the
// document gives them; fields that cannot be read stay as they were.
void describe_well(const std::filesystem::path& document, WellOutcome& well);
void describe_copy(const WellCopy& copy, WellOutcome& well);

// The texts of an outcome as every batch file and the console take them:
// UTF-8 (a byte that is none as U+FFFD), and never the access code.
void settle_texts(WellOutcome& well, const StageSettings& settings);

// The findings of design_check.csv in the folder; none when it has no such
// file or the file cannot be read.
void read_findings(const std::filesystem::path& folder, WellOutcome& well);

}  // namespace well::batch
