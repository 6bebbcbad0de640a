// Shared body of the stage executables: take the argument list, run the stage
// entry, and turn a request to end the process or an escaping error into the
// exit status.
#pragma once

#include <exception>
#include <iostream>

#include "process.h"

namespace well {

template <typename Entry>
int run_stage_executable(int argc, char** argv, Entry entry) {
  setup_utf8_console();
  install_interrupt_handler();
  process_args().assign(argv, argv + argc);
  try {
    entry();
  } catch (const ProcessExit& e) {
    std::cout.flush();
    return e.code;
  } catch (const UserInterrupt&) {
    std::cout << "\n用户中断执行" << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << describe_exception(e) << std::endl;
    return 1;
  }
  std::cout.flush();
  return 0;
}

}  // namespace well
