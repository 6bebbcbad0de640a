// How a stage is called and what it gives back. A stage is a function of a
// StageContext returning a StageResult: it reads and writes the files of
// fixed names in the context's folder, tells the user what it does through
// the context's narrator, and reads no other process state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "files.h"
#include "narrator.h"
#include "os.h"
#include "process.h"

namespace well {

// How the diagram is laid out: the standard picture, or the report layout
// with a title block, headers, a legend, labels clear of the lines, a margin
// and a PDF on paper.
enum class Layout { Standard, Report };

struct StageSettings {
  // The installation's detail access code; none: detail mode is never on.
  std::optional<std::string> detail_code;
  // Offer the finished plot on screen (where a display exists).
  bool show_plot = false;
  // Also write the pictures as SVG / PDF.
  bool svg = false;
  bool pdf = false;
  // Detail mode already granted: a batch compares the user's document with
  // the code itself and runs a copy without the key, so no code is written
  // into its output folders.
  bool detail_granted = false;
  Layout layout = Layout::Standard;
  // The driver fails a run whose design check found an error (错误); a batch
  // hands it to every well. The stages themselves never read it.
  bool strict = false;
  // The date the report layout shows ("2026-12-16"); empty: today's, from the clock.
  std::string date{};
  // The program's version, as the engineering report's title block shows it.
  std::string program_version{};
  // Above 0, each picture also gets a thumbnail this many pixels wide at
  // most, made from its pixels as they are written (a batch's gallery).
  int thumbnail_width = 0;
  // When the files written reach the disk: a batch has each well's files
  // flushed together once the well is done (Durability::Together).
  Durability durability = Durability::EachFile;
};

struct StageContext {
  std::filesystem::path folder;  // where the fixed-name files are; empty: the working directory
  std::string document;          // the document path as given (UTF-8), relative to the working directory
  StageSettings settings;
  Narrator& narrator;  // console lines and error descriptions: the caller's one narrator
  Interrupt interrupt;

  // A fixed-name file of the folder (the bare name when the folder is empty).
  std::filesystem::path file(const char* name) const { return folder / name; }
  std::filesystem::path document_path() const { return os::from_utf8(document); }
};

struct StageResult {
  bool ok = true;
  std::string step;       // the failed step, in the stage's own words
  std::string message;    // why it failed
  bool ends_run = false;  // the data stage's failure ends the program at once

  static StageResult success() { return {}; }
  static StageResult failure(std::string step, std::string message, bool ends_run = false) {
    return {false, std::move(step), std::move(message), ends_run};
  }
};

}  // namespace well
