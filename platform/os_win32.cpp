// Windows twin of os.h: wide-character calls throughout, Windows error codes
// mapped to the errno values the messages are written in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>

#include "os.h"

namespace well::os {
namespace {

int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EIO;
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

Utf8Console::Utf8Console() : saved_output_(GetConsoleOutputCP()), saved_input_(GetConsoleCP()) {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (saved_output_ != 0) SetConsoleOutputCP(saved_output_);
  if (saved_input_ != 0) SetConsoleCP(saved_input_);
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

bool stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace well::os
