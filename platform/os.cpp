/*
 * Converts paths to and from UTF-8 and words system errors the same way on each platform, in a
 * message form that can be recognised again later.
 */
#include "os.h"

#include <cerrno>
#include <cstring>

namespace well::os {

// Goes through char8_t text, which the path class takes as UTF-8; from plain char, Windows would
// read it in the ANSI code page.
std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string to_utf8(const std::filesystem::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

// The C library's texts differ between platforms; these are the ones a user
// meets when a file cannot be written or read.
std::string reason(int code) {
  switch (code) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EPERM:
      return "Operation not permitted";
    case ENOSPC:
      return "No space left on device";
    case EROFS:
      return "Read-only file system";
    case EISDIR:
      return "Is a directory";
    case ENOTDIR:
      return "Not a directory";
    case EEXIST:
      return "File exists";
    case ENAMETOOLONG:
      return "File name too long";
    case EINVAL:
      return "Invalid argument";
    case EIO:
      return "Input/output error";
    case EMFILE:
      return "Too many open files";
    case EBUSY:
      return "Device or resource busy";
    case EXDEV:
      return "Invalid cross-device link";
#ifdef EDQUOT
    case EDQUOT:
      return "Disk quota exceeded";
#endif
    case EFBIG:
      return "File too large";
    case ENOMEM:
      return "Cannot allocate memory";
    default:
      return std::strerror(code);
  }
}

// Gives texts such as "[Errno 2] No such file or directory: 'x'". names_system_failure looks for
// this opening, so the two must change together.
OsError::OsError(int code_, const std::filesystem::path& path)
    : Error("[Errno " + std::to_string(code_) + "] " + reason(code_) + ": '" + to_utf8(path) + "'"), code(code_) {}

OsError error_at(int code, const std::filesystem::path& path) { return OsError(code, path); }

bool names_system_failure(const std::string& message) {
  for (std::size_t at = message.find("[Errno "); at != std::string::npos; at = message.find("[Errno ", at + 1)) {
    // The digits start 7 characters on, after "[Errno ". At least one digit and then "] " must
    // follow; otherwise the search goes on to the next occurrence, so the mark may stand anywhere
    // in the message.
    const std::size_t digits = at + 7, end = message.find_first_not_of("0123456789", digits);
    if (end != std::string::npos && end > digits && message.compare(end, 2, "] ") == 0) return true;
  }
  return false;
}

}  // namespace well::os
