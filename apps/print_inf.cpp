#include "print_inf.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::run_stage_executable(argc, argv, well::print_inf::main); }
