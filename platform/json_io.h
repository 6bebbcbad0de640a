// The well data document as JSON: reading with member order and integer vs
// real kept, the write-back form (two-space indent, non-ASCII as itself), and
// the way a document value is shown in files and messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "error.h"

namespace well {

using Json = nlohmann::ordered_json;

struct JsonError : Error {
  using Error::Error;
};

// Documents nested deeper than this are refused: no document of the system
// needs more than a handful of levels, and unbounded nesting would exhaust
// the stack of every recursive reader and writer.
inline constexpr int kMaxJsonDepth = 256;

// A well data document is a few kilobytes; even 10,000 strata make about a
// megabyte. Larger files are refused before they are read.
inline constexpr std::uintmax_t kMaxDocumentBytes = 16 * 1024 * 1024;

// Parses UTF-8 JSON text. A byte-order mark, invalid UTF-8, invalid JSON or
// nesting beyond kMaxJsonDepth raise JsonError with a readable message.
Json parse_json_text(const std::string& text);

// As parse_json_text, but the top level must be an object; a top level of
// another kind is described by its kind only (the text may be any file).
Json parse_json_object(const std::string& text);

// The bytes of a document file. A device, pipe or socket, or a file over
// kMaxDocumentBytes, raises JsonError before anything is read; a missing or
// unreadable file raises the system's error.
std::string read_document_bytes(const std::filesystem::path& path);

// Reads and parses a file. A missing or unreadable file raises an error
// ("[Errno 2] No such file or directory: 'x'" style message); a device, pipe
// or socket, or a file over kMaxDocumentBytes, raises JsonError before
// anything is read.
Json load_json_file(const std::filesystem::path& path);

// As load_json_file, but the top level must be an object (parse_json_object).
Json load_json_object(const std::filesystem::path& path);

// The write-back form: indent 2, non-ASCII as itself, "{}" / "[]" for empty
// containers, no line break at the end. Lines are joined by "\n"; callers
// writing a text file convert to the platform's line end.
std::string dump_json_pretty(const Json& value);

// A value as the system prints it "as read": 500, 500.0, None, True, False,
// text as its characters; containers in the compact form of the console
// ({'fill': True}).
std::string as_read(const Json& value);

// What a value is, for failure texts: "文本 \"abc\"", "数字 5", "空值 null",
// "布尔值 true", "列表", "对象".
std::string describe_value(const Json& value);
// What kind of value it is, without the value: "文本", "数字", "空值 null",
// "布尔值", "列表", "对象". For a value that may hold a secret (the access
// code) or that is no well document at all.
std::string describe_kind(const Json& value);

// Whether two values are the same to the letter: types (integer or real)
// and member order included.
bool same_value(const Json& a, const Json& b);

// True when the value is a given value: present, not null, not empty text,
// not the text "null" in any letter case.
bool is_given(const Json* value);

}  // namespace well
