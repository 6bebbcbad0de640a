#include "main/pipeline.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  return well::app::run_stage_executable(argc, argv, [&](const well::StageContext& context) {
    const std::vector<std::string> args = well::os::utf8_arguments(argc, argv);
    const int status = well::driver::main(context, well::app::command_name(args, "well_structure"));
    return status == 0 ? well::StageResult::success() : well::StageResult::failure("", "");
  });
}
