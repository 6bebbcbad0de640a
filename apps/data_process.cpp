#include "data_process/data_stage.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::app::run_stage_executable(argc, argv, well::data_process::main); }
