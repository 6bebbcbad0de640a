// The operating system below the program, in one portable form. Every call
// that differs between POSIX and Windows lives behind this header; its twins
// are os_posix.cpp and os_win32.cpp.
//
// Paths are std::filesystem paths holding UTF-8 on every platform (u8path
// semantics); failures raise well::Error with the reason in the same words on
// both platforms: "[Errno 28] No space left on device: 'x.csv'".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace well::os {

// A path from UTF-8 text, and back. Plain std::string conversions would use
// the ANSI code page on Windows, so every text that becomes a path passes
// through here.
std::filesystem::path from_utf8(const std::string& text);
std::string to_utf8(const std::filesystem::path& path);

// The line end of text files: "\r\n" on Windows, "\n" elsewhere.
extern const char* const kTextLineEnd;

// Opens a file for reading in binary mode (a C stream, for libraries that
// read through one); nullptr and errno set when it cannot be opened.
std::FILE* open_for_reading(const std::filesystem::path& path);

// Memory for the pixels of a picture strip, uncleared; null when there is
// not enough. Large blocks are asked for in the system's large pages where
// it has them: a fresh page costs a fault when first written, and a strip
// of millions of pixels would otherwise take thousands of them.
struct PixelMemoryFree {
  void operator()(unsigned char* p) const { std::free(p); }
};
using PixelMemory = std::unique_ptr<unsigned char[], PixelMemoryFree>;
PixelMemory allocate_pixel_memory(std::size_t bytes);

// Text in the Chinese Windows code page 936 (GBK) as UTF-8; none when the
// bytes are not GBK. Raises Error when the system cannot convert from GBK at
// all. Both twins read the code page as Windows defines it (0x80 is the euro
// sign, GB18030's four-byte forms are not in it), except its user-defined
// areas, which only Windows maps (to private-use characters).
std::optional<std::string> gbk_to_utf8(std::string_view bytes);

// The local calendar time of a moment.
std::tm local_time(std::time_t moment);

// errno-style code of the last failed call; Windows codes are mapped to the
// errno value with the same meaning.
int last_error();
// The reason for an errno-style code, in the same words on every platform.
std::string reason(int code);
// A failed call on a path: "[Errno {code}] {reason}: '{path}'".
struct OsError : Error {
  OsError(int code, const std::filesystem::path& path);
  int code;
};
OsError error_at(int code, const std::filesystem::path& path);
// Whether a failure text carries such an error ("[Errno 28] ..."): the
// failure came from the system (a full disk, a file taken away), not from
// what the program was given.
bool names_system_failure(const std::string& message);

// A new file opened for writing. Creating fails when the name exists.
class NewFile {
 public:
  explicit NewFile(const std::filesystem::path& path);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void write(const void* data, std::size_t size);
  // Flushes to the storage device and closes.
  void sync_and_close();
  // Closes without a flush of its own where a FileSystemFlush can flush it
  // later together with other files; where none can (Windows), flushes
  // first as sync_and_close does.
  void close_for_later_flush();

 private:
  std::filesystem::path path_;
  std::intptr_t handle_;
};

// The files written on the file system that holds `folder` from construction
// on, flushed to the storage device together by one call (POSIX syncfs),
// which raises the error of any of their writes that failed since. Where
// there is no such flush (Windows: it needs administrator rights) each file
// was flushed as it closed, and flush() does nothing.
class FileSystemFlush {
 public:
  explicit FileSystemFlush(const std::filesystem::path& folder);
  ~FileSystemFlush();
  FileSystemFlush(const FileSystemFlush&) = delete;
  FileSystemFlush& operator=(const FileSystemFlush&) = delete;

  void flush();

 private:
  std::filesystem::path folder_;
  std::intptr_t handle_ = -1;
};

// Moves `from` over `to` in one step, replacing `to`.
void replace(const std::filesystem::path& from, const std::filesystem::path& to);

// A number that tells one file from another on the same volume (inode or
// file index), or nullopt when nothing exists at the path.
std::optional<std::uint64_t> file_identity(const std::filesystem::path& path);

// An exclusive lock on a file (created when absent), held until the object
// is destroyed. The system drops it with the process that holds it, so a
// program that crashed leaves no stuck lock. Raises OsError when the file
// cannot be opened.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False when another process holds the lock.
  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;
  bool held_ = false;
};

// Console text is UTF-8 until the guard is destroyed; a Windows console
// also interprets ANSI control sequences (the batch progress bar) meanwhile.
// On a Windows console window std::cout, std::cerr and std::clog write
// UTF-16 characters (WriteConsoleW), which every console shows rightly
// whatever its code page; redirected to a file or a pipe they stay UTF-8
// bytes.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
  unsigned saved_output_ = 0, saved_input_ = 0;
  unsigned long saved_mode_ = 0;  // Windows console mode before, when changed
  bool mode_changed_ = false;
};

// Whether the program is alone on a console window with its input and output
// on it: the window was opened for it (a double-click or a document dropped
// on it in Explorer) and closes when it ends. Never so when started from a
// shell or with the input or output redirected; never on POSIX.
bool console_owned_alone();
// Waits for a key pressed in the console (keys typed before do not count).
void wait_for_key();

// The command-line arguments as UTF-8 (on Windows from the wide command line).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// An environment variable as UTF-8; nullopt when unset.
std::optional<std::string> environment(const char* name);

// Whether the standard output is a terminal (for live progress).
bool stdout_is_terminal();

// A long-lived process that allocates and frees large pictures again and
// again keeps the freed memory instead of returning it to the system and
// faulting it in anew each time (no effect where the allocator has no such
// setting).
void keep_freed_memory();

// The running program's own file.
std::filesystem::path own_executable();

// How a child process ended, in words, from its status as
// ChildProcess::wait() gives it: "状态 3", "信号 SIGSEGV" (POSIX),
// "异常代码 0xC0000005" (Windows).
std::string exit_cause(int status);

// A child process whose standard input and output are pipes to us; its
// standard error is ours. It runs in a process group of its own, so the
// user's Ctrl+C reaches only us and we decide what becomes of it.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Closes its input and waits for it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the child no longer reads.
  bool write_line(const std::string& line);
  // The next line it wrote, without the line end; none once its output ends.
  std::optional<std::string> read_line();
  void close_input();
  // Its exit status; one that died of a signal or crashed gives a status
  // above 255 (256 + signal on POSIX, 256 + the exception code's low 16
  // bits on Windows).
  int wait();
  void kill();

 private:
  std::intptr_t process_ = -1;
  std::intptr_t input_ = -1, output_ = -1;
  std::string buffer_;
  bool eof_ = false;
  std::optional<int> status_;
};

}  // namespace well::os
