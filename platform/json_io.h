// The well data document as JSON: reading with member order and integer vs
// real kept, the write-back form (two-space indent, non-ASCII as itself), and
// the way a document value is shown in files and messages.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace well {

using Json = nlohmann::ordered_json;

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses UTF-8 JSON text. A byte-order mark, invalid UTF-8 or invalid JSON
// raise JsonError with a readable message.
Json parse_json_text(const std::string& text);

// Reads and parses a file. A missing or unreadable file raises JsonError
// ("[Errno 2] No such file or directory: 'x'" style message).
Json load_json_file(const std::filesystem::path& path);

// As load_json_file, but the top level must be an object.
Json load_json_object(const std::filesystem::path& path);

// The write-back form: indent 2, non-ASCII as itself, "{}" / "[]" for empty
// containers, no line break at the end. Lines are joined by "\n"; callers
// writing a text file convert to the platform's line end.
std::string dump_json_pretty(const Json& value);

// A value as the system prints it "as read": 500, 500.0, None, True, False,
// text as its characters; containers in a compact Python-like form.
std::string py_str(const Json& value);

// The type name a document value has once read (NoneType, bool, int, float,
// str, list, dict), as failure texts name it.
std::string py_type_name(const Json& value);

// True when the value is a given value: present, not null, not empty text,
// not the text "null" in any letter case.
bool is_given(const Json* value);

}  // namespace well
