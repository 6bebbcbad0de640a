// The system's one error type. Its message is the text the user reads: a
// fixed Chinese frame around the cause, with the operating system's reason
// where a file operation failed. Raised inside a stage; the stage boundary
// turns it into a failed stage result.
#pragma once

#include <stdexcept>
#include <string>

namespace well {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& message) { throw Error(message); }

}  // namespace well
