#include "print_inf/info_image.h"
#include "stage_main.h"

int main(int argc, char** argv) { return well::app::run_stage_executable(argc, argv, well::print_inf::main); }
