#include "main/pipeline.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  using namespace well;
  return app::run_program(app::Program::Driver, argc, argv, [](const StageContext& context, const app::CommandLine&) {
    return driver::main(context, "well_structure");
  });
}
