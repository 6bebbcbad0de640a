#include "extractor_support.h"

#include <algorithm>
#include <cmath>

#include "files.h"

namespace well {

void run_extractor_step(std::ostream& out, const char* step_word, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    out << "❌ " << step_word << "失败: " << e.what() << "\n";
    throw;
  }
}

Json load_document_for_step(const std::filesystem::path& path) {
  if (!path_exists(path)) fail("文件 " + os::to_utf8(path) + " 不存在");
  const std::string bytes = read_file_bytes(path);
  try {
    return parse_json_text(bytes);
  } catch (const JsonError& e) {
    fail(std::string("JSON文件格式错误: ") + e.what());
  }
}

namespace {

enum class KeyKind { Number, Text, Other };

KeyKind kind_of(const Json& v) {
  if (v.is_number()) return KeyKind::Number;
  if (v.is_string()) return KeyKind::Text;
  return KeyKind::Other;
}

}  // namespace

std::vector<std::size_t> sorted_entries(const Json& list, const DocPath& path, const std::string& key) {
  std::vector<const Json*> keys;
  for (std::size_t i = 0; i < list.size(); ++i) keys.push_back(&required_member(list[i], path[i], key));
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (order.size() < 2) return order;
  // Numbers when any key is one, else texts; the first key of another kind fails.
  const bool numeric = std::any_of(keys.begin(), keys.end(), [](const Json* k) { return k->is_number(); });
  const KeyKind wanted = numeric ? KeyKind::Number : KeyKind::Text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (kind_of(*keys[i]) != wanted) fail_expected(path[i] / key, numeric ? "数字" : "文本", *keys[i]);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (numeric) return keys[a]->get<double>() < keys[b]->get<double>();
    return keys[a]->get_ref<const std::string&>() < keys[b]->get_ref<const std::string&>();
  });
  return order;
}

std::string raw_cell(const Json& value) { return value.is_null() ? std::string() : as_read(value); }

void write_csv_file(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& rows,
                    const std::string& context) {
  try {
    CsvWriter writer(path);
    for (const auto& row : rows) writer.write_row(row);
    writer.close();
  } catch (const Error& e) {
    fail(context + ": " + e.what());
  }
}

CsvRecords read_raw_records(const std::filesystem::path& path, const std::string& shown_name) {
  if (!path_exists(path)) fail("原始数据文件 " + shown_name + " 不存在");
  try {
    return read_csv_records(path);
  } catch (const Error& e) {
    fail(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

double compensated_sum(const std::vector<double>& values) {
  double sum = 0.0, c = 0.0;
  for (double x : values) {
    const double t = sum + x;
    c += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  if (c != 0 && std::isfinite(c)) sum += c;
  return sum;
}

}  // namespace well
