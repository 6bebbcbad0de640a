/*
 * Runs the location stage alone, through the shared stage runner.
 */
#include "Location/location_stage.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  return well::app::run_stage_executable(well::app::Program::Location, argc, argv, well::location::main);
}
