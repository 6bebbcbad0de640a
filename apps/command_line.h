// The command lines of the five programs, parsed with CLI11: the document is
// the one optional positional argument (default well_data.json; further
// positional arguments are ignored), the options below, -h/--help (usage in
// Chinese, with an example) and --version. An unknown option ends the
// program with the usage and status 1.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace well::app {

enum class Program { Driver, DataProcess, PrintInf, Location, PlotWell };

struct CommandLine {
  std::string document = "well_data.json";
  bool document_given = false;  // named on the command line, not the default
  bool no_show = false;         // driver, plot_well
  bool svg = false;             // driver, print_inf, plot_well
  bool pdf = false;
  std::string layout = "standard";  // driver, plot_well: "standard" or "report"
  bool strict = false;              // driver: a 错误 finding of the design check fails the run
  // Batch runs (driver only).
  std::vector<std::string> batch;  // folders or documents; empty: one well
  std::string out_dir;
  int jobs = 0;  // 0: one per core
  bool force = false;
  bool batch_worker = false;  // runs the wells a batch hands it (internal)
};

struct Parsed {
  std::optional<CommandLine> line;  // none: the program ends now
  int status = 0;                   // its exit status then
};

// args[0] is the program's own path. Help, version and errors are written to `out`.
Parsed parse_command_line(Program program, const std::vector<std::string>& args, std::ostream& out);

}  // namespace well::app
