// Windows twin of os.h: wide-character calls throughout, Windows error codes
// mapped to the errno values the messages are written in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the other Windows headers need its definitions.
// clang-format off
#include <windows.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "os.h"

namespace well::os {
namespace {

int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

const char* const kTextLineEnd = "\r\n";

std::FILE* open_for_reading(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"rb"); }

PixelMemory allocate_pixel_memory(std::size_t bytes) {
  // Large pages need a privilege users do not have: ordinary memory.
  return PixelMemory(static_cast<unsigned char*>(std::malloc(bytes)));
}

std::optional<std::string> gbk_to_utf8(std::string_view bytes) {
  constexpr UINT kGbk = 936;
  if (bytes.empty()) return std::string();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) fail("无法转换 GBK 文本：文本太长");
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return std::nullopt;
    fail("无法转换 GBK 文本：系统没有代码页 936");
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::tm local_time(std::time_t moment) {
  std::tm tm{};
  localtime_s(&tm, &moment);
  return tm;
}

int last_error() { return errno_of(GetLastError()); }

NewFile::NewFile(const std::filesystem::path& path) : path_(path), handle_(-1) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A directory of that name reads "access denied" on Windows; say what it is.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw error_at(EISDIR, path);
    throw error_at(last_error(), path);
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

NewFile::~NewFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void NewFile::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), p, chunk, &written, nullptr)) throw error_at(last_error(), path_);
    if (written == 0) throw error_at(ENOSPC, path_);
    p += written;
    size -= written;
  }
}

void NewFile::sync_and_close() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  if (!FlushFileBuffers(h)) {
    const int code = last_error();
    CloseHandle(h);
    throw error_at(code, path_);
  }
  if (!CloseHandle(h)) throw error_at(last_error(), path_);
}

// Flushing a whole volume needs administrator rights: each file is flushed
// as it closes instead.
void NewFile::close_for_later_flush() { sync_and_close(); }

FileSystemFlush::FileSystemFlush(const std::filesystem::path& folder) : folder_(folder) {}
FileSystemFlush::~FileSystemFlush() = default;
void FileSystemFlush::flush() {}

FileLock::FileLock(const std::filesystem::path& path) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw error_at(last_error(), path);
  handle_ = reinterpret_cast<std::intptr_t>(h);
  OVERLAPPED whole{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    held_ = true;
  } else if (GetLastError() != ERROR_LOCK_VIOLATION) {
    const int code = last_error();
    CloseHandle(h);
    handle_ = -1;
    throw error_at(code, path);
  }
}

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
}

void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw error_at(last_error(), to);
  }
}

std::optional<std::uint64_t> file_identity(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) ^
         (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 48);
}

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the start of `text` are whole UTF-8 characters: an
// incomplete sequence at the end waits for the rest of it. Bytes that are
// no UTF-8 at all are passed on (they show as replacement characters).
std::size_t whole_characters(const std::string& text) {
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

// Console text as UTF-16 through WriteConsoleW: UTF-8 bytes written to a
// console are read in its code page and font set-up, which under many
// consoles (Wine's, older Windows ones) garbles Chinese even with the code
// page 65001. Written at once, as the C runtime did for a console, so a line
// shows when it is printed; the batch's threads share it.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { write(true); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const std::lock_guard lock(mutex_);
    pending_ += traits_type::to_char_type(c);
    write(false);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    const std::lock_guard lock(mutex_);
    pending_.append(text, static_cast<std::size_t>(n));
    write(false);
    return n;
  }

 private:
  void write(bool everything) {
    const std::size_t end = everything ? pending_.size() : whole_characters(pending_);
    if (end == 0) return;
    const std::wstring text = wide(pending_.substr(0, end));
    pending_.erase(0, end);
    std::size_t done = 0;
    while (done < text.size()) {
      // Large writes fail on some consoles; a chunk never splits a surrogate pair.
      std::size_t chunk = std::min<std::size_t>(text.size() - done, 8192);
      if (chunk > 1 && IS_HIGH_SURROGATE(text[done + chunk - 1]) && done + chunk < text.size()) --chunk;
      DWORD written = 0;
      if (!WriteConsoleW(console_, text.data() + done, static_cast<DWORD>(chunk), &written, nullptr) || written == 0)
        return;
      done += written;
    }
  }

  HANDLE console_;
  std::string pending_;
  std::mutex mutex_;
};

}  // namespace

// The streams that write to a console window, and what they wrote to before.
struct Utf8Console::Streams {
  struct Redirect {
    std::ostream* stream;
    std::streambuf* saved;
  };
  std::vector<std::unique_ptr<ConsoleBuffer>> buffers;
  std::vector<Redirect> redirects;

  void attach(DWORD handle_id, std::initializer_list<std::ostream*> streams) {
    const HANDLE handle = GetStdHandle(handle_id);
    if (!is_console(handle)) return;
    buffers.push_back(std::make_unique<ConsoleBuffer>(handle));
    for (std::ostream* s : streams) {
      s->flush();
      redirects.push_back({s, s->rdbuf(buffers.back().get())});
    }
  }
  ~Streams() {
    for (auto& r : redirects) {
      r.stream->flush();
      r.stream->rdbuf(r.saved);
    }
  }
};

Utf8Console::Utf8Console()
    : streams_(std::make_unique<Streams>()), saved_output_(GetConsoleOutputCP()), saved_input_(GetConsoleCP()) {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  DWORD mode = 0;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (GetConsoleMode(out, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    saved_mode_ = mode;
    mode_changed_ = true;
  }
  streams_->attach(STD_OUTPUT_HANDLE, {&std::cout});
  streams_->attach(STD_ERROR_HANDLE, {&std::cerr, &std::clog});
}

Utf8Console::~Utf8Console() {
  streams_.reset();
  if (saved_output_ != 0) SetConsoleOutputCP(saved_output_);
  if (saved_input_ != 0) SetConsoleCP(saved_input_);
  if (mode_changed_) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_mode_);
}

// A console shared with a shell (or a parent program) lists it too. A
// console without a window (a program started with CREATE_NO_WINDOW) has no
// one to read a prompt: waiting there would never end.
bool console_owned_alone() {
  if (!is_console(GetStdHandle(STD_INPUT_HANDLE)) || !is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return false;
  if (GetConsoleWindow() == nullptr) return false;
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_key() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD n = 0;
    if (!ReadConsoleInputW(in, &record, 1, &n)) return;
    if (n == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    // Shift, Ctrl or Alt alone (Alt+Tab to another window) is no answer.
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) return;
  }
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(narrow(args[i]));
  LocalFree(args);
  return out;
}

std::optional<std::string> environment(const char* name) {
  const std::wstring key = wide(name);
  const DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  GetEnvironmentVariableW(key.c_str(), value.data(), n);
  return narrow(value.c_str());
}

// A console that draws ANSI control sequences: not a file, a pipe or NUL
// (which _isatty counts as a terminal), nor a console too old for them.
bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void keep_freed_memory() {}

std::filesystem::path own_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) return std::filesystem::path(path.substr(0, n));
    path.resize(path.size() * 2);
  }
}

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr, to_child = nullptr, from_child = nullptr, child_out = nullptr;
  if (!CreatePipe(&child_in, &to_child, &inherit, 0)) throw error_at(last_error(), program);
  if (!CreatePipe(&from_child, &child_out, &inherit, 0)) {
    const int code = last_error();
    CloseHandle(child_in), CloseHandle(to_child);
    throw error_at(code, program);
  }
  // Our ends stay ours.
  SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = quoted_argument(program.wstring());
  for (const auto& a : args) command += L" " + quoted_argument(wide(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                      nullptr, nullptr, &startup, &info);
  const int code = started ? 0 : last_error();
  CloseHandle(child_in);
  CloseHandle(child_out);
  if (!started) {
    CloseHandle(to_child), CloseHandle(from_child);
    throw error_at(code, program);
  }
  CloseHandle(info.hThread);
  process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  input_ = reinterpret_cast<std::intptr_t>(to_child);
  output_ = reinterpret_cast<std::intptr_t>(from_child);
}

ChildProcess::~ChildProcess() {
  close_input();
  wait();
  if (output_ != -1) CloseHandle(reinterpret_cast<HANDLE>(output_));
  if (process_ != -1) CloseHandle(reinterpret_cast<HANDLE>(process_));
}

bool ChildProcess::write_line(const std::string& line) {
  if (input_ == -1) return false;
  const std::string data = line + "\n";
  DWORD written = 0;
  return WriteFile(reinterpret_cast<HANDLE>(input_), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

std::optional<std::string> ChildProcess::read_line() {
  for (;;) {
    auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (eof_ || output_ == -1) return std::nullopt;
    char chunk[4096];
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(output_), chunk, sizeof chunk, &n, nullptr) || n == 0)
      eof_ = true;
    else
      buffer_.append(chunk, n);
  }
}

void ChildProcess::close_input() {
  if (input_ != -1) CloseHandle(reinterpret_cast<HANDLE>(input_));
  input_ = -1;
}

std::string exit_cause(int status) {
  if (status <= 255) return "状态 " + std::to_string(status);
  // wait() keeps the low 16 bits of an exception code; crashes are 0xC000xxxx.
  char code[16];
  std::snprintf(code, sizeof code, "0xC000%04X", static_cast<unsigned>(status - 256));
  return std::string("异常代码 ") + code;
}

int ChildProcess::wait() {
  if (status_ || process_ == -1) return status_.value_or(-1);
  HANDLE h = reinterpret_cast<HANDLE>(process_);
  WaitForSingleObject(h, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(h, &code);
  // A crash ends with an exception code such as 0xC0000005.
  status_ = code > 255 ? 256 + static_cast<int>(code & 0xFFFF) : static_cast<int>(code);
  return *status_;
}

void ChildProcess::kill() {
  if (!status_ && process_ != -1) TerminateProcess(reinterpret_cast<HANDLE>(process_), 3);
}

}  // namespace well::os
