/*
 * Gives the extractors their common step frame and the helpers they use on document lists and
 * column totals. A public step method announces itself, then runs the virtual extract,
 * export_raw_data or map_raw_data of the derived class inside run_step, which reports a failure
 * and passes it on. Step one hands the reference returned by extract straight to the export, so
 * the document must stay alive and unchanged meanwhile.
 */
#include "extractor_support.h"

#include <algorithm>
#include <cmath>

#include "files.h"

namespace well {

// The document is held by reference and the two file names as bare pointers, so these must outlive
// the extractor; the other arguments are moved in.
Extractor::Extractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place,
                     std::string subject, const char* raw_file, const char* mapped_file)
    : json_file_path_(std::move(json_file_path)),
      document_(document),
      place_(std::move(place)),
      subject_(std::move(subject)),
      raw_file_(raw_file),
      mapped_file_(mapped_file) {}

void Extractor::run_step(const char* step_word, const std::function<void()>& body) const {
  try {
    body();
  } catch (const std::exception& e) {
    place_.told.extractor_step_failed(step_word, e.what());
    // A bare throw passes on the same exception object, so callers can still catch its concrete
    // type.
    throw;
  }
}

void Extractor::process_step1_extract() const {
  place_.told.extract_started(subject_, os::to_utf8(json_file_path_));
  run_step("第一步", [&] {
    place_.told.document_data_loaded();
    export_raw_data(extract(document_));
    place_.told.step_one_done();
  });
}

void Extractor::process_step1_extract_with_data(const Json& data) const {
  place_.told.extract_from_normalised(subject_);
  run_step("第一步", [&] {
    export_raw_data(extract(data));
    place_.told.step_one_done();
  });
}

void Extractor::process_step2_map() const {
  place_.told.map_started(subject_, raw_file_, mapped_file_);
  run_step("第二步", [&] {
    map_raw_data();
    place_.told.step_two_done();
  });
}

// The result points into data and is valid only as long as data is. An empty list is accepted and
// told as 0 entries.
const Json& required_list(const Json& data, const char* key, const char* noun, DataNarrator& told) {
  const Json* list = member(data, key);
  if (list == nullptr) fail(std::string("JSON数据中缺少 '") + key + "' 字段");
  if (!list->is_array()) fail(std::string(key) + "字段应该是一个列表");
  told.list_found(list->size(), noun);
  return *list;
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
  // Runs before the early return below, so even a lone entry must hold the key.
  for (std::size_t i = 0; i < list.size(); ++i) keys.push_back(&required_member(list[i], path[i], key));
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (order.size() < 2) return order;
  // Numbers when any key is one, else texts; the first key of another kind fails.
  const bool numeric = std::any_of(keys.begin(), keys.end(), [](const Json* k) { return k->is_number(); });
  // One number among the keys makes numbers the rule: for 100, "200" the second entry fails as not
  // being a number. With "a", null texts are wanted and the null fails.
  const KeyKind wanted = numeric ? KeyKind::Number : KeyKind::Text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (kind_of(*keys[i]) != wanted) fail_expected(path[i] / key, numeric ? "数字" : "文本", *keys[i]);
  }
  // Moves positions, not entries, and leaves keys in document order so that they can be looked up
  // by position. Numbers compare as doubles, so 3 and 3.0 tie and keep their list order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (numeric) return keys[a]->get<double>() < keys[b]->get<double>();
    return keys[a]->get_ref<const std::string&>() < keys[b]->get_ref<const std::string&>();
  });
  return order;
}

std::string raw_cell(const Json& value) { return value.is_null() ? std::string() : as_read(value); }

double compensated_sum(const std::vector<double>& values) {
  double sum = 0.0, c = 0.0;
  for (double x : values) {
    const double t = sum + x;
    // Collects what rounding dropped from t, subtracting from the larger operand first. For 1,
    // 1e100, 1, -1e100 the plain sum ends at 0 while c reaches 2, giving 2.
    c += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  // Once sum overflows, c is no longer finite, and adding it could turn infinity into NaN.
  if (c != 0 && std::isfinite(c)) sum += c;
  return sum;
}

}  // namespace well
