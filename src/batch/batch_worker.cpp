#include "batch_worker.h"

#include <cctype>
#include <chrono>
#include <fstream>

#include "files.h"
#include "json_io.h"
#include "main/pipeline.h"
#include "schema.h"
#include "text.h"

namespace well::batch {
namespace {

// The gallery's thumbnails: wide enough to read the diagram's columns.
constexpr int kThumbnailWidth = 480;

JobResult run_job(const std::filesystem::path& folder, const StageSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  // The well's files are flushed together once it has run, not one by one:
  // the batch counts the well finished only after its answer.
  os::FileSystemFlush flush(folder);
  JobResult result;
  {
    // One well at a time, in the well's folder: the stages get it in their
    // context, the process's working directory stays where it is.
    std::ofstream log(folder / kRunLog, std::ios::binary | std::ios::trunc);
    // The well's log takes its console lines and error descriptions alike.
    ConsoleNarrator narrator(log);
    const StageContext context{folder, os::to_utf8(folder / schema::kDefaultDocument), settings, narrator, Interrupt()};
    const driver::RunOutcome outcome = driver::run(context, "well_structure");
    result.status = outcome.status;
    if (outcome.failure) result.step = outcome.failure->step, result.message = outcome.failure->message;
  }
  try {
    flush.flush();
  } catch (const std::exception& e) {
    // Files that never reached the disk: whatever the run said, the well failed.
    result = {1, "批处理", std::string("输出文件未能写入磁盘: ") + e.what(), 0};
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// A path in a job line: its bytes with each "%" as "%25" and, in a path
// that is no UTF-8 (a folder named so by the user), every byte above 0x7F
// as "%XX", so that any folder the batch can make reaches the worker as it is.
std::string path_text(const std::filesystem::path& path) {
  const std::string bytes = os::to_utf8(path);
  const bool utf8 = is_valid_utf8(bytes);
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '%' || (!utf8 && c >= 0x80)) {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::filesystem::path path_of(const std::string& text) {
  std::string bytes;
  const auto digit = [](char c) { return c <= '9' ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      bytes += static_cast<char>(digit(text[i + 1]) << 4 | digit(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return os::from_utf8(bytes);
}

}  // namespace

std::string encode_job(const std::filesystem::path& folder, bool detail) {
  return Json{{"folder", path_text(folder)}, {"detail", detail}}.dump();
}

std::string encode_result(const JobResult& r) {
  return Json{{"status", r.status}, {"step", r.step}, {"message", r.message}, {"seconds", r.seconds}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<JobResult> decode_result(const std::string& line) {
  try {
    const Json j = parse_json_text(line);
    return JobResult{j.at("status").get<int>(), j.at("step").get<std::string>(), j.at("message").get<std::string>(),
                     j.at("seconds").get<double>()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int run_worker(std::istream& jobs, std::ostream& results, const StageSettings& settings) {
  os::keep_freed_memory();
  std::string line;
  while (std::getline(jobs, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    JobResult result;
    try {
      const Json job = parse_json_text(line);
      StageSettings job_settings = settings;
      job_settings.detail_granted = job.value("detail", false);
      job_settings.thumbnail_width = kThumbnailWidth;
      job_settings.durability = Durability::Together;
      result = run_job(path_of(job.at("folder").get<std::string>()), job_settings);
    } catch (const std::exception& e) {
      result = {1, "批处理", e.what(), 0};
    }
    results << encode_result(result) << std::endl;
  }
  return 0;
}

}  // namespace well::batch
