/*
 * Makes the plot_well stage a program that runs by itself.
 */
#include "plot_well/plot_stage.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  return well::app::run_stage_executable(well::app::Program::PlotWell, argc, argv, well::plot_well::main);
}
