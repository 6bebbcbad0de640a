// Compares the pixels of two PNG files: prints the number of differing
// pixels and exits 0 only when the images have the same size and pixels.
// Byte-identical files are not required: zlib settings may differ while the
// pictures are the same.
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

bool load(const char* path, png_image& image, std::vector<png_byte>& pixels) {
  image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_compare <a.png> <b.png>\n");
    return 2;
  }
  png_image a, b;
  std::vector<png_byte> pa, pb;
  if (!load(argv[1], a, pa) || !load(argv[2], b, pb)) return 2;
  if (a.width != b.width || a.height != b.height) {
    std::printf("sizes differ: %ux%u vs %ux%u\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  size_t differing = 0, dark_a = 0, dark_b = 0;
  for (size_t i = 0; i < pa.size(); i += 4) {
    if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2] || pa[i + 3] != pb[i + 3]) ++differing;
    if (pa[i] < 128) ++dark_a;
    if (pb[i] < 128) ++dark_b;
  }
  std::printf("%ux%u, %zu differing pixels, dark pixels %zu vs %zu\n", a.width, a.height, differing,
              dark_a, dark_b);
  return differing == 0 ? 0 : 1;
}
