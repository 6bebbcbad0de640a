/*
 * Reads JSON text into ordered documents, refusing what could not be kept unchanged, and turns
 * values back into text for files and messages. Reading runs through parse_json_text: byte-order
 * mark, nesting depth, the parser itself, then the integer range, each failure raised as a
 * JsonError. The file loaders put read_document_bytes in front of it, which checks kind and size
 * before opening. On the way out, dump_pretty writes JSON syntax and as_read the console's form;
 * both recurse through containers and share scalar_text for integers. No state outlives a call.
 */
#include "json_io.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "files.h"
#include "numfmt.h"
#include "os.h"

namespace well {
namespace {

// Walks the text as unsigned char so that UTF-8 bytes from 0x80 up are not taken for control
// characters by the test below 0x20 and pass through as they are.
std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string scalar_text(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // Tested before real_form, which would spell these values "nan" and "inf" instead of the
      // forms wanted here.
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
      return real_form(d);
    }
    case Json::value_t::string:
      return json_string(v.get_ref<const std::string&>());
    default:
      return v.dump();
  }
}

// Writes the value from the current position on; the caller has already put the padding and the
// key there. The indent argument is the column of the closing bracket, and members stand two
// further in: for {"a":[1]} the list is written with indent 2, its 1 at column 4 and its ] at
// column 2.
void dump_pretty(const Json& v, int indent, std::string& out) {
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      out += pad + json_string(it.key()) + ": ";
      dump_pretty(it.value(), indent + 2, out);
    }
    out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
  } else if (v.is_array()) {
    if (v.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ",\n";
      first = false;
      out += pad;
      dump_pretty(e, indent + 2, out);
    }
    out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
  } else {
    out += scalar_text(v);
  }
}

std::string quoted_text(const std::string& s) {
  const bool has_single = s.find('\'') != std::string::npos;
  const bool has_double = s.find('"') != std::string::npos;
  // Double quotes are chosen only when they save escaping: it's becomes "it's", while a text
  // holding both kinds stays in single quotes with its single quotes escaped.
  const char q = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, q);
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == q)
      out += std::string("\\") + q;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out + q;
}

// Inside a container text is quoted, while as_read alone gives it bare. The two functions call
// each other down through nested containers.
std::string quoted_value(const Json& v) {
  return v.is_string() ? quoted_text(v.get_ref<const std::string&>()) : as_read(v);
}

// Nesting depth check on the raw text, before any recursive code sees it.
void check_depth(const std::string& text) {
  int depth = 0;
  // Brackets inside a string do not count as nesting, and the escaped flag keeps the quote of \"
  // from ending the string.
  bool in_string = false, escaped = false;
  std::size_t line = 1, column = 0;
  for (char c : text) {
    ++column;
    if (c == '\n') ++line, column = 0;
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{') {
      // 256 open brackets pass; the 257th is refused at its own position.
      if (++depth > kMaxJsonDepth) {
        throw JsonError("JSON嵌套层数超过上限 " + std::to_string(kMaxJsonDepth) + " 层 (第" + std::to_string(line) +
                        "行第" + std::to_string(column) + "列)");
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// An integer literal that fits no 64-bit integer would be read as a real and
// written back changed (1180591620717411303424 as 1.1805916207174113e+21): such
// a document is refused, naming the member. Runs on text the parser accepted.
class IntegerRangeCheck {
 public:
  // Keeps only a reference: the text must outlive the check.
  explicit IntegerRangeCheck(const std::string& text) : text_(text) {}

  // Follows the brackets with a stack of frames so that a refused number can be named. In
  // {"a":[1,99999999999999999999]} the object's frame takes the key a, the list's frame starts at
  // index 0, the comma raises it to 1, and the error names a[1].
  void run() {
    // The parser takes a NUL byte for the end of the text: so does this scan.
    for (pos_ = 0; pos_ < text_.size() && text_[pos_] != '\0'; ++pos_) {
      const char c = text_[pos_];
      if (c == '"') {
        // Both readers stop on the last character of their token, since the loop's own step moves
        // past it. A string is consumed whole, so digits, commas and brackets within it are never
        // seen here.
        read_string();
      } else if (c == '{' || c == '[') {
        frames_.push_back({c == '{', true, "", 0});
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        read_number();
      } else if (frames_.empty()) {
        continue;  // only inside a container do the separators below occur
      } else if (c == '}' || c == ']') {
        frames_.pop_back();
      } else if (c == ':') {
        frames_.back().expect_key = false;
      } else if (c == ',') {
        if (frames_.back().is_object)
          frames_.back().expect_key = true;
        else
          ++frames_.back().index;
      }
    }
  }

 private:
  // One open container. For an object, expect_key tells a member name from a text value, and key
  // holds the latest name as spelled in the document, escapes not decoded; index counts only in a
  // list.
  struct Frame {
    bool is_object;
    bool expect_key;
    std::string key;
    std::size_t index;
  };

  void read_string() {
    const std::size_t start = ++pos_;
    for (; pos_ < text_.size() && text_[pos_] != '"'; ++pos_)
      if (text_[pos_] == '\\') ++pos_;
    if (!frames_.empty() && frames_.back().is_object && frames_.back().expect_key)
      frames_.back().key = text_.substr(start, pos_ - start);
  }

  void read_number() {
    const std::size_t start = pos_;
    bool integer = true;
    while (pos_ + 1 < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[pos_ + 1]) != std::string_view::npos) {
      ++pos_;
      if (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E') integer = false;
    }
    // A number with a point or an exponent is a real and is not checked here.
    if (!integer) return;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_ + 1;
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    // Signed is tried first, then unsigned for numbers without a minus, so the accepted range runs
    // from -9223372036854775808 to 18446744073709551615.
    if (std::from_chars(first, last, signed_value).ec == std::errc() ||
        (*first != '-' && std::from_chars(first, last, unsigned_value).ec == std::errc()))
      return;
    throw JsonError("整数 " + std::string(first, last) + " 超出 64 位整数范围，无法原样保存（成员 " + path() +
                    "）：请把它写成文本或实数");
  }

  std::string path() const {
    std::string out;
    for (const Frame& f : frames_) {
      if (f.is_object)
        out += (out.empty() ? "" : ".") + f.key;
      else
        out += "[" + std::to_string(f.index) + "]";
    }
    return out.empty() ? "（顶层）" : out;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
};

// What the parser found wrong, in the user's words. The parser's own text
// may quote the raw bytes it read, which need not be valid UTF-8: it is
// never shown.
std::string reason_of(const std::string& parser_text) {
  // The order of the tests matters, as the first match wins. "unexpected end of input" contains
  // "expected end of input", and "while parsing object" is the start of the key and separator
  // forms, so the longer ones come first. Specific causes precede the "while parsing" context that
  // the same message may carry. The matching rests on the parser library's wording; an unknown
  // text ends in the general answer.
  const auto has = [&](const char* part) { return parser_text.find(part) != std::string::npos; };
  if (has("ill-formed UTF-8") || has("invalid UTF-8")) return "文本不是有效的 UTF-8 编码";
  if (has("control character")) return "文本中有未转义的控制字符（如换行或制表符）";
  if (has("number overflow")) return "数字超出可表示的范围";
  if (has("unexpected end of input")) return "文档在此处意外结束（缺少 }、] 或引号？）";
  if (has("expected end of input")) return "文档结束后还有多余的内容";
  if (has("invalid number") || has("invalid literal; last read: '-")) return "数字的写法无效";
  if (has("while parsing object key")) return "此处应为用双引号括起的成员名";
  if (has("while parsing object separator")) return "成员名之后应为冒号";
  if (has("while parsing object")) return "对象中此处应为逗号或 }";
  if (has("while parsing array")) return "列表中此处应为逗号或 ]";
  if (has("invalid string")) return "文本的写法无效（转义字符有误？）";
  if (has("while parsing value")) return "此处应为一个值（数字、\"文本\"、true、false、null、对象或列表）";
  return "语法错误";
}

// "JSON 格式错误（第1行第88列）：…", the column counted in characters.
std::string syntax_error_text(const std::string& text, std::size_t byte, const std::string& parser_text) {
  // The parser's byte position counts from 1, so the offending byte itself is left out: for [1,]
  // it reports 4, three bytes are passed, and the column is 4. The upper bound covers a position
  // past the end of the text.
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      // UTF-8 continuation bytes (10xxxxxx) do not advance the column, so a three-byte Chinese
      // character counts once.
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "JSON 格式错误（第" + std::to_string(line) + "行第" + std::to_string(column) + "列）：" +
         reason_of(parser_text);
}

}  // namespace

Json parse_json_text(const std::string& text) {
  // Tested here because the parser would skip the mark without a word.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    throw JsonError("文档以 UTF-8 字节顺序标记（BOM）开头：请另存为不带 BOM 的 UTF-8 文本");
  }
  // Must come before the parse, and the integer check after it: the first bounds the nesting the
  // parser meets, the second relies on well-formed text.
  check_depth(text);
  try {
    Json doc = Json::parse(text);
    IntegerRangeCheck(text).run();
    return doc;
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonError(syntax_error_text(text, e.byte, e.what()));
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double, such as 1e999, arrives here: the library raises it as
    // out_of_range, which carries no byte position.
    throw JsonError("JSON 格式错误：" + reason_of(e.what()));
  }
}

std::string read_document_bytes(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  // Checked before opening: a pipe would block the open, a device never end.
  std::error_code ec;
  // With the error code a missing file does not throw here. Missing files and directories pass
  // both tests below and are left to read_file_bytes to report.
  const fs::file_status status = fs::status(path, ec);
  const std::string shown = "'" + os::to_utf8(path) + "'";
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
    throw JsonError(shown + " 不是普通文件（设备、管道或套接字），不能作为井数据文档读取");
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    // A file of exactly 16777216 bytes is still accepted. If the size cannot be had, the limit is
    // not applied and the read goes ahead.
    if (!ec && size > kMaxDocumentBytes) {
      throw JsonError("文档 " + shown + " 有 " + std::to_string(size) + " 字节，超过井数据文档的上限 " +
                      std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MB");
    }
  }
  return read_file_bytes(path);
}

Json load_json_file(const std::filesystem::path& path) { return parse_json_text(read_document_bytes(path)); }

Json parse_json_object(const std::string& text) {
  Json doc = parse_json_text(text);
  if (!doc.is_object()) throw JsonError("文档顶层应为对象，实际为" + describe_kind(doc));
  return doc;
}

Json load_json_object(const std::filesystem::path& path) { return parse_json_object(read_document_bytes(path)); }

std::string dump_json_pretty(const Json& value) {
  std::string out;
  dump_pretty(value, 0, out);
  return out;
}

// Text at the top level comes out bare, inside a container quoted: {"a":["x",null]} gives {'a':
// ['x', None]}. Integers take the default branch.
std::string as_read(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "None";
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::number_float:
      return real_form(v.get<double>());
    case Json::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ", ";
        first = false;
        out += quoted_value(e);
      }
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        out += quoted_text(it.key()) + ": " + quoted_value(it.value());
      }
      return out + "}";
    }
    default:
      return scalar_text(v);
  }
}

std::string describe_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "空值 null";
    case Json::value_t::boolean:
      return std::string("布尔值 ") + (v.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "数字 " + scalar_text(v);
    case Json::value_t::string:
      // Shown in JSON form, so a line break or quote within the text appears escaped and the
      // message stays on one line.
      return "文本 " + json_string(v.get_ref<const std::string&>());
    case Json::value_t::array:
      return "列表";
    case Json::value_t::object:
      return "对象";
    default:
      return "未知值";
  }
}

std::string describe_kind(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::array:
    case Json::value_t::object:
      // These three descriptions hold nothing of the content, so they can be shared with
      // describe_value.
      return describe_value(v);
    case Json::value_t::boolean:
      return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "数字";
    case Json::value_t::string:
      return "文本";
    default:
      return "未知值";
  }
}

bool same_value(const Json& a, const Json& b) {
  // Integers read as unsigned and integers set by the program are the same form.
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  // Needed before the final comparison, because the library's == converts between number types: 5
  // and 5.0 would pass as equal.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Members are compared pairwise in document order, so {"a":1,"b":2} and {"b":2,"a":1} differ.
    // The size test above keeps j within b.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !same_value(i.value(), j.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (!same_value(a[k], b[k])) return false;
    return true;
  }
  return a == b;
}

// Blanks are not trimmed, so " " counts as given, as do 0, false and empty containers; "NULL" does
// not.
bool is_given(const Json* value) {
  if (value == nullptr || value->is_null()) return false;
  if (value->is_string()) {
    std::string s = value->get<std::string>();
    if (s.empty()) return false;
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "null") return false;
  }
  return true;
}

}  // namespace well
