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

#include "batch_folders.h"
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
  std::string name = os::to_utf8(e.path().filename());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::error_code ec;
  return name.size() >= 5 && name.ends_with(".json") && e.is_regular_file(ec);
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

// What a well that runs needs besides its outcome.
struct WellJob {
  bool detail = false;
  std::string fingerprint;
};

void skip(WellOutcome& well, std::string message) {
  well.status = WellOutcome::Status::Skipped;
  well.message = std::move(message);
}

// Decides what becomes of a well and makes its folder when it is to run:
// an unchanged well keeps its earlier row; a folder the batch did not make
// is never touched, and a finished one only with --force; an unfinished
// one (an interrupted run) is made anew.
bool prepare_well(const fs::path& document, const fs::path& folder, bool force, const StageSettings& settings,
                  WellOutcome& well, WellJob& job) {
  const WellCopy copy = copy_for_batch(document, settings);
  job = {copy.detail, copy.fingerprint};
  switch (folder_state(folder)) {
    case FolderState::Foreign:
      skip(well, "输出目录已有不是本程序生成的文件，未覆盖（--force 也只替换本程序生成的目录）");
      return false;
    case FolderState::Finished:
      if (auto earlier = earlier_result(folder, copy.fingerprint); earlier && !force) {
        earlier->document = well.document;
        earlier->folder = well.folder;
        well = *earlier;
        return false;
      }
      if (!force) {
        skip(well, "文档或图片选项已更改，输出目录中是之前的结果，未覆盖（使用 --force 覆盖）");
        return false;
      }
      [[fallthrough]];
    case FolderState::Unfinished: {
      std::error_code ec;
      fs::remove_all(folder, ec);
      if (ec) throw os::error_at(ec.value(), folder);
      break;
    }
    case FolderState::Absent:
      break;
  }
  make_well_folder(folder, copy, Durability::Together);  // flushed with all the others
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
      // A failed well gets a line of its own above the bar: the bar only counts.
      if (well.status == WellOutcome::Status::Failed) {
        out_ << "\r\033[K❌ " << well.document;
        if (!well.well_name.empty()) out_ << "（" << well.well_name << "）";
        out_ << ": " << well.failed_step << ": " << well.message << "\n";
      }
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
    out_ << "\r\033[K[" << bar << "] " << done_ << "/" << total_ << " 失败 " << failed_ << " 已用 "
         << clock_text(elapsed);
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
  if (s.layout == Layout::Report) args.insert(args.end(), {"--layout", "report"});
  if (s.strict) args.push_back("--strict");
  return args;
}

// The result of one well from its worker, starting the worker first when
// there is none; a worker that cannot start or dies fails only this well.
JobResult run_on_worker(const BatchOptions& options, const fs::path& folder, const WellJob& job,
                        std::unique_ptr<os::ChildProcess>& worker) {
  if (!worker) {
    try {
      worker = std::make_unique<os::ChildProcess>(options.worker, worker_arguments(options.settings));
    } catch (const std::exception& e) {
      return JobResult{1, "批处理", std::string("无法启动处理该井的进程: ") + e.what(), 0};
    }
  }
  std::error_code ec;
  if (worker->write_line(encode_job(fs::absolute(folder, ec), job.detail))) {
    if (const auto line = worker->read_line())
      if (auto result = decode_result(*line)) return *result;
  }
  worker->close_input();
  const int status = worker->wait();
  worker.reset();
  return JobResult{1, "批处理", "处理该井的进程异常终止（状态 " + std::to_string(status) + "）", 0};
}

// One slot: a worker process that runs wells one after another; a worker
// that dies is replaced, and only its well fails. A well that ran to its end
// keeps its row in its folder for the next run.
void run_slot(const BatchOptions& options, std::vector<WellOutcome>& wells, const std::vector<WellJob>& jobs,
              const std::vector<std::size_t>& queue, std::atomic<std::size_t>& next, Progress& progress,
              const Interrupt& interrupt) {
  std::unique_ptr<os::ChildProcess> worker;
  while (!interrupt.requested()) {
    const std::size_t i = next++;
    if (i >= queue.size()) break;
    WellOutcome& well = wells[queue[i]];
    const fs::path folder = options.out_dir / os::from_utf8(well.folder);
    const auto started = Clock::now();
    const JobResult result = run_on_worker(options, folder, jobs[queue[i]], worker);
    well.status = result.status == 0 ? WellOutcome::Status::Succeeded : WellOutcome::Status::Failed;
    well.failed_step = result.step;
    well.message = result.message;
    well.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    describe_well(folder / schema::kDefaultDocument, well);  // as the run used it: a straight well gains its depth
    read_findings(folder, well);
    if (worker) {
      try {
        write_result(folder, well, jobs[queue[i]].fingerprint);
      } catch (const std::exception&) {
        // Without its row the folder counts as unfinished: the next run runs the well again.
      }
    }
    progress.finished(well);
  }
}

void run_wells(const BatchOptions& options, std::vector<WellOutcome>& wells, const std::vector<WellJob>& jobs,
               const std::vector<std::size_t>& queue, std::ostream& out, const Interrupt& interrupt) {
  Progress progress(out, queue.size(), options.live_progress);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> slots;
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(options.jobs, queue.size()));
  for (std::size_t j = 0; j < count; ++j)
    slots.emplace_back([&] { run_slot(options, wells, jobs, queue, next, progress, interrupt); });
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

void print_totals(const std::vector<WellOutcome>& wells, std::ostream& out) {
  std::map<WellOutcome::Status, int> counts;
  for (const auto& w : wells) ++counts[w.status];
  out << "\n批量处理结束: 共 " << wells.size() << " 口井，成功 " << counts[WellOutcome::Status::Succeeded] << "，失败 "
      << counts[WellOutcome::Status::Failed] << "，跳过 " << counts[WellOutcome::Status::Skipped] << "，未处理 "
      << counts[WellOutcome::Status::Interrupted] << "\n";
}

// The summary and the gallery, each written if it can be; false with the
// reason on the console when one could not.
bool write_reports(const BatchOptions& options, const std::vector<WellOutcome>& wells, std::ostream& out) {
  bool all_written = true;
  const auto write = [&](const char* what, const char* file, const auto& writer) {
    try {
      writer();
      out << what << ": " << os::to_utf8(options.out_dir / file) << "\n";
    } catch (const std::exception& e) {
      out << "❌ 无法写入" << what << " " << file << ": " << e.what() << "\n";
      all_written = false;
    }
  };
  write("汇总表", kSummaryFile, [&] { write_summary_csv(options.out_dir, wells); });
  write("图集", kGalleryFile, [&] { write_gallery(options.out_dir, wells, options.settings); });
  return all_written;
}

// Every well's outcome so far, and the wells to run with their jobs.
std::vector<std::size_t> prepare_wells(const BatchOptions& options, const std::vector<fs::path>& documents,
                                       std::vector<WellOutcome>& wells, std::vector<WellJob>& jobs, std::ostream& out) {
  const std::vector<std::string> names = folder_names(documents, out);
  // The wells' folders are flushed together, once, before any of them runs.
  os::FileSystemFlush flush(options.out_dir);
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    WellOutcome& well = wells[i];
    well.document = os::to_utf8(documents[i]);
    well.folder = names[i];
    describe_well(documents[i], well);
    try {
      if (prepare_well(documents[i], options.out_dir / os::from_utf8(names[i]), options.force, options.settings, well,
                       jobs[i]))
        queue.push_back(i);
      else if (well.status == WellOutcome::Status::Skipped)
        out << "⚠️ 跳过 " << well.document << ": " << well.message << "\n";
      else
        out << "✓ 沿用之前的结果 " << well.document << ": " << status_text(well.status) << " -> " << well.folder
            << "/\n";
    } catch (const std::exception& e) {
      well.status = WellOutcome::Status::Failed;
      well.failed_step = "准备输出目录";
      well.message = e.what();
      out << "❌ " << well.document << ": " << e.what() << "\n";
    }
  }
  try {
    flush.flush();
  } catch (const std::exception& e) {
    for (const std::size_t i : queue) {
      wells[i].status = WellOutcome::Status::Failed;
      wells[i].failed_step = "准备输出目录";
      wells[i].message = e.what();
    }
    out << "❌ 无法写入输出目录 " << os::to_utf8(options.out_dir) << ": " << e.what() << "\n";
    queue.clear();
  }
  return queue;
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
  // Before anything is written: --force could otherwise replace an input.
  if (const auto input = input_inside_out(options.inputs, options.out_dir)) {
    out << "❌ 输入 " << *input << " 在输出目录 " << os::to_utf8(options.out_dir)
        << " 之内（或就是输出目录），批量处理会在那里写入和替换文件；请另选 --out\n";
    return 1;
  }
  const std::vector<fs::path> documents = collect_documents(options.inputs, out);
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  if (ec) {
    out << "❌ 无法创建输出目录 " << os::to_utf8(options.out_dir) << ": "
        << os::error_at(ec.value(), options.out_dir).what() << "\n";
    return 1;
  }
  std::vector<WellOutcome> wells(documents.size());
  std::vector<WellJob> jobs(documents.size());
  const std::vector<std::size_t> queue = prepare_wells(options, documents, wells, jobs, out);
  if (documents.empty()) out << "❌ 没有找到要处理的井数据文档\n";
  out << "共 " << documents.size() << " 个文档，" << queue.size() << " 个待处理，同时处理 "
      << std::min<std::size_t>(options.jobs, std::max<std::size_t>(queue.size(), 1)) << " 个\n";
  run_wells(options, wells, jobs, queue, out, interrupt);
  print_totals(wells, out);
  const bool written = write_reports(options, wells, out);
  const bool all_good = !documents.empty() && std::all_of(wells.begin(), wells.end(), [](const WellOutcome& w) {
    return w.status == WellOutcome::Status::Succeeded;
  });
  return all_good && written ? 0 : 1;
}

}  // namespace well::batch
