#include "process.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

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
  std::string type = typeid(e).name();
#if defined(__GNUG__)
  // GCC and Clang give the mangled name ("St13runtime_error").
  int status = 0;
  char* readable = abi::__cxa_demangle(type.c_str(), nullptr, nullptr, &status);
  if (status == 0 && readable != nullptr) type = readable;
  std::free(readable);
#endif
  return type + ": " + e.what();
}

}  // namespace well
