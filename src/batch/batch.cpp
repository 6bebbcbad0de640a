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
#include "batch_narrator.h"
#include "batch_report.h"
#include "batch_worker.h"
#include "document.h"
#include "files.h"
#include "json_io.h"
#include "numfmt.h"
#include "schema.h"
#include "text.h"

namespace well::batch {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool named_json(const fs::path& path) {
  std::string name = document_text(path.filename());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name.size() >= 5 && name.ends_with(".json");
}

// A name for the console: a file or well name may hold escape sequences or
// line breaks, which are shown, never obeyed.
std::string shown(const char* text) { return escaped_for_console(text); }
std::string shown(const std::string& text) { return escaped_for_console(text); }
std::string shown(const fs::path& path) { return escaped_for_console(document_text(path)); }

// An entry of the inputs: the path it was found at, the file to read (a
// link's target), or why it is not read at all.
struct Entry {
  fs::path path;
  fs::path read_from;
  std::string refused;
};

fs::path canonical_or_empty(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? fs::path() : p;
}

// A link is followed only to a regular *.json file inside one of the given
// folders: a link may lead anywhere (the batch's own environment, a password
// file), and whatever the batch reads may end up in --out.
Entry linked_entry(const fs::path& link, const std::vector<fs::path>& roots) {
  Entry entry{link, {}, {}};
  const fs::path target = canonical_or_empty(link);
  const bool inside = !target.empty() && std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) {
    return is_within(target.parent_path(), root);
  });
  std::error_code ec;
  if (!inside)
    entry.refused = document_text(link) + " 是指向输入目录之外的链接，已跳过";
  else if (!fs::is_regular_file(fs::symlink_status(target, ec)) || !named_json(target))
    entry.refused = document_text(link) + " 是链接，指向的不是 *.json 普通文件，已跳过";
  else
    entry.read_from = target;
  return entry;
}

// An entry as found; a name that is no UTF-8 cannot name the well anywhere.
Entry entry_of(const fs::path& path, const std::vector<fs::path>& roots) {
  std::error_code ec;
  Entry entry = fs::is_symlink(fs::symlink_status(path, ec)) ? linked_entry(path, roots) : Entry{path, path, {}};
  std::string name;
  try {
    name = os::to_utf8(path.filename());
  } catch (const std::exception&) {
  }
  if (entry.refused.empty() && (name.empty() || !is_valid_utf8(name)))
    entry.refused =
        "文件名 " + document_text(path.filename()) + " 不是有效的 UTF-8 文本，该井未处理；请把文件改名后重试";
  return entry;
}

// The folders links may lead into: the given folders.
std::vector<fs::path> input_roots(const std::vector<std::string>& inputs) {
  std::vector<fs::path> roots;
  for (const auto& input : inputs) {
    std::error_code ec;
    if (const fs::path path = os::from_utf8(input); fs::is_directory(path, ec))
      if (fs::path root = canonical_or_empty(path); !root.empty()) roots.push_back(root);
  }
  return roots;
}

// The entries of the inputs: a folder's *.json entries in name order, or a
// document named directly.
std::vector<Entry> collect_documents(const std::vector<std::string>& inputs, BatchNarrator& told) {
  const std::vector<fs::path> roots = input_roots(inputs);
  std::vector<Entry> entries;
  for (const auto& input : inputs) {
    const fs::path path = os::from_utf8(input);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(path, ec))
        if (named_json(entry.path()) && !fs::is_directory(entry.symlink_status(ec))) found.push_back(entry.path());
      std::sort(found.begin(), found.end());
      if (found.empty()) told.folder_without_documents(shown(input));
      for (const auto& f : found) entries.push_back(entry_of(f, roots));
    } else if (fs::exists(fs::symlink_status(path, ec))) {
      entries.push_back(entry_of(path, roots));
    } else {
      told.input_not_found(shown(input));
    }
  }
  return entries;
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

// A well refused before it ran fails at this step.
constexpr const char* kReadStep = "读取文档";
// The batch's own failures (a worker that cannot start or died).
constexpr const char* kBatchStep = "批处理";

void refuse(WellOutcome& well, const std::string& message) {
  well.status = WellOutcome::Status::Failed;
  well.failed_step = kReadStep;
  well.message = message;
}

// Whether a kept well is run again without --force: its run failed for a
// reason outside its document, or a file of its result is gone or cut short.
std::optional<std::string> rerun_reason(const fs::path& folder, const WellOutcome& earlier,
                                        const StageSettings& settings) {
  if (earlier.retry) return "上次因文档以外的原因失败（" + earlier.message + "），重新处理";
  if (auto missing = missing_result_file(folder, earlier, settings))
    return "之前的结果不完整（" + *missing + " 缺失或不完整），重新处理";
  return std::nullopt;
}

// What prepare_well decided: whether the well runs, and why a kept one runs again.
struct Prepared {
  bool run = false;
  std::optional<std::string> rerun;
};

// Decides what becomes of a well and makes its folder when it is to run:
// an unchanged well keeps its earlier row unless that run failed for a
// reason outside its document or its files are no longer whole; a folder
// the batch did not make is never touched, a finished one is replaced only
// with --force (or when its document was refused, so it never ran), and a
// batch's folder only while it holds nothing but the batch's files. A refused document gets its folder and row, no
// copy.
Prepared prepare_well(const Entry& entry, const fs::path& folder, const BatchOptions& options, WellOutcome& well,
                      WellJob& job) {
  const WellCopy copy = entry.refused.empty() ? copy_for_batch(entry.read_from, options.settings)
                                              : refused_copy(entry.refused, options.settings);
  job = {copy.detail, copy.fingerprint};
  if (copy.refused.empty()) describe_copy(copy, well);
  Prepared prepared;
  switch (folder_state(folder)) {
    case FolderState::Foreign:
      skip(well, "输出目录已有不是本程序生成的文件，未覆盖（--force 也只替换本程序生成的目录）");
      return prepared;
    case FolderState::Finished:
      if (auto earlier = earlier_result(folder, copy.fingerprint); earlier && !options.force) {
        prepared.rerun = rerun_reason(folder, *earlier, options.settings);
        if (!prepared.rerun) {
          earlier->document = well.document;
          earlier->folder = well.folder;
          well = *earlier;
          return prepared;
        }
      } else if (!options.force && path_exists(folder / schema::kDefaultDocument)) {
        skip(well, "文档或图片选项已更改，输出目录中是之前的结果，未覆盖（使用 --force 覆盖）");
        return prepared;
      }  // a folder without a copy holds no result of a run: a mended document runs
      [[fallthrough]];
    case FolderState::Unfinished: {
      if (const auto foreign = foreign_entry(folder)) {
        skip(well, "输出目录已有不是本程序生成的文件（" + *foreign + "），未覆盖（--force 也只替换本程序生成的目录）");
        return Prepared{};
      }
      std::error_code ec;
      fs::remove_all(folder, ec);
      if (ec) throw os::error_at(ec.value(), folder);
      break;
    }
    case FolderState::Absent:
      break;
  }
  make_well_folder(folder, copy, Durability::Together);  // flushed with all the others
  if (!copy.refused.empty()) {
    refuse(well, copy.refused);
    settle_texts(well, options.settings);
    write_result(folder, well, copy.fingerprint);
    return prepared;
  }
  prepared.run = true;
  return prepared;
}

// "wells/a.json（井名）" for the console.
std::string well_named(const WellOutcome& well) {
  return shown(well.document) + (well.well_name.empty() ? "" : "（" + shown(well.well_name) + "）");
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
  Progress(BatchNarrator& told, std::size_t total, bool live) : told_(told), total_(total), live_(live) {}

  void finished(const WellOutcome& well) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (well.status == WellOutcome::Status::Failed) ++failed_;
    if (live_) {
      // A failed well gets a line of its own above the bar: the bar only counts.
      if (well.status == WellOutcome::Status::Failed)
        told_.well_failed_above_bar(well_named(well), shown(well.failed_step), shown(well.message));
      draw();
      return;
    }
    const std::string failure = well.status == WellOutcome::Status::Failed
                                    ? shown(well.failed_step) + ": " + shown(well.message)
                                    : std::string();
    told_.well_finished(done_, total_, status_text(well.status), well_named(well), failure, well.seconds,
                        shown(well.folder));
  }

  void tick() {
    std::lock_guard lock(mutex_);
    if (live_) draw();
  }

  void end() {
    std::lock_guard lock(mutex_);
    told_.bar_done(live_);
  }

 private:
  void draw() {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    constexpr int kWidth = 30;
    const int filled = total_ ? static_cast<int>(kWidth * done_ / total_) : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    const bool midway = done_ > 0 && done_ < total_;
    told_.bar(bar, done_, total_, failed_, clock_text(elapsed),
              midway ? clock_text(elapsed / double(done_) * double(total_ - done_)) : std::string());
  }

  std::mutex mutex_;
  BatchNarrator& told_;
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
      return JobResult{1, kBatchStep, std::string("无法启动处理该井的进程: ") + e.what(), 0};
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
  return JobResult{1, kBatchStep, "处理该井的进程异常终止（" + os::exit_cause(status) + "）", 0};
}

// One slot: a worker process that runs wells one after another; a worker
// that dies is replaced, and only its well fails. Every well that ran keeps
// its row in its folder for the next run; one that failed for a reason
// outside its document (the batch's own step, a failure of the system such
// as a full disk) is marked to run again.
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
    well.retry = result.status != 0 && (result.step == kBatchStep || os::names_system_failure(result.message));
    well.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    describe_well(folder / schema::kDefaultDocument, well);  // as the run used it: a straight well gains its depth
    read_findings(folder, well);
    settle_texts(well, options.settings);
    try {
      write_result(folder, well, jobs[queue[i]].fingerprint);
    } catch (const std::exception&) {
      // Without its row the folder counts as unfinished: the next run runs the well again.
    }
    progress.finished(well);
  }
}

void run_wells(const BatchOptions& options, std::vector<WellOutcome>& wells, const std::vector<WellJob>& jobs,
               const std::vector<std::size_t>& queue, BatchNarrator& told, const Interrupt& interrupt) {
  Progress progress(told, queue.size(), options.live_progress);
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
  if (interrupt.requested()) told.interrupted();
}

void print_totals(const std::vector<WellOutcome>& wells, BatchNarrator& told) {
  std::map<WellOutcome::Status, int> counts;
  for (const auto& w : wells) ++counts[w.status];
  using S = WellOutcome::Status;
  told.totals(wells.size(), counts[S::Succeeded], counts[S::Failed], counts[S::Skipped], counts[S::Interrupted]);
}

// The summary and the gallery, each written if it can be; false with the
// reason on the console when one could not.
bool write_reports(const BatchOptions& options, const std::vector<WellOutcome>& wells, BatchNarrator& told) {
  bool all_written = true;
  const auto write = [&](const char* what, const char* file, const auto& writer) {
    try {
      writer();
      told.report_written(what, shown(options.out_dir / file));
    } catch (const std::exception& e) {
      told.report_not_written(what, file, shown(e.what()));
      all_written = false;
    }
  };
  write("汇总表", kSummaryFile, [&] { write_summary_csv(options.out_dir, wells); });
  write("图集", kGalleryFile, [&] { write_gallery(options.out_dir, wells, options.settings); });
  return all_written;
}

// The console line of a well decided before the runs.
void tell_prepared(const WellOutcome& well, const Prepared& prepared, BatchNarrator& told) {
  if (prepared.rerun) told.run_again(shown(well.document), shown(*prepared.rerun));
  if (prepared.run) return;
  if (well.status == WellOutcome::Status::Skipped)
    told.skipped(shown(well.document), shown(well.message));
  else if (well.failed_step == kReadStep)
    told.failed_before_run(shown(well.document), shown(well.message));
  else
    told.kept(shown(well.document), status_text(well.status), shown(well.folder));
}

void fail_preparation(WellOutcome& well, const std::string& message, const StageSettings& settings) {
  well.status = WellOutcome::Status::Failed;
  well.failed_step = "准备输出目录";
  well.message = message;
  settle_texts(well, settings);
}

// Every well's outcome so far, and the wells to run with their jobs.
std::vector<std::size_t> prepare_wells(const BatchOptions& options, const std::vector<Entry>& entries,
                                       std::vector<WellOutcome>& wells, std::vector<WellJob>& jobs,
                                       BatchNarrator& told) {
  std::vector<fs::path> documents;
  for (const auto& e : entries) documents.push_back(e.path);
  const std::vector<std::string> names = folder_names(documents, told);
  // The wells' folders are flushed together, once, before any of them runs.
  os::FileSystemFlush flush(options.out_dir);
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WellOutcome& well = wells[i];
    well.document = document_text(documents[i]);
    well.folder = names[i];
    try {
      const Prepared prepared =
          prepare_well(entries[i], options.out_dir / os::from_utf8(names[i]), options, well, jobs[i]);
      settle_texts(well, options.settings);
      if (prepared.run) queue.push_back(i);
      tell_prepared(well, prepared, told);
    } catch (const std::exception& e) {
      fail_preparation(well, e.what(), options.settings);
      told.failed_before_run(shown(well.document), shown(well.message));
    }
  }
  try {
    flush.flush();
  } catch (const std::exception& e) {
    for (const std::size_t i : queue) fail_preparation(wells[i], e.what(), options.settings);
    told.output_not_written(shown(options.out_dir), shown(e.what()));
    queue.clear();
  }
  return queue;
}

// Whether --out may be written: no other batch holds it, and the summary and
// gallery there are a batch's (or --force says to replace them). Says why
// not on the console.
bool out_is_ours(const BatchOptions& options, const std::optional<os::FileLock>& lock, BatchNarrator& told) {
  const std::string folder = shown(options.out_dir);
  if (!lock->held()) {
    told.output_locked(folder, kLockFile);
    return false;
  }
  if (const auto foreign = foreign_report_file(options.out_dir); foreign && !options.force) {
    told.foreign_report(folder, *foreign);
    return false;
  }
  return true;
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

int run_batch(const BatchOptions& options, Narrator& narrator, const Interrupt& interrupt) {
  BatchNarrator told(narrator);
  told.started();
  // Before anything is written: --force could otherwise replace an input.
  if (const auto input = input_inside_out(options.inputs, options.out_dir)) {
    told.input_inside_output(shown(*input), shown(options.out_dir));
    return 1;
  }
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  std::optional<os::FileLock> lock;
  try {
    if (ec) throw os::error_at(ec.value(), options.out_dir);
    lock.emplace(options.out_dir / kLockFile);
  } catch (const std::exception& e) {
    told.output_not_made(shown(options.out_dir), shown(e.what()));
    return 1;
  }
  if (!out_is_ours(options, lock, told)) return 1;
  const std::vector<Entry> entries = collect_documents(options.inputs, told);
  std::vector<WellOutcome> wells(entries.size());
  std::vector<WellJob> jobs(entries.size());
  const std::vector<std::size_t> queue = prepare_wells(options, entries, wells, jobs, told);
  if (entries.empty()) told.no_documents();
  told.queued(entries.size(), queue.size(),
              std::min<std::size_t>(options.jobs, std::max<std::size_t>(queue.size(), 1)));
  run_wells(options, wells, jobs, queue, told, interrupt);
  print_totals(wells, told);
  const bool written = write_reports(options, wells, told);
  const bool all_good = !entries.empty() && std::all_of(wells.begin(), wells.end(), [](const WellOutcome& w) {
    return w.status == WellOutcome::Status::Succeeded;
  });
  return all_good && written ? 0 : 1;
}

}  // namespace well::batch
