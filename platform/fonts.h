// Where the drawing canvas gets its fonts from: fontconfig, with the family
// mapping of platform/fonts. The twins differ in the configuration's base:
// fonts_posix.cpp loads a complete one limited to the pictures' fonts (else
// puts the mapping on top of the system's configuration); fonts_win32.cpp
// loads a complete one (Windows has no fontconfig set-up), from fonts.conf
// next to the executable or else the compiled-in copy.
#pragma once

#include <fontconfig/fontconfig.h>

namespace well {

// Loads the configuration with its fonts and makes it fontconfig's current
// one before anything else asks fontconfig for it (pango and cairo do),
// so no other configuration is ever loaded. Null when none could be built.
// Call once; the canvas keeps the result for the process.
FcConfig* load_font_configuration();

}  // namespace well
