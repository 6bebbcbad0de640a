// File system helpers with the guarantees the system needs: a byte-for-byte
// copy that keeps the modification time, a replace-by-rename write that never
// leaves a half-written document, and text files with the platform's line end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace well {

// "\r\n" on Windows, "\n" elsewhere.
extern const char* const kTextLineEnd;

// Converts "\n" line breaks to the platform's text line end.
std::string to_platform_text(const std::string& text);

bool path_exists(const std::filesystem::path& path);
std::optional<std::uintmax_t> file_size_of(const std::filesystem::path& path);

// Reads a whole file as bytes; raises std::runtime_error with a readable
// message ("[Errno 2] No such file or directory: 'x'") when it cannot.
std::string read_file_bytes(const std::filesystem::path& path);

// Copies bytes and modification time, replacing an existing target. Raises
// std::runtime_error when source and target are the same file or on failure.
void copy_file_with_mtime(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes to a temporary file in the same folder and renames it over the
// target, so the target is either the old or the new content.
void replace_file_atomically(const std::filesystem::path& target, const std::string& bytes);

// Writes a text file (UTF-8, no byte-order mark, platform line ends).
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace well
