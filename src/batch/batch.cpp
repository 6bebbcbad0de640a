#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iomanip>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "batch_report.h"
#include "batch_worker.h"
#include "document.h"
#include "files.h"
#include "json_io.h"
#include "numfmt.h"
#include "schema.h"

namespace well::batch {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool is_document(const fs::directory_entry& e) {
  std::string ext = os::to_utf8(e.path().extension());
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::error_code ec;
  return ext == ".json" && e.is_regular_file(ec);
}

// The documents of the inputs: a folder's *.json files in name order, or a
// document named directly.
std::vector<fs::path> collect_documents(const std::vector<std::string>& inputs, std::ostream& out) {
  std::vector<fs::path> documents;
  for (const auto& input : inputs) {
    const fs::path path = os::from_utf8(input);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(path, ec))
        if (is_document(entry)) found.push_back(entry.path());
      std::sort(found.begin(), found.end());
      if (found.empty()) out << "⚠️ 目录 " << input << " 中没有 *.json 井数据文档\n";
      documents.insert(documents.end(), found.begin(), found.end());
    } else if (fs::exists(path, ec)) {
      documents.push_back(path);
    } else {
      out << "⚠️ 找不到输入: " << input << "\n";
    }
  }
  return documents;
}

// Output folder names after the documents' stems; a stem met again gets a number.
std::vector<std::string> folder_names(const std::vector<fs::path>& documents, std::ostream& out) {
  std::map<std::string, int> seen;
  std::map<std::string, std::string> first;
  std::vector<std::string> names;
  for (const auto& d : documents) {
    const std::string stem = os::to_utf8(d.stem());
    const int n = ++seen[stem];
    std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
    while (n > 1 && seen.count(name)) name += "_";
    if (n == 1)
      first[stem] = os::to_utf8(d);
    else
      out << "⚠️ 文档 " << os::to_utf8(d) << " 与 " << first[stem] << " 同名，输出到 " << name << "/\n";
    names.push_back(name);
  }
  return names;
}

// Name, type and depth as the document gives them; blanks where it cannot be read.
void describe_well(const fs::path& document, WellOutcome& well) {
  try {
    const Json doc = load_json_object(document);
    const auto shown = [&](const char* key) {
      const Json* v = member(doc, key);
      return v ? as_read(*v) : std::string();
    };
    well.well_name = shown(schema::key::kWellName);
    well.well_type = shown(schema::key::kWellType);
    well.total_depth = shown(schema::key::kTotalDepth);
  } catch (const std::exception&) {
  }
}

// The well's folder, holding a copy of its document; false with the reason
// in the outcome when the folder holds results that may not be replaced.
bool prepare_folder(const fs::path& document, const fs::path& folder, bool force, WellOutcome& well) {
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
    if (!force) {
      well.status = WellOutcome::Status::Skipped;
      well.message = "输出目录已有结果，未覆盖（使用 --force 覆盖）";
      return false;
    }
    fs::remove_all(folder, ec);
    if (ec) throw os::error_at(ec.value(), folder);
  }
  fs::create_directories(folder, ec);
  if (ec) throw os::error_at(ec.value(), folder);
  write_file_atomically(folder / schema::kDefaultDocument, read_file_bytes(document));
  return true;
}

std::string clock_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  std::ostringstream t;
  t << s / 60 << ":" << std::setw(2) << std::setfill('0') << s % 60;
  return t.str();
}

// Progress on the console: a bar redrawn in place on a terminal, one line per
// finished well otherwise.
class Progress {
 public:
  Progress(std::ostream& out, std::size_t total, bool live) : out_(out), total_(total), live_(live) {}

  void finished(const WellOutcome& well) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (well.status == WellOutcome::Status::Failed) ++failed_;
    if (live_) {
      draw();
      return;
    }
    out_ << "[" << done_ << "/" << total_ << "] " << status_text(well.status) << " " << well.document;
    if (!well.well_name.empty()) out_ << "（" << well.well_name << "）";
    if (well.status == WellOutcome::Status::Failed) out_ << ": " << well.failed_step << ": " << well.message;
    out_ << " " << fixed(well.seconds, 2) << "秒 -> " << well.folder << "/" << std::endl;
  }

  void tick() {
    std::lock_guard lock(mutex_);
    if (live_) draw();
  }

  void end() {
    std::lock_guard lock(mutex_);
    if (live_) out_ << "\n";
    out_.flush();
  }

 private:
  void draw() {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    constexpr int kWidth = 30;
    const int filled = total_ ? static_cast<int>(kWidth * done_ / total_) : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    // Back to the line's start and clear it: the new text may be shorter.
    out_ << "\r\033[K[" << bar << "] " << done_ << "/" << total_ << " 失败 " << failed_ << " 已用 " << clock_text(elapsed);
    if (done_ > 0 && done_ < total_) out_ << " 剩余约 " << clock_text(elapsed / double(done_) * double(total_ - done_));
    out_ << std::flush;
  }

  std::mutex mutex_;
  std::ostream& out_;
  std::size_t total_, done_ = 0, failed_ = 0;
  bool live_;
  Clock::time_point start_ = Clock::now();
};

std::vector<std::string> worker_arguments(const StageSettings& s) {
  std::vector<std::string> args{"--batch-worker"};
  if (s.svg) args.push_back("--svg");
  if (s.pdf) args.push_back("--pdf");
  return args;
}

// One slot: a worker process that runs wells one after another; a worker
// that dies is replaced, and only its well fails.
void run_slot(const BatchOptions& options, std::vector<WellOutcome>& wells, const std::vector<std::size_t>& queue,
              std::atomic<std::size_t>& next, Progress& progress, const Interrupt& interrupt) {
  std::unique_ptr<os::ChildProcess> worker;
  while (!interrupt.requested()) {
    const std::size_t i = next++;
    if (i >= queue.size()) break;
    WellOutcome& well = wells[queue[i]];
    const auto started = Clock::now();
    if (!worker) worker = std::make_unique<os::ChildProcess>(options.worker, worker_arguments(options.settings));
    std::optional<JobResult> result;
    if (worker->write_line(encode_job(fs::absolute(options.out_dir / os::from_utf8(well.folder))))) {
      if (const auto line = worker->read_line()) result = decode_result(*line);
    }
    if (!result) {
      worker->close_input();
      const int status = worker->wait();
      worker.reset();
      result = JobResult{1, "批处理", "处理该井的进程异常终止（状态 " + std::to_string(status) + "）", 0};
    }
    well.status = result->status == 0 ? WellOutcome::Status::Succeeded : WellOutcome::Status::Failed;
    well.failed_step = result->step;
    well.message = result->message;
    well.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    progress.finished(well);
  }
}

void run_wells(const BatchOptions& options, std::vector<WellOutcome>& wells, const std::vector<std::size_t>& queue,
               std::ostream& out, const Interrupt& interrupt) {
  Progress progress(out, queue.size(), options.live_progress);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> slots;
  const std::size_t jobs = std::max<std::size_t>(1, std::min<std::size_t>(options.jobs, queue.size()));
  for (std::size_t j = 0; j < jobs; ++j)
    slots.emplace_back([&] { run_slot(options, wells, queue, next, progress, interrupt); });
  std::atomic<bool> running{true};
  std::thread ticker([&] {
    while (running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      progress.tick();
    }
  });
  for (auto& s : slots) s.join();
  running = false;
  ticker.join();
  progress.end();
  if (interrupt.requested()) out << "用户中断：已停止处理其余的井，运行中的井已完成\n";
}

void print_totals(const std::vector<WellOutcome>& wells, const fs::path& out_dir, std::ostream& out) {
  std::map<WellOutcome::Status, int> counts;
  for (const auto& w : wells) ++counts[w.status];
  out << "\n批量处理结束: 共 " << wells.size() << " 口井，成功 " << counts[WellOutcome::Status::Succeeded] << "，失败 "
      << counts[WellOutcome::Status::Failed] << "，跳过 " << counts[WellOutcome::Status::Skipped] << "，未处理 "
      << counts[WellOutcome::Status::Interrupted] << "\n";
  out << "汇总表: " << os::to_utf8(out_dir / kSummaryFile) << "\n";
  out << "图集: " << os::to_utf8(out_dir / kGalleryFile) << "\n";
}

}  // namespace

const char* status_text(WellOutcome::Status status) {
  switch (status) {
    case WellOutcome::Status::Succeeded:
      return "成功";
    case WellOutcome::Status::Failed:
      return "失败";
    case WellOutcome::Status::Skipped:
      return "跳过";
    default:
      return "未处理";
  }
}

int run_batch(const BatchOptions& options, std::ostream& out, const Interrupt& interrupt) {
  out << "井身结构图批量处理\n" << std::string(50, '=') << "\n";
  const std::vector<fs::path> documents = collect_documents(options.inputs, out);
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  if (ec) {
    out << "❌ 无法创建输出目录 " << os::to_utf8(options.out_dir) << ": "
        << os::error_at(ec.value(), options.out_dir).what() << "\n";
    return 1;
  }
  const std::vector<std::string> names = folder_names(documents, out);
  std::vector<WellOutcome> wells(documents.size());
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    WellOutcome& well = wells[i];
    well.document = os::to_utf8(documents[i]);
    well.folder = names[i];
    describe_well(documents[i], well);
    try {
      if (prepare_folder(documents[i], options.out_dir / os::from_utf8(names[i]), options.force, well))
        queue.push_back(i);
      else
        out << "⚠️ 跳过 " << well.document << ": " << well.message << "\n";
    } catch (const std::exception& e) {
      well.status = WellOutcome::Status::Failed;
      well.failed_step = "准备输出目录";
      well.message = e.what();
      out << "❌ " << well.document << ": " << e.what() << "\n";
    }
  }
  if (documents.empty()) out << "❌ 没有找到要处理的井数据文档\n";
  out << "共 " << documents.size() << " 个文档，" << queue.size() << " 个待处理，同时处理 "
      << std::min<std::size_t>(options.jobs, std::max<std::size_t>(queue.size(), 1)) << " 个\n";
  run_wells(options, wells, queue, out, interrupt);
  write_summary_csv(options.out_dir, wells);
  write_gallery(options.out_dir, wells, options.settings);
  print_totals(wells, options.out_dir, out);
  const bool all_good = !documents.empty() && std::all_of(wells.begin(), wells.end(), [](const WellOutcome& w) {
    return w.status == WellOutcome::Status::Succeeded;
  });
  return all_good ? 0 : 1;
}

}  // namespace well::batch
