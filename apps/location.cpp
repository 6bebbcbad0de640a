#include "Location.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::run_stage_executable(argc, argv, well::location::main); }
