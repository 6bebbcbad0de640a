#include "files.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace well {

namespace fs = std::filesystem;

std::string to_platform_text(const std::string& text) {
  if (std::string_view(kTextLineEnd) == "\n") return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += kTextLineEnd;
    else
      out += c;
  }
  return out;
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::optional<std::uintmax_t> file_size_of(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

std::string read_file_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) throw os::error_at(ENOENT, path);
  if (fs::is_directory(path, ec)) throw os::error_at(EISDIR, path);
  std::FILE* in = nullptr;
  in = os::open_for_reading(path);
  if (in == nullptr) throw os::error_at(errno, path);
  std::string bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(in) != 0;
  const int code = errno;
  std::fclose(in);
  if (failed) throw os::error_at(code != 0 ? code : EIO, path);
  return bytes;
}

namespace {

fs::path temporary_beside(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  fs::path temp = target;
  temp.replace_filename(
      os::from_utf8("." + os::to_utf8(target.filename()) + "." + std::to_string(random() % 1000000000) + ".tmp"));
  return temp;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, Durability durability) : target_(std::move(target)), durability_(durability) {
  // A directory in the final place would take the rename; say so before writing.
  std::error_code ec;
  if (fs::is_directory(target_, ec)) throw os::error_at(EISDIR, target_);
  for (int attempt = 0;; ++attempt) {
    temp_ = temporary_beside(target_);
    try {
      file_.emplace(temp_);
      return;
    } catch (const os::OsError& e) {
      // Name the file the user asked for, not our temporary one.
      if (attempt >= 8 || e.code != EEXIST) throw os::error_at(e.code, target_);
    }
  }
}

AtomicFile::~AtomicFile() {
  if (committed_) return;
  file_.reset();
  std::error_code ec;
  fs::remove(temp_, ec);
}

void AtomicFile::write(const void* data, std::size_t size) {
  try {
    file_->write(data, size);
  } catch (const os::OsError& e) {
    throw os::error_at(e.code, target_);
  }
}

void AtomicFile::commit(const std::optional<fs::path>& keep_permissions_of) {
  try {
    if (durability_ == Durability::EachFile)
      file_->sync_and_close();
    else
      file_->close_for_later_flush();
  } catch (const os::OsError& e) {
    throw os::error_at(e.code, target_);
  }
  file_.reset();
  if (keep_permissions_of) {
    std::error_code ec;
    const auto status = fs::status(*keep_permissions_of, ec);
    if (!ec && fs::exists(status)) fs::permissions(temp_, status.permissions(), ec);
  }
  os::replace(temp_, target_);
  committed_ = true;
}

void write_file_atomically(const fs::path& target, std::string_view bytes, Durability durability) {
  AtomicFile file(target, durability);
  file.write(bytes);
  file.commit();
}

void replace_file_atomically(const fs::path& link_or_target, const std::string& bytes) {
  std::error_code ec;
  // Replace the file a link points to, not the link itself.
  fs::path target = link_or_target;
  if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);
  if (ec) target = link_or_target;
  AtomicFile file(target);
  file.write(bytes);
  file.commit(target);
}

void write_text_file(const fs::path& path, const std::string& text, Durability durability) {
  write_file_atomically(path, to_platform_text(text), durability);
}

void copy_file_with_mtime(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) {
    throw Error("'" + os::to_utf8(from) + "' and '" + os::to_utf8(to) + "' are the same file");
  }
  const std::string bytes = read_file_bytes(from);
  AtomicFile file(to);
  file.write(bytes);
  file.commit(from);
  const auto mtime = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, mtime, ec);
  if (ec) throw Error("cannot keep the modification time of '" + os::to_utf8(to) + "': " + ec.message());
}

FileStamp FileStamp::of(const fs::path& path) {
  FileStamp stamp;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return stamp;
  stamp.exists = true;
  if (fs::is_regular_file(status)) stamp.size = fs::file_size(path, ec);
  stamp.modified = fs::last_write_time(path, ec);
  stamp.identity = os::file_identity(path);
  return stamp;
}

}  // namespace well
