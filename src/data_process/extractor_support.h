// What the extractors of the data stage share: where they work, how a step
// reports its failure, how document lists are sorted. The raw and mapped
// files themselves are written and read through their modules in src/exchange.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "csv.h"
#include "data_narrator.h"
#include "document.h"
#include "json_io.h"

namespace well {

// The folder of the fixed-name files, the data stage's narrator and when the
// files written reach the disk.
struct ExtractorPlace {
  std::filesystem::path folder;
  DataNarrator& told;
  Durability durability = Durability::EachFile;
};

// The three step operations every extractor offers, framed alike: step 1
// writes the raw file from the stage's parsed document (said as read from the
// document file, or as the normalised data in memory); step 2 maps it. Each tells its header and, on failure, the
// narrator's "第一步失败: {e}" or "第二步失败: {e}" before passing the error on.
class Extractor {
 public:
  virtual ~Extractor() = default;

  void process_step1_extract() const;
  void process_step1_extract_with_data(const Json& data) const;
  void process_step2_map() const;

  virtual void export_raw_data(const Json& extracted) const = 0;
  virtual void map_raw_data() const = 0;

 protected:
  // subject: what the messages call the data ("地层", "钻井液", "井斜", "井眼段").
  // The document is the stage's, parsed once; it must outlive the extractor.
  Extractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place, std::string subject,
            const char* raw_file, const char* mapped_file);
  // The extractor's part of a loaded document; prints what it found.
  virtual const Json& extract(const Json& data) const = 0;
  const ExtractorPlace& place() const { return place_; }
  const Json& document() const { return document_; }

 private:
  void run_step(const char* step_word, const std::function<void()>& body) const;

  std::filesystem::path json_file_path_;
  const Json& document_;
  ExtractorPlace place_;
  std::string subject_;
  const char* raw_file_;
  const char* mapped_file_;
};

// The list under `key` of a document: "JSON数据中缺少 '{key}' 字段" when
// absent, "{key}字段应该是一个列表" when no list; tells how many entries it holds.
const Json& required_list(const Json& data, const char* key, const char* noun, DataNarrator& told);

// Positions of the entries of a document list in ascending order of their value under
// `key`, equal values in list order. Every entry must be an object holding the
// key; the values must all be numbers or all be texts (texts order by code
// point). A single entry is never compared. Failures name the entry:
// "stratigraphy[2].topDepth_m 应为数字，实际为空值 null".
std::vector<std::size_t> sorted_entries(const Json& list, const DocPath& path, const std::string& key);

// A document value as a raw CSV cell: as read, null as empty.
std::string raw_cell(const Json& value);

// Compensated (Neumaier) sum, so a column total does not drift with the
// number of layers; a sum that overflows stays infinite.
double compensated_sum(const std::vector<double>& values);

}  // namespace well
