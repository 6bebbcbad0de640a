/*
 * Wraps the print_inf stage as a program of its own.
 */
#include "print_inf/info_image.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  return well::app::run_stage_executable(well::app::Program::PrintInf, argc, argv, well::print_inf::main);
}
