// The twin of display.h for builds with neither X11 nor Windows: pictures
// are never shown, and callers are told so at once.
#include "display.h"

namespace well {

bool display_available() { return false; }

DisplayResult show_picture(const std::string&, const RgbaImage& image) {
  if (std::string problem = display_detail::picture_problem(image); !problem.empty()) {
    return {DisplayOutcome::Failed, problem};
  }
  return {DisplayOutcome::NoDisplay, "no display: this build has no window support"};
}

}  // namespace well
