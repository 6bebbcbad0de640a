// The executables are thin shells: turn the command line and the
// installation's settings into a stage context, run the entry, and turn its
// result into the exit status. Only here is the process environment read.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "os.h"
#include "process.h"
#include "stage.h"
#include "version.h"

namespace well::app {

// The settings of the installation and of this command line: the detail
// access code from WELL_DETAIL_KEY (unset or empty: none); no window with
// --no-show or WELL_NO_SHOW=1.
inline StageSettings settings_for(const CommandLine& line) {
  StageSettings settings;
  if (auto code = os::environment("WELL_DETAIL_KEY"); code && !code->empty()) settings.detail_code = *code;
  settings.show_plot = !line.no_show && os::environment("WELL_NO_SHOW").value_or("") != "1";
  settings.svg = line.svg;
  settings.pdf = line.pdf;
  settings.layout = line.layout == "report" ? Layout::Report : Layout::Standard;
  settings.strict = line.strict;
  settings.program_version = kVersion;
  return settings;
}

template <typename Entry>
int run_command_line(Program program, int argc, char** argv, Entry entry) {
  const std::vector<std::string> args = os::utf8_arguments(argc, argv);
  const Parsed parsed = parse_command_line(program, args, std::cout);
  if (!parsed.line) return parsed.status;
  // The program's one narrator: lines to standard output, error descriptions to standard error.
  ConsoleNarrator narrator(std::cout, std::cerr);
  const StageContext context{
      {}, parsed.line->document, settings_for(*parsed.line), narrator, Interrupt::from_handler()};
  try {
    const int status = entry(context, *parsed.line);
    std::cout.flush();
    return status;
  } catch (const UserInterrupt&) {
    std::cout << "\n用户中断执行" << std::endl;
    return 1;
  }
}

// Runs `entry(context, line)` with the console in UTF-8 and Ctrl+C watched.
// A console window opened for the program alone (started from Explorer)
// stays until a key is pressed, so its text can be read.
template <typename Entry>
int run_program(Program program, int argc, char** argv, Entry entry) {
  const os::Utf8Console console;
  install_interrupt_handler();
  const int status = run_command_line(program, argc, argv, entry);
  if (os::console_owned_alone()) {
    std::cout << "\n按任意键退出…" << std::flush;
    os::wait_for_key();
    std::cout << std::endl;
  }
  return status;
}

// A stage on its own: status 0 when it succeeded.
template <typename Stage>
int run_stage_executable(Program program, int argc, char** argv, Stage stage) {
  return run_program(program, argc, argv,
                     [&](const StageContext& context, const CommandLine&) { return stage(context).ok ? 0 : 1; });
}

}  // namespace well::app
