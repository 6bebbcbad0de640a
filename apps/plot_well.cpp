#include "plot_well/plot_stage.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::app::run_stage_executable(argc, argv, well::plot_well::main); }
