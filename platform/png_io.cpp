#include "png_io.h"

#include <stdexcept>

namespace well {

RgbaImage read_png(const std::string&) { throw std::runtime_error("not built yet"); }
void write_png(const std::string&, const RgbaImage&, double) { throw std::runtime_error("not built yet"); }
std::pair<double, double> read_png_dpi(const std::string&) { return {0, 0}; }
RgbaImage crop(const RgbaImage& image, int, int, int, int) { return image; }

}  // namespace well
