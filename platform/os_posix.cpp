// POSIX twin of os.h.
#include <fcntl.h>
#include <iconv.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os.h"

extern char** environ;

namespace well::os {

const char* const kTextLineEnd = "\n";

std::FILE* open_for_reading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

std::optional<std::string> gbk_to_utf8(std::string_view bytes) {
  // glibc's "GBK" is code page 936; its "GB18030" would refuse 0x80.
  const iconv_t converter = ::iconv_open("UTF-8", "GBK");
  if (converter == reinterpret_cast<iconv_t>(-1)) fail("无法转换 GBK 文本：系统没有 GBK 编码转换（iconv）");
  // A byte becomes at most three: 0x80 is U+20AC, two-byte characters lie in the BMP.
  std::string out(3 * bytes.size(), '\0');
  char* in = const_cast<char*>(bytes.data());
  char* to = out.data();
  std::size_t in_left = bytes.size(), out_left = out.size();
  const std::size_t done = ::iconv(converter, &in, &in_left, &to, &out_left);
  ::iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::tm local_time(std::time_t moment) {
  std::tm tm{};
  localtime_r(&moment, &tm);
  return tm;
}

int last_error() { return errno; }

NewFile::NewFile(const std::filesystem::path& path) : path_(path), handle_(-1) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw error_at(errno, path);
  handle_ = fd;
}

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void NewFile::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw error_at(n < 0 ? errno : ENOSPC, path_);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void NewFile::sync_and_close() {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  // Some file systems report a full disk only when the data is flushed.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int code = errno;
    ::close(fd);
    throw error_at(code, path_);
  }
  if (::close(fd) != 0) throw error_at(errno, path_);
}

void NewFile::close_for_later_flush() {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
#ifdef SYNC_FILE_RANGE_WRITE
  // Starts writing the file out now, while the program goes on, so the
  // flush that follows finds less to wait for (a hint: a refusal changes nothing).
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  if (::close(fd) != 0) throw error_at(errno, path_);
}

FileSystemFlush::FileSystemFlush(const std::filesystem::path& folder) : folder_(folder) {
  // The error of a write is reported to descriptors opened before it failed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw error_at(errno, folder);
  handle_ = fd;
}

FileSystemFlush::~FileSystemFlush() { ::close(static_cast<int>(handle_)); }

void FileSystemFlush::flush() {
  if (::syncfs(static_cast<int>(handle_)) != 0) throw error_at(errno, folder_);
}

void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throw error_at(errno, to);
}

std::optional<std::uint64_t> file_identity(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
}

FileLock::FileLock(const std::filesystem::path& path) {
  // Never through a link: the lock file is the batch's own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) throw error_at(errno, path);
  handle_ = fd;
  int result;
  while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) {
    held_ = true;
  } else if (errno != EWOULDBLOCK) {
    const int code = errno;
    ::close(fd);
    handle_ = -1;
    throw error_at(code, path);
  }
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // releases the lock
}

// POSIX terminals take UTF-8 bytes as they are.
struct Utf8Console::Streams {};
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

// A terminal window outlives the programs started in it.
bool console_owned_alone() { return false; }
void wait_for_key() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void keep_freed_memory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

PixelMemory allocate_pixel_memory(std::size_t bytes) {
  // Transparent huge pages are 2 MB where the kernel offers them for the
  // asking (madvise). A tail in small pages costs a page fault per 4 KB, up
  // to 512 of them, so the block is rounded up to whole large pages where
  // that adds at most an eighth to it; otherwise only the whole large pages
  // inside it are asked for, and it takes no more memory than its size.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  void* block = nullptr;
  if (bytes < 2 * kLargePage) return PixelMemory(static_cast<unsigned char*>(std::malloc(bytes)));
  const std::size_t rounded_up = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const std::size_t size = rounded_up - bytes <= bytes / 8 ? rounded_up : bytes;
  if (::posix_memalign(&block, kLargePage, size) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(block, size / kLargePage * kLargePage, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
  return PixelMemory(static_cast<unsigned char*>(block));
}

std::filesystem::path own_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

namespace {

const char* signal_name(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGKILL:
      return "SIGKILL";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTERM:
      return "SIGTERM";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    case SIGSYS:
      return "SIGSYS";
    default:
      return nullptr;
  }
}

}  // namespace

std::string exit_cause(int status) {
  if (status <= 255) return "状态 " + std::to_string(status);
  const int signal = status - 256;
  const char* name = signal_name(signal);
  return "信号 " + (name ? std::string(name) : std::to_string(signal));
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) throw error_at(errno, program);
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(to_child[0]), ::close(to_child[1]);
    throw error_at(code, program);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int code = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (code != 0) {
    ::close(to_child[1]), ::close(from_child[0]);
    throw error_at(code, program);
  }
  process_ = pid;
  input_ = to_child[1];
  output_ = from_child[0];
}

ChildProcess::~ChildProcess() {
  close_input();
  wait();
  if (output_ >= 0) ::close(static_cast<int>(output_));
}

bool ChildProcess::write_line(const std::string& line) {
  if (input_ < 0) return false;
  const std::string data = line + "\n";
  std::size_t done = 0;
  // A child that is gone must not end us with SIGPIPE.
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  while (done < data.size()) {
    const ssize_t n = ::write(static_cast<int>(input_), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  timespec zero{};
  while (sigtimedwait(&pipe_signal, nullptr, &zero) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return done == data.size();
}

std::optional<std::string> ChildProcess::read_line() {
  for (;;) {
    const auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (eof_ || output_ < 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::read(static_cast<int>(output_), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      eof_ = true;
    else
      buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildProcess::close_input() {
  if (input_ >= 0) ::close(static_cast<int>(input_));
  input_ = -1;
}

int ChildProcess::wait() {
  if (status_ || process_ < 0) return status_.value_or(-1);
  int raw = 0;
  while (::waitpid(static_cast<pid_t>(process_), &raw, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 256 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return *status_;
}

void ChildProcess::kill() {
  if (!status_ && process_ > 0) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

}  // namespace well::os
