// POSIX twin of fonts.h: a configuration of only the pictures' fonts
// (well_fonts_posix.conf), read from the system's font caches; where those
// fonts are not installed, the system's fontconfig set-up (Debian's rendering
// defaults and every installed font) with the project's family aliases on top.
#include <cstring>

#include "fonts.h"
#include "fonts_conf.h"

namespace well {

namespace {

// Whether the configuration's fonts include the family every picture's
// Chinese text is drawn with.
bool has_family(FcConfig* config, const char* family) {
  const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
      if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0) return true;
    }
  }
  return false;
}

FcConfig* own_configuration() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConfPosix), FcTrue) ||
      !FcConfigBuildFonts(config) || !has_family(config, "Noto Sans CJK SC")) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

FcConfig* system_configuration() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return nullptr;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue);
  return config;
}

}  // namespace

FcConfig* load_font_configuration() {
  FcConfig* config = own_configuration();
  if (config == nullptr) config = system_configuration();
  if (config != nullptr) FcConfigSetCurrent(config);
  return config;
}

}  // namespace well
