/*
 * Looks up members of the JSON document and turns wrong kinds or absent members into failures that
 * name their place. Lookups return pointers or references into the caller's Json, so that object
 * must outlive them. A DocPath is built alongside each descent and is only read when a failure is
 * worded.
 */
#include "document.h"

#include "numfmt.h"

namespace well {

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_set(const Json* v) {
  if (v == nullptr || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  // Text counts by emptiness alone, so "0" and "false" are set although the number 0 and the
  // boolean false are not.
  return !v->empty();
}

DocPath DocPath::operator/(std::string_view key) const {
  // An empty path is the top level, so the first key gets no leading dot.
  return DocPath(text_.empty() ? std::string(key) : text_ + "." + std::string(key));
}

DocPath DocPath::operator[](std::size_t index) const { return DocPath(text_ + "[" + std::to_string(index) + "]"); }

void fail_expected(const DocPath& path, std::string_view expected, const Json& actual, Shown shown) {
  const std::string where = path.text().empty() ? "文档顶层" : path.text();
  fail(where + " 应为" + std::string(expected) + "，实际为" +
       (shown == Shown::Value ? describe_value(actual) : describe_kind(actual)));
}

void fail_missing(const DocPath& path, std::string_view key) {
  fail((path.text().empty() ? "文档" : path.text() + " ") + "缺少 '" + std::string(key) + "' 字段");
}

const Json& required_member(const Json& object, const DocPath& path, std::string_view key) {
  // The kind is checked first because member gives nullptr for a non-object too, which would be
  // reported as a missing field.
  const Json* v = member(expect_object(object, path), key);
  if (v == nullptr) fail_missing(path, key);
  return *v;
}

double required_number(const Json& object, const DocPath& path, std::string_view key) {
  return number_or_numeric_text(required_member(object, path, key), path / key);
}

const Json& expect_object(const Json& value, const DocPath& path, Shown shown) {
  if (!value.is_object()) fail_expected(path, "对象", value, shown);
  return value;
}

const Json& expect_list(const Json& value, const DocPath& path) {
  if (!value.is_array()) fail_expected(path, "列表", value);
  return value;
}

double number_or_numeric_text(const Json& value, const DocPath& path) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (auto v = parse_number(value.get_ref<const std::string&>())) return *v;
  }
  // Null, booleans and text that parse_number rejects all end here.
  fail_expected(path, "数字", value);
}

}  // namespace well
