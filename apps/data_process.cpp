#include "data_process.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::run_stage_executable(argc, argv, well::data_process::main); }
