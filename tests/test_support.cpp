/*
 * Gives the tests a scratch folder, byte-exact file access and ways to run the program under test.
 * A stage can be called inside the test process with its narration caught in strings, or an
 * executable can be started as a child with its output sent to capture files, which are read back
 * and deleted. The child runners exist twice, for POSIX through a shell and for Windows, and both
 * return the exit status with the two output texts. TempWorkDir moves the current directory of the
 * whole process, so relative paths and children started meanwhile follow it.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "files.h"
#include "os.h"

namespace well::test {

namespace fs = std::filesystem;

// The folder must exist before it can become the current one, and the old path must be saved
// before the move. Nested objects unwind in reverse order, each returning to the folder it found.
TempWorkDir::TempWorkDir() {
  std::random_device rd;
  dir_ = fs::temp_directory_path() / ("well_test_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir_);
  old_ = fs::current_path();
  fs::current_path(dir_);
}

TempWorkDir::~TempWorkDir() {
  // Errors go into ec because a destructor must not throw while a failed test unwinds. The process
  // leaves the folder first, since Windows refuses to delete a current directory.
  std::error_code ec;
  fs::current_path(old_, ec);
  fs::remove_all(dir_, ec);
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps CR LF visible to the tests. An empty file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + os::to_utf8(path));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// Text with every CR LF turned into LF (what a Windows program writes to a
// text file, as the tests expect it).
std::string lf_lines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // A CR is dropped just when an LF follows directly. A lone CR stays, and "a\r\r\nb" becomes
  // "a\r\nb".
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

std::string read_text(const fs::path& path) {
  const std::string bytes = read_file(path);
  // Where the program ends its lines in a plain LF, the bytes are returned untouched.
  if (std::string_view(kTextLineEnd) == "\n") return bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A bare LF is an error here, because turning CR LF into LF afterwards would hide a file with
    // mixed line ends. The message quotes up to 40 bytes before the spot: for byte 100 it shows
    // bytes 60 to 104.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
      throw std::runtime_error(os::to_utf8(path) + ": a line without CR LF at byte " + std::to_string(i) + ": " +
                               bytes.substr(i > 40 ? i - 40 : 0, 45));
  }
  return lf_lines(bytes);
}

std::string csv_text(const std::vector<std::string>& lines) {
  // Starts with the UTF-8 byte-order mark, and the last line gets its CR LF as well.
  std::string out = "\xEF\xBB\xBF";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

void write_file(const fs::path& path, const std::string& content) {
  // Binary, so that Windows does not widen "\n" to "\r\n" and the file holds exactly the given
  // bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {

// Where a run's standard output and error are captured: outside the working
// directory, so the run sees only its own files.
fs::path capture_base() {
  // Returns a stem, not a file; callers add ".out" and ".err".
  std::random_device rd;
  return fs::temp_directory_path() / ("well_run_" + std::to_string(rd()) + std::to_string(rd()));
}

}  // namespace

#ifndef _WIN32

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string executable_path(const std::string& name) { return std::string(WELL_BINARY_DIR) + "/" + name; }

// The command reaches the shell as given, so callers quote its parts. It should be a single
// command: in a list such as "a; b" the redirections would bind to the last one.
RunResult run_command(const std::string& command) {
  const fs::path capture = capture_base();
  const std::string out = (capture.string() + ".out"), err = (capture.string() + ".err");
  const int raw = std::system((command + " >" + shell_quote(out) + " 2>" + shell_quote(err)).c_str());
  RunResult r;
  // A process ended by a signal has no exit code, hence -1.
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
  // Assignments in front of a command hold for that command alone. Names stay unquoted, or the
  // shell would not see an assignment. Since these follow WELL_NO_SHOW, a test may override it.
  for (const auto& [k, v] : env) cmd += k + "=" + shell_quote(v) + " ";
  cmd += shell_quote(executable_path(name));
  for (const auto& a : args) cmd += " " + shell_quote(a);
  return run_command(cmd);
}

#else  // Windows: no shell between the test and the program.

namespace {

std::wstring wide(const std::string& utf8) { return os::from_utf8(utf8).wstring(); }

// An environment variable set for the life of the object (children inherit it).
class ScopedVariable {
 public:
  ScopedVariable(const std::string& name, const std::string& value) : name_(wide(name)) {
    // The first call returns the size with the terminating NUL, the second the length without it:
    // 4 and then 3 for "abc", so resize drops the NUL. Zero means unset and leaves old_ empty.
    const DWORD n = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (n > 0) {
      std::wstring old(n, L'\0');
      old.resize(GetEnvironmentVariableW(name_.c_str(), old.data(), n));
      old_ = old;
    }
    SetEnvironmentVariableW(name_.c_str(), wide(value).c_str());
  }
  // A null value deletes the variable, which restores the unset state.
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  // A copy would restore the old value a second time, possibly too early.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

HANDLE inheritable_file(const fs::path& path) {
  // The TRUE makes the handle inheritable, without which the child could not write to it. The
  // caller checks for INVALID_HANDLE_VALUE and closes the handle.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

// Quoted as CommandLineToArgvW reads it back.
std::string shell_quote(const std::string& s) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos) return s;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning. Before a quote they
    // are doubled and one more escapes the quote, so one backslash and a quote become three
    // backslashes and a quote; before other characters they stay as they are.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

std::string executable_path(const std::string& name) { return std::string(WELL_BINARY_DIR) + "/" + name + ".exe"; }

RunResult run_command(const std::string& command) {
  const fs::path capture = capture_base();
  const std::string out = os::to_utf8(capture) + ".out", err = os::to_utf8(capture) + ".err";
  RunResult r;
  r.status = _wsystem(wide(command + " >" + shell_quote(out) + " 2>" + shell_quote(err)).c_str());
  r.out = lf_lines(read_file(os::from_utf8(out)));
  r.err = lf_lines(read_file(os::from_utf8(err)));
  fs::remove(os::from_utf8(out));
  fs::remove(os::from_utf8(err));
  return r;
}

RunResult run_executable(const std::string& name, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  // Tests never open a window.
  ScopedVariable no_show("WELL_NO_SHOW", "1");
  // Held by pointer because ScopedVariable can be neither copied nor moved. The variables change
  // this process's own environment until the function returns.
  std::vector<std::unique_ptr<ScopedVariable>> variables;
  for (const auto& [k, v] : env) variables.push_back(std::make_unique<ScopedVariable>(k, v));
  const fs::path program = os::from_utf8(executable_path(name));
  // The program comes first because the child takes the first word of its command line as its own
  // name.
  std::wstring command_line = wide(shell_quote(executable_path(name)));
  for (const auto& a : args) command_line += L" " + wide(shell_quote(a));

  const fs::path capture = capture_base();
  const fs::path out = fs::path(capture).concat(L".out"), err = fs::path(capture).concat(L".err");
  HANDLE out_file = inheritable_file(out), err_file = inheritable_file(err);
  if (out_file == INVALID_HANDLE_VALUE || err_file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot create the capture files " + os::to_utf8(capture));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  PROCESS_INFORMATION info{};
  // Wine's process start fails now and then on a loaded machine; a real
  // fault (a missing program) fails every attempt and is reported below.
  BOOL started = FALSE;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 4 && !started; ++attempt) {
    // Waits 250, 500 and 750 ms before the second, third and fourth attempts.
    if (attempt > 0) Sleep(250 * attempt);
    // CreateProcessW may write to the command line, so it gets a mutable buffer. TRUE passes on
    // the inheritable handles; the null environment and directory mean the child takes this
    // process's own, including the variables set above and a TempWorkDir.
    started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &info);
    // Read at once, since a later system call may overwrite it.
    if (!started) start_error = GetLastError();
  }
  // The child has its own copies. These must be closed before the capture files can be deleted
  // below.
  CloseHandle(out_file);
  CloseHandle(err_file);
  RunResult r;
  if (started) {
    // Until the process has ended, GetExitCodeProcess would report it as still active.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    r.status = static_cast<int>(code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  r.out = lf_lines(read_file(out));
  r.err = lf_lines(read_file(err));
  fs::remove(out);
  fs::remove(err);
  // Thrown after the clean-up, so a failed start leaves no capture files behind.
  if (!started)
    throw std::runtime_error("cannot start " + executable_path(name) + " (error " + std::to_string(start_error) + ")");
  return r;
}

#endif

StageRun run_stage(const std::function<StageResult(const StageContext&)>& entry, const std::string& document,
                   StageSettings settings) {
  std::ostringstream out, err;
  ConsoleNarrator console(out, err);
  const StageContext context{{}, document, std::move(settings), console, Interrupt()};
  StageRun run;
  // The stage runs in this process, so an exception it lets out reaches the test. The streams are
  // read after it returns, when its narration is complete.
  run.result = entry(context);
  run.out = out.str();
  run.err = err.str();
  return run;
}

void write_two_layer_stratigraphy() {
  // The layers have different scales: 1000 m on 4 cm, then 2000 m on 5 cm. A depth of 2000 m
  // therefore lies at 6.5 cm, not where one common scale would put it.
  write_file("stratigraphy.csv", csv_text({"顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm", "0.0,1000.0,0.0,4.0",
                                           "1000.0,3000.0,4.0,9.0"}));
}

fs::path source_path(const std::string& relative) { return fs::path(WELL_SOURCE_DIR) / relative; }

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(os::to_utf8(entry.path().filename()));
  // Directory iteration has no fixed order, so the names are sorted for comparison.
  std::sort(names.begin(), names.end());
  return names;
}

bool tool_on_path(const std::string& name) {
#ifdef _WIN32
  constexpr char separator = ';';
#else
  constexpr char separator = ':';
#endif
  const char* path = std::getenv("PATH");
  // An unset PATH becomes an empty list, as a string cannot be built from a null pointer.
  const std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(separator, start);
    if (end == std::string::npos) end = dirs.size();
    std::error_code ec;
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    // Empty entries, as in "a::b", are skipped. With ec, a folder that cannot be examined counts
    // as not holding the tool. The name is matched as given, so on Windows it must include its
    // extension.
    if (end > start && fs::is_regular_file(candidate, ec)) return true;
    start = end + 1;
  }
  return false;
}

bool tools_required() {
  const char* require = std::getenv("WELL_REQUIRE_TOOLS");
  const char* ci = std::getenv("CI");
  // The values must match exactly: CI=1 does not count, nor does WELL_REQUIRE_TOOLS=true.
  return (require != nullptr && std::string_view(require) == "1") || (ci != nullptr && std::string_view(ci) == "true");
}

}  // namespace well::test
