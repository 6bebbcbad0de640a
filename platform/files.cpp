#include "files.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace well {

namespace fs = std::filesystem;

#ifdef _WIN32
const char* const kTextLineEnd = "\r\n";
#else
const char* const kTextLineEnd = "\n";
#endif

std::string to_platform_text(const std::string& text) {
  if (std::string(kTextLineEnd) == "\n") return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += kTextLineEnd;
    else out += c;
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
  if (!fs::exists(path, ec)) {
    throw std::runtime_error("[Errno 2] No such file or directory: '" + path.string() + "'");
  }
  if (fs::is_directory(path, ec)) {
    throw std::runtime_error("[Errno 21] Is a directory: '" + path.string() + "'");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("[Errno 13] Permission denied: '" + path.string() + "'");
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read '" + path.string() + "'");
  return ss.str();
}

void copy_file_with_mtime(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) {
    throw std::runtime_error("'" + from.string() + "' and '" + to.string() + "' are the same file");
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot copy '" + from.string() + "' to '" + to.string() + "': " + ec.message());
  auto mtime = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, mtime, ec);
  if (ec) throw std::runtime_error("cannot keep the modification time of '" + to.string() + "': " + ec.message());
}

void replace_file_atomically(const fs::path& link_or_target, const std::string& bytes) {
  std::error_code ec;
  // Replace the file a link points to, not the link itself.
  fs::path target = link_or_target;
  if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);
  if (ec) target = link_or_target;
  const auto old_status = fs::status(target, ec);
  std::random_device rd;
  fs::path tmp = target;
  tmp += ".tmp" + std::to_string(rd() % 1000000);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create '" + tmp.string() + "'");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      fs::remove(tmp, ec);
      throw std::runtime_error("cannot write '" + tmp.string() + "'");
    }
  }
  // The new file keeps the permissions the document had.
  if (fs::exists(old_status)) fs::permissions(tmp, old_status.permissions(), ec);
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw std::runtime_error("cannot replace '" + target.string() + "': " + ec.message());
  }
}

void write_text_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("[Errno 13] Permission denied: '" + path.string() + "'");
  const std::string bytes = to_platform_text(text);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

}  // namespace well
