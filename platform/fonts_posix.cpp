// POSIX twin of fonts.h: the system's fontconfig set-up (Debian's rendering
// defaults and fonts) with the project's family aliases on top.
#include "fonts.h"
#include "fonts_conf.h"

namespace well {

FcConfig* load_font_configuration() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return nullptr;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue);
  FcConfigSetCurrent(config);
  return config;
}

}  // namespace well
