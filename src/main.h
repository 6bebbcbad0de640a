// The pipeline driver: runs the four stages in order in this process, checks
// their input and output files, logs each step and prints a summary.
#pragma once

namespace well::driver {

// Program entry; returns the exit status.
int main();

}  // namespace well::driver
