// Draws one line of Chinese and Latin text with pango's fontconfig/FreeType
// backend and writes it as a PNG. Built natively and for Windows from the
// same source: the two pictures must match, which proves the static Windows
// stack and its font configuration draw like the Linux build.
//
//   smoke <out.png> [fonts.conf [family]]
//
// Without a second argument the font configuration is fonts.conf next to
// the program; the family defaults to SimHei.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

std::string program_dir() {
#ifdef _WIN32
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n);
  return path.substr(0, path.find_last_of("\\/") + 1);
#else
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
#endif
}

// argv is in the ANSI code page on Windows; a Chinese path needs the wide
// command line and _wfopen.
FILE* open_output(char** argv) {
#ifdef _WIN32
  (void)argv;
  int argc = 0;
  LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  FILE* f = argc > 1 ? _wfopen(wargv[1], L"wb") : nullptr;
  LocalFree(wargv);
  return f;
#else
  return std::fopen(argv[1], "wb");
#endif
}

cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: smoke <out.png> [fonts.conf [family]]\n");
    return 2;
  }
  const std::string conf = argc > 2 ? argv[2] : program_dir() + "fonts.conf";
  const std::string family = argc > 3 ? argv[3] : "SimHei";

#ifdef _WIN32
  // A static fontconfig finds no configuration of its own: the shipped one
  // is complete.
  FcConfig* config = FcConfigCreate();
#else
  // Debian's system configuration, with the family mapping on top.
  FcConfig* config = FcInitLoadConfigAndFonts();
#endif
  if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    std::fprintf(stderr, "cannot load the font configuration %s\n", conf.c_str());
    return 1;
  }
  // Code that asks fontconfig for its current configuration (cairo does)
  // must get this one: on Windows the default would be loaded from nowhere.
  FcConfigSetCurrent(config);

  const double dpi = 300.0;
  const int width = 1400, height = 120;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  PangoFontMap* fontmap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!fontmap) {
    std::fprintf(stderr, "pango-cairo has no FreeType font map\n");
    return 1;
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontmap), config);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontmap), dpi);
  PangoContext* context = pango_font_map_create_context(fontmap);
  pango_cairo_update_context(cr, context);

  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_size(desc, 12 * PANGO_SCALE);
  PangoFont* font = pango_font_map_load_font(fontmap, context, desc);
  PangoFontDescription* used = pango_font_describe(font);
  char* used_name = pango_font_description_to_string(used);
  std::printf("%s -> %s\n", family.c_str(), used_name);
  g_free(used_name);
  pango_font_description_free(used);
  g_object_unref(font);

  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, "井身结构图 Well 12 1/4\"", -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 20, 20);
  pango_cairo_show_layout(cr, layout);
  // Some antialiased geometry too: strokes, a dash and a fill take other
  // pixman paths than glyphs.
  cairo_set_line_width(cr, 2.5);
  cairo_rectangle(cr, 5.5, 5.5, width - 11, height - 11);
  cairo_stroke(cr);
  const double dash[] = {12.0, 6.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, 20, height - 15);
  cairo_line_to(cr, width - 300, height - 40);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 0.6);
  cairo_arc(cr, width - 150, height / 2.0, 40.3, 0, 6.283185307179586);
  cairo_fill(cr);
  cairo_surface_flush(surface);

  int status = 0;
  FILE* out = open_output(argv);
  if (!out || cairo_surface_write_to_png_stream(surface, write_chunk, out) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    status = 1;
  }
  if (out && std::fclose(out) != 0) status = 1;

  g_object_unref(layout);
  pango_font_description_free(desc);
  g_object_unref(context);
  g_object_unref(fontmap);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  FcConfigDestroy(config);
  return status;
}
