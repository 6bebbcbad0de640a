// A folder of its own for a benchmark under the system's temporary folder,
// made empty at construction and removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace well::bench {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) : dir_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace well::bench
