#include <thread>

#include "batch/batch.h"
#include "batch/batch_worker.h"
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
  return batch::run_batch(options, context.out, context.interrupt);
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
                            return driver::main(context, "well_structure");
                          });
}
