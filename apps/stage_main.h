// The executables are thin shells: turn the command line and the
// installation's settings into a stage context, run the entry, and turn its
// result into the exit status. Only here is the process environment read.
#pragma once

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "os.h"
#include "process.h"
#include "schema.h"
#include "stage.h"

namespace well::app {

// The settings of the installation: the detail access code from the
// environment variable WELL_DETAIL_KEY (unset or empty: none).
inline StageSettings installation_settings() {
  StageSettings settings;
  if (auto code = os::environment("WELL_DETAIL_KEY"); code && !code->empty()) settings.detail_code = *code;
  return settings;
}

// The document is the first argument (default well_data.json); further
// arguments are ignored.
inline std::string document_argument(const std::vector<std::string>& args) {
  return args.size() > 1 ? args[1] : std::string(schema::kDefaultDocument);
}

inline std::string command_name(const std::vector<std::string>& args, const char* fallback) {
  if (args.empty()) return fallback;
  return os::to_utf8(os::from_utf8(args[0]).stem());
}

template <typename Entry>
int run_stage_executable(int argc, char** argv, Entry entry) {
  const os::Utf8Console console;
  install_interrupt_handler();
  const std::vector<std::string> args = os::utf8_arguments(argc, argv);
  const StageContext context{{}, document_argument(args), installation_settings(), std::cout, std::cerr,
                             Interrupt::from_handler()};
  try {
    const StageResult result = entry(context);
    std::cout.flush();
    return result.ok ? 0 : 1;
  } catch (const UserInterrupt&) {
    std::cout << "\n用户中断执行" << std::endl;
    return 1;
  }
}

}  // namespace well::app
