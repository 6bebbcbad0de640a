#include <filesystem>
#include <optional>
#include <thread>

#include "batch/batch.h"
#include "batch/batch_worker.h"
#include "files.h"
#include "main/pipeline.h"
#include "stage_main.h"

namespace {

using namespace well;

// The batch's worker program: this one, unless the installation names another.
std::filesystem::path batch_worker() {
  if (auto other = os::environment("WELL_BATCH_WORKER"); other && !other->empty()) return os::from_utf8(*other);
  return os::own_executable();
}

int run_batch(const StageContext& context, const app::CommandLine& line) {
  batch::BatchOptions options;
  options.inputs = line.batch;
  options.out_dir = os::from_utf8(line.out_dir.empty() ? "well_structure_batch" : line.out_dir);
  options.jobs = line.jobs > 0 ? line.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  options.force = line.force;
  options.settings = context.settings;
  options.settings.show_plot = false;  // a batch never opens a window
  options.worker = batch_worker();
  options.live_progress = os::stdout_is_terminal();
  return batch::run_batch(options, context.narrator, context.interrupt);
}

// The example documents: beside the program in the Windows package, else in
// the source tree above a build folder.
std::optional<std::filesystem::path> examples_folder() {
  const std::filesystem::path programs = os::own_executable().parent_path();
  for (const auto& candidate : {programs / "examples", programs.parent_path() / "examples"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// One well, its document named by the user: a document dropped on the
// program in Explorer arrives as an absolute path while the working
// directory is the program's folder or System32, so the driver places the
// outputs by the document, never by the working directory.
int run_one_well(const StageContext& context, const app::CommandLine& line) {
  Narrator& narrator = context.narrator;
  const bool started_without_document = !line.document_given && !path_exists(context.document_path());
  const int status = driver::run_document(context, "well_structure").status;
  if (started_without_document) {
    // Started by a double-click, most likely: say how to give it a document.
    narrator.line(
        "提示: 把井数据文件拖到 well_structure 程序图标上即可处理，输出写入该文件旁与它同名的目录"
        "（well_data.json 的输出写在它旁边）");
    if (const auto examples = examples_folder()) narrator.line("示例文档: " + os::to_utf8(*examples / ""));
    narrator.line("全部选项: well_structure --help");
    narrator.flush();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return app::run_program(app::Program::Driver, argc, argv,
                          [](const StageContext& context, const app::CommandLine& line) {
                            if (line.batch_worker) {
                              StageSettings settings = context.settings;
                              settings.show_plot = false;
                              return batch::run_worker(std::cin, std::cout, settings);
                            }
                            if (!line.batch.empty()) return run_batch(context, line);
                            return run_one_well(context, line);
                          });
}
