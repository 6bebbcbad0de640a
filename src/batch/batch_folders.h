// The well folders of a batch. A batch writes and removes only inside its
// output folder and only what it made: folder names are made safe on every
// platform and never shared, every folder it makes carries a marker file
// (--force replaces only marked folders), and a finished run leaves its
// summary row in the folder, so a rerun keeps what an unchanged document
// already has.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch.h"

namespace well::batch {

inline constexpr const char* kMarkerFile = ".well_structure_batch";
inline constexpr const char* kResultFile = "batch_result.json";

// One folder name per document, in order: the file name without ".json",
// made safe (no ".", "..", empty, device or batch-file names, no characters
// Windows refuses, no dots or spaces at the ends); a name met again, in any
// letter case, gets "_2", "_3", ... that no other document's name takes.
std::vector<std::string> folder_names(const std::vector<std::filesystem::path>& documents, std::ostream& out);

// The first input that is the output folder or lies inside it (a document
// directly in the output folder is fine: no well folder holds it).
std::optional<std::string> input_inside_out(const std::vector<std::string>& inputs,
                                            const std::filesystem::path& out_dir);

// What a well's folder gets: the document without legendConfig.Key (no batch
// output holds the access code), whether detail mode is granted, and a
// fingerprint of both, the pictures wanted and --strict, to tell an unchanged well.
struct WellCopy {
  std::string bytes;
  bool detail = false;
  std::string fingerprint;
};
WellCopy copy_for_batch(const std::filesystem::path& document, const StageSettings& settings);

enum class FolderState {
  Absent,      // nothing there, or an empty folder
  Foreign,     // not made by a batch: never touched
  Unfinished,  // made by a batch, but its run never finished
  Finished,    // made by a batch, with the result of its run
};
FolderState folder_state(const std::filesystem::path& folder);

// Makes the folder with its marker and the document's copy; with
// Durability::Together the caller flushes them.
void make_well_folder(const std::filesystem::path& folder, const WellCopy& copy, Durability durability);

// The finished run's row, kept in the folder.
void write_result(const std::filesystem::path& folder, const WellOutcome& well, const std::string& fingerprint);
// The earlier row when its fingerprint matches; none when it differs or
// cannot be read.
std::optional<WellOutcome> earlier_result(const std::filesystem::path& folder, const std::string& fingerprint);

// Name, type (the one the run builds, in Chinese) and total depth as the
// document gives them; fields that cannot be read stay as they were.
void describe_well(const std::filesystem::path& document, WellOutcome& well);

// The findings of design_check.csv in the folder; none when it has no such
// file or the file cannot be read.
void read_findings(const std::filesystem::path& folder, WellOutcome& well);

}  // namespace well::batch
