// Prints what a PNG shows, not how it is encoded: its size, resolution and a
// hash of its RGBA pixels, one line per file. compare_builds.sh compares
// pictures by it, so that an encoder change that keeps every pixel passes.
//   png_pixels <file.png>...
#include <cstdint>
#include <cstdio>
#include <exception>

#include "png_io.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      const well::RgbaImage image = well::read_png(argv[i]);
      const auto [dpi_x, dpi_y] = well::read_png_dpi(argv[i]);
      std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
      for (const std::uint8_t b : image.pixels) hash = (hash ^ b) * 1099511628211ull;
      std::printf("%s %dx%d %.2fx%.2f dpi %016llx\n", argv[i], image.width, image.height, dpi_x, dpi_y,
                  static_cast<unsigned long long>(hash));
    } catch (const std::exception& e) {
      std::printf("%s unreadable: %s\n", argv[i], e.what());
      status = 1;
    }
  }
  return status;
}
