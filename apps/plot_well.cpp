#include "plot_well.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::run_stage_executable(argc, argv, well::plot_well::main); }
