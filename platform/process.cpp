#include "process.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "error.h"

namespace well {
namespace {

std::atomic<int> g_interrupts{0};

extern "C" void on_interrupt(int) {
  // A second Ctrl+C while a stage is still busy ends the process at once.
  if (g_interrupts.fetch_add(1) >= 1) std::_Exit(1);
  std::signal(SIGINT, on_interrupt);
}

}  // namespace

void install_interrupt_handler() { std::signal(SIGINT, on_interrupt); }

Interrupt Interrupt::from_handler() {
  Interrupt i;
  i.watches_handler_ = true;
  return i;
}

bool Interrupt::requested() const { return watches_handler_ && g_interrupts.load() > 0; }

void Interrupt::check() const {
  if (requested()) throw UserInterrupt{};
}

std::string describe_exception(const std::exception& e) {
  // Our failures carry the user's text already; a type name would only be noise.
  if (dynamic_cast<const Error*>(&e) != nullptr) return e.what();
  return std::string("内部错误: ") + e.what();
}

}  // namespace well
