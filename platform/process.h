// Process-wide state the stages share with the driver: the argument list a
// stage entry reads its document path from, the request to end the process
// with a status, the user interrupt, and a UTF-8 console.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace well {

// The process argument list as stage entries see it (element 0 is the
// program name). The driver replaces it around each stage call.
std::vector<std::string>& process_args();

// The document path a stage entry uses: element 1 when present, else
// "well_data.json".
std::string document_path_from_args();

// Thrown to end the whole process with a status (like a process exit, but
// unwinding so files are flushed). Only an executable's main catches it.
struct ProcessExit {
  int code;
};

// Thrown at the next check point after the user pressed Ctrl+C.
struct UserInterrupt {};

void install_interrupt_handler();
bool interrupt_requested();
// Throws UserInterrupt when an interrupt is pending.
void check_interrupt();

// Makes console output UTF-8 where the platform needs to be told.
void setup_utf8_console();

// Type and message of an exception, for the error stream ("RuntimeError: x").
std::string describe_exception(const std::exception& e);

}  // namespace well
