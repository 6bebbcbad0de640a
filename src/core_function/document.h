// Reading the well data document: members by name, the document's notion of
// a switch or text that is "set", and values whose failures name the member
// and say what was expected:
//   "wellboreStructure.holeSections[2].diameter_mm 应为数字，实际为文本 \"abc\""
// List entries are counted from 0, as JSON paths count them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "json_io.h"

namespace well {

// A member of an object, or nullptr when absent (or when `object` is none).
const Json* member(const Json& object, std::string_view key);

// Null, false, 0, empty text and empty containers count as not set.
bool is_set(const Json* value);
inline bool is_set(const Json& value) { return is_set(&value); }

// Where a value stands in the document, for messages.
class DocPath {
 public:
  DocPath() = default;
  explicit DocPath(std::string root) : text_(std::move(root)) {}
  DocPath operator/(std::string_view key) const;
  DocPath operator[](std::size_t index) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// How a failure shows the value it found: as it is, or by its kind only
// where the value may be a secret (legendConfig may hold the access code).
enum class Shown { Value, KindOnly };

// "{path} 应为{expected}，实际为{what the value is}"
[[noreturn]] void fail_expected(const DocPath& path, std::string_view expected, const Json& actual,
                                Shown shown = Shown::Value);
// "{path} 缺少 '{key}' 字段" ("文档缺少 '{key}' 字段" at the top level): an
// entry that lacks a member it needs is named, never left out in silence.
[[noreturn]] void fail_missing(const DocPath& path, std::string_view key);

// The member `key` of an object at `path`, which must be there.
const Json& required_member(const Json& object, const DocPath& path, std::string_view key);
// A member the entry needs as a number: there, and a number or a text that
// reads as one (null fails: "{path}.{key} 应为数字，实际为空值 null").
double required_number(const Json& object, const DocPath& path, std::string_view key);
// The value as an object or list, or a failure naming what it is.
const Json& expect_object(const Json& value, const DocPath& path, Shown shown = Shown::Value);
const Json& expect_list(const Json& value, const DocPath& path);

// A number given as a JSON number or as text that reads as one.
double number_or_numeric_text(const Json& value, const DocPath& path);

}  // namespace well
