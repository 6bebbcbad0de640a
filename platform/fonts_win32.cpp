// Windows twin of fonts.h. A static fontconfig has no configuration of its
// own: the complete one shipped as fonts.conf next to the executable is
// loaded, else the compiled-in copy of it, so a lone .exe still draws.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "files.h"
#include "fonts.h"
#include "fonts_conf.h"
#include "os.h"

namespace well {

namespace {

FcConfig* parse_configuration(const std::string& text) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

// fontconfig and FreeType open files with the C library's narrow calls,
// which read a path in the ANSI code page. A folder whose name that code
// page cannot spell (Chinese on a Western system) is reached by its short
// name where the volume keeps short names; otherwise it cannot be used.
std::optional<std::string> ansi_path(const std::filesystem::path& path) {
  auto convert = [](const std::wstring& wide) -> std::optional<std::string> {
    if (wide.empty()) return std::nullopt;
    const bool utf8 = GetACP() == CP_UTF8;  // lossless, and takes no lossy flag
    BOOL lossy = FALSE;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr,
                                      utf8 ? nullptr : &lossy);
    if (n <= 0 || lossy) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
  };
  if (auto direct = convert(path.wstring())) return direct;
  const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring short_name(n, L'\0');
  const DWORD got = GetShortPathNameW(path.c_str(), short_name.data(), n);
  if (got == 0 || got >= n) return std::nullopt;
  short_name.resize(got);
  return convert(short_name);
}

}  // namespace

FcConfig* load_font_configuration() {
  const std::filesystem::path folder = os::own_executable().parent_path();
  FcConfig* config = nullptr;
  try {
    // Read here rather than by fontconfig, which could not open a file
    // under a folder with a Chinese name.
    config = parse_configuration(read_file_bytes(folder / L"fonts.conf"));
  } catch (const std::exception&) {
    // No readable file: the compiled-in copy below.
  }
  if (config == nullptr) config = parse_configuration(kFontsConfWindows);
  if (config == nullptr) return nullptr;
  if (!FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  std::error_code ec;
  if (const auto own_fonts = folder / L"fonts"; std::filesystem::is_directory(own_fonts, ec)) {
    if (const auto narrow = ansi_path(own_fonts)) {
      FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(narrow->c_str()));
    }
  }
  FcConfigSetCurrent(config);
  return config;
}

}  // namespace well
