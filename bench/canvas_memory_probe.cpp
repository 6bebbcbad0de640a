// Saves one tall picture and exits, so that its peak memory can be read from
// outside (e.g. /usr/bin/time -v): canvas_memory_probe OUT [WIDTH_PX HEIGHT_PX].
// The file's extension picks the format (.png, .pdf or .svg).
#include <cstdio>
#include <exception>
#include <string>

#include "bench_figures.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.png|OUT.pdf|OUT.svg [WIDTH_PX HEIGHT_PX]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const int width = argc == 4 ? std::stoi(argv[2]) : 8500, height = argc == 4 ? std::stoi(argv[3]) : 28000;
  try {
    const auto fig = well::bench::make_tall(width, height);
    const std::string ext = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    if (ext == ".pdf") {
      fig->save_pdf(out, false, 0);
    } else if (ext == ".svg") {
      fig->save_svg(out, false, 0);
    } else {
      fig->save_png(out, 300, false, 0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
