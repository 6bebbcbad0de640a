#include "main.h"
#include "stage_main.h"

int main(int argc, char** argv) {
  int status = 0;
  int code = well::run_stage_executable(argc, argv, [&] { status = well::driver::main(); });
  return code != 0 ? code : status;
}
