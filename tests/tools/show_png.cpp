// Shows a PNG file through the display module, for the display tests and by
// hand:  show_png <file.png> [title]
// Prints one line with the outcome and exits 0 when the picture was shown or
// there is no display, 1 when it failed.
#include <cstdio>
#include <exception>
#include <string>

#include "display.h"
#include "png_io.h"
#include "process.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: show_png <file.png> [title]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string title = argc > 2 ? argv[2] : path;
  well::RgbaImage image;
  try {
    image = well::read_png(path);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  well::install_interrupt_handler();  // as the stages do: Ctrl+C closes the window
  const well::DisplayResult result = well::show_picture(title, image);
  switch (result.outcome) {
    case well::DisplayOutcome::Shown:
      std::printf("shown%s%s\n", result.message.empty() ? "" : ": ", result.message.c_str());
      return 0;
    case well::DisplayOutcome::NoDisplay:
      std::printf("not shown: %s\n", result.message.c_str());
      return 0;
    case well::DisplayOutcome::Failed:
      break;
  }
  std::printf("failed: %s\n", result.message.c_str());
  return 1;
}
