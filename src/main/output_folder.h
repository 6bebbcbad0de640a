// Where one document's outputs go, so that no document's files replace
// another's and no output replaces the document itself.
//
// well_data.json keeps its outputs beside itself, as it always has. Any other
// document gets a folder of its own beside it, named after it ("川西 双探8/"
// for "川西 双探8.json"), and the stages run there on a copy of it named
// well_data.json: two documents in one folder never share a fixed-name file,
// and a straight-well write-back changes the copy, never the user's file.
//
// Such a folder carries a marker naming its document. A run takes a folder
// only when it is absent, empty or marked for the same document; anything
// else in its place (a folder of the user's, a batch's, another document's,
// a file, a link) is refused, naming it, before anything is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace well::driver {

inline constexpr const char* kFolderMarker = ".well_structure_run";

struct OutputPlace {
  std::filesystem::path folder;  // the outputs' folder; empty: the working directory
  std::string document;          // what the stages read (UTF-8), relative as given
  bool own_folder = false;       // a folder of the document's own, holding its copy
};

// The refusal when the document's file name is one of `outputs`, compared
// without ASCII letter case (Windows file names ignore it): a run of
// well_data.json in that folder would write over the document.
std::optional<std::string> name_taken_by_output(const std::string& document, const std::vector<std::string>& outputs);

// The folder a document other than well_data.json gets: its file name
// without ".json" (any case) or its other extension, without dots and
// blanks at the ends; "_输出" is added when that leaves nothing or the file
// name itself.
std::string own_folder_name(const std::string& file_name);

// Decides where the document's outputs go and makes that place ready (its
// own folder, marker and copy). `outputs` are the names a run writes in its
// folder. Raises well::Error with the user's message, having written
// nothing, when the place is not the program's to write or an output there
// is the document itself.
OutputPlace prepare_output_place(const std::string& document, const std::vector<std::string>& outputs);

}  // namespace well::driver
