// Files with the guarantees the system needs:
//  - AtomicFile: an output is written under a temporary name in its own
//    folder and moved over the final name only when complete, so no truncated
//    file ever stands under a final name and no temporary file stays behind;
//  - FileStamp: what a file was before a step, to tell a renewed output from
//    one an earlier run left behind;
//  - a byte-for-byte copy that keeps the modification time, and text files
//    with the platform's line end.
// Failures raise well::Error carrying the operating system's reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "os.h"

namespace well {

using os::kTextLineEnd;

// Converts "\n" line breaks to the platform's text line end.
std::string to_platform_text(const std::string& text);

bool path_exists(const std::filesystem::path& path);
std::optional<std::uintmax_t> file_size_of(const std::filesystem::path& path);

// Reads a whole file as bytes ("[Errno 2] No such file or directory: 'x'").
std::string read_file_bytes(const std::filesystem::path& path);

// When a written file reaches the storage device: before it takes its final
// name (EachFile), or later with many others through one os::FileSystemFlush
// (Together), which the writer must make before it counts on the files: a
// crash before it may leave any of them incomplete under its final name.
enum class Durability { EachFile, Together };

class AtomicFile {
 public:
  // Creates the temporary file beside the target.
  explicit AtomicFile(std::filesystem::path target, Durability durability = Durability::EachFile);
  // Removes the temporary file unless committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t size);
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  // Flushes to storage (or leaves that to a FileSystemFlush) and moves the
  // file over the target. With keep_permissions_of, the new file takes that
  // file's permissions.
  void commit(const std::optional<std::filesystem::path>& keep_permissions_of = std::nullopt);

  const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::optional<os::NewFile> file_;
  Durability durability_;
  bool committed_ = false;
};

// Writes bytes through an AtomicFile.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           Durability durability = Durability::EachFile);

// Replaces a document in place: follows a symbolic link to the file it names
// and keeps that file's permissions.
void replace_file_atomically(const std::filesystem::path& link_or_target, const std::string& bytes);

// Writes a text file (UTF-8, no byte-order mark, platform line ends).
void write_text_file(const std::filesystem::path& path, const std::string& text,
                     Durability durability = Durability::EachFile);

// Copies bytes and modification time, replacing an existing target. Fails
// when source and target are the same file.
void copy_file_with_mtime(const std::filesystem::path& from, const std::filesystem::path& to);

// What stands at a path: nothing, or a file of a size and modification time
// with an identity. A stamp taken after a step that differs from the one
// taken before means the step renewed the file.
struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};
  std::optional<std::uint64_t> identity;

  static FileStamp of(const std::filesystem::path& path);
  bool operator==(const FileStamp&) const = default;
};

}  // namespace well
