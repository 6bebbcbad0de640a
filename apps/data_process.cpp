/*
 * Hands the data_process stage to the runner shared by stage programs.
 */
#include "data_process/data_stage.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  return well::app::run_stage_executable(well::app::Program::DataProcess, argc, argv, well::data_process::main);
}
