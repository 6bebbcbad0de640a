// The user interrupt (Ctrl+C) and the error description for the error
// stream. The interrupt is the one piece of process-wide state: a signal
// handler can reach nothing else. Code polls it through an Interrupt flag
// handed down in the stage context.
#pragma once

#include <exception>
#include <string>

namespace well {

// Thrown at the next check point after the user pressed Ctrl+C.
struct UserInterrupt {};

// Installs the Ctrl+C handler: the first press asks the run to stop at its
// next check point, a second one ends the process at once.
void install_interrupt_handler();

// A view of the interrupt request; a default one is never set (tests,
// batch workers that are stopped by their parent).
class Interrupt {
 public:
  Interrupt() = default;
  static Interrupt from_handler();
  bool requested() const;
  // Throws UserInterrupt when requested.
  void check() const;

 private:
  bool watches_handler_ = false;
};

// An exception as the error stream shows it: a well::Error's text as it is
// (the user's words), any other as "内部错误: {what}"; never a type name.
std::string describe_exception(const std::exception& e);

}  // namespace well
