#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

namespace well::test {

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  std::random_device rd;
  dir_ = fs::temp_directory_path() / ("well_test_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir_);
  old_ = fs::current_path();
  fs::current_path(dir_);
}

TempWorkDir::~TempWorkDir() {
  std::error_code ec;
  fs::current_path(old_, ec);
  fs::remove_all(dir_, ec);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string csv_text(const std::vector<std::string>& lines) {
  std::string out = "\xEF\xBB\xBF";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string executable_path(const std::string& name) { return std::string(WELL_BINARY_DIR) + "/" + name; }

RunResult run_command(const std::string& command) {
  // Captured outside the working directory, so the run sees only its own files.
  std::random_device rd;
  const fs::path capture = fs::temp_directory_path() / ("well_run_" + std::to_string(rd()) + std::to_string(rd()));
  const std::string out = (capture.string() + ".out"), err = (capture.string() + ".err");
  const int raw = std::system((command + " >" + shell_quote(out) + " 2>" + shell_quote(err)).c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

RunResult run_executable(const std::string& name, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  // Tests never open a window.
  std::string cmd = "WELL_NO_SHOW=1 ";
  for (const auto& [k, v] : env) cmd += k + "=" + shell_quote(v) + " ";
  cmd += shell_quote(executable_path(name));
  for (const auto& a : args) cmd += " " + shell_quote(a);
  return run_command(cmd);
}

StageRun run_stage(const std::function<StageResult(const StageContext&)>& entry, const std::string& document,
                   StageSettings settings) {
  std::ostringstream out, err;
  const StageContext context{{}, document, std::move(settings), out, err, Interrupt()};
  StageRun run;
  run.result = entry(context);
  run.out = out.str();
  run.err = err.str();
  return run;
}

void write_two_layer_stratigraphy() {
  write_file("stratigraphy.csv", csv_text({"顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm", "0.0,1000.0,0.0,4.0",
                                           "1000.0,3000.0,4.0,9.0"}));
}

fs::path source_path(const std::string& relative) { return fs::path(WELL_SOURCE_DIR) / relative; }

}  // namespace well::test
