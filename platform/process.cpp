#include "process.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#ifdef _WIN32
#include <windows.h>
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

std::vector<std::string>& process_args() {
  static std::vector<std::string> args;
  return args;
}

std::string document_path_from_args() {
  const auto& args = process_args();
  return args.size() > 1 ? args[1] : std::string("well_data.json");
}

void install_interrupt_handler() { std::signal(SIGINT, on_interrupt); }
bool interrupt_requested() { return g_interrupts.load() > 0; }
void check_interrupt() {
  if (interrupt_requested()) throw UserInterrupt{};
}

void setup_utf8_console() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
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
