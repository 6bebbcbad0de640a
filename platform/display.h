// On-screen display of a finished picture, with one native twin per desktop:
// display_x11.cpp (Xlib and cairo), display_win32.cpp (Win32 and GDI), and
// display_none.cpp where neither exists.
//
// show_picture opens a resizable window fitted to the screen's work area
// (scaled down to show the whole picture, never up beyond 100 %), lets the
// user zoom (mouse wheel, + and -, 0 or F to fit, 1 for 100 %) and pan
// (drag, arrow keys, Page Up/Down, Home/End, and scroll bars on Windows),
// and returns when the window is closed (Esc, Q, the close button, or Ctrl+C
// in the console). It never throws and never waits when there is no
// interactive display.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "png_io.h"

namespace well {

enum class DisplayOutcome { Shown, NoDisplay, Failed };

struct DisplayResult {
  DisplayOutcome outcome = DisplayOutcome::Failed;
  std::string message;  // why the picture was not shown, or what failed; empty when shown
};

// Whether an interactive display can be used: on Linux, DISPLAY is set and
// its server accepts a connection; on Windows, the process runs on a visible
// window station.
bool display_available();

// Shows the picture in a window titled `title` (UTF-8) and blocks until the
// window is closed.
DisplayResult show_picture(const std::string& title, const RgbaImage& image);

// The view arithmetic and pixel preparation the twins share, so both fit,
// zoom and pan alike. Not for callers of show_picture.
namespace display_detail {

inline constexpr double kZoomStep = 1.25;  // one wheel notch or one + / - key
inline constexpr double kMaxScale = 16.0;

// Window pixel (x, y) shows picture point (left + x / scale, top + y / scale).
// A picture narrower (or shorter) than the window is centred in that
// direction; otherwise the view stays inside the picture.
class PictureView {
 public:
  PictureView(int image_width, int image_height) : iw_(image_width), ih_(image_height) {}

  double scale() const { return scale_; }
  double left() const { return left_; }
  double top() const { return top_; }
  bool fitted() const { return fitted_; }
  int window_width() const { return ww_; }
  int window_height() const { return wh_; }

  // The largest scale, at most 1, that shows the whole picture in w × h.
  static double fit_scale(int iw, int ih, int w, int h) {
    return std::min({1.0, double(std::max(w, 1)) / iw, double(std::max(h, 1)) / ih});
  }

  // A fitted view refits to the new size; a zoomed one keeps its top left.
  void resize(int w, int h) {
    ww_ = std::max(w, 1);
    wh_ = std::max(h, 1);
    if (fitted_)
      fit();
    else
      clamp();
  }

  void fit() {
    fitted_ = true;
    scale_ = fit_scale(iw_, ih_, ww_, wh_);
    clamp();
  }

  // Keeps the picture point under window point (x, y) in place. Zooming out
  // stops at the fitted scale, where the view becomes fitted again.
  void set_scale(double scale, double x, double y) {
    const double px = left_ + x / scale_, py = top_ + y / scale_;
    const double lowest = fit_scale(iw_, ih_, ww_, wh_);
    if (scale <= lowest * 1.0001) {
      fit();
      return;
    }
    fitted_ = false;
    scale_ = std::min(scale, kMaxScale);
    // Near 100 %, snap so picture pixels meet screen pixels exactly.
    if (std::abs(scale_ - 1.0) < 1e-3) scale_ = 1.0;
    left_ = px - x / scale_;
    top_ = py - y / scale_;
    clamp();
  }
  void zoom(double factor, double x, double y) { set_scale(scale_ * factor, x, y); }

  // Moves the picture by (dx, dy) window pixels (positive: picture moves
  // right and down).
  void pan(double dx, double dy) {
    left_ -= dx / scale_;
    top_ -= dy / scale_;
    clamp();
  }
  // Scrolls so the window's top left shows picture point (x, y), clamped.
  void scroll_to(double x, double y) {
    left_ = x;
    top_ = y;
    clamp();
  }

 private:
  static double clamp_axis(double start, int image, int window, double scale) {
    const double visible = window / scale;
    if (visible >= image) return -(visible - image) / 2;  // centred
    return std::clamp(start, 0.0, image - visible);
  }
  void clamp() {
    left_ = clamp_axis(left_, iw_, ww_, scale_);
    top_ = clamp_axis(top_, ih_, wh_, scale_);
    // At whole-number scales, land on whole screen pixels so nothing blurs.
    if (scale_ >= 1.0 && scale_ == std::floor(scale_)) {
      left_ = std::round(left_ * scale_) / scale_;
      top_ = std::round(top_ * scale_) / scale_;
    }
  }

  int iw_, ih_;
  int ww_ = 1, wh_ = 1;
  double scale_ = 1.0, left_ = 0.0, top_ = 0.0;
  bool fitted_ = true;
};

// What the keys do to the view; each twin maps its own key codes onto these.
enum class ViewKey { Close, ZoomIn, ZoomOut, Fit, Actual, Left, Right, Up, Down, PageUp, PageDown, Home, End };

// Zooming keys act about the window's centre; arrows move a tenth of the
// window, pages nine tenths. Close changes nothing here.
inline void apply_key(PictureView& view, ViewKey key) {
  const double w = view.window_width(), h = view.window_height();
  switch (key) {
    case ViewKey::ZoomIn:
      return view.zoom(kZoomStep, w / 2, h / 2);
    case ViewKey::ZoomOut:
      return view.zoom(1 / kZoomStep, w / 2, h / 2);
    case ViewKey::Fit:
      return view.fit();
    case ViewKey::Actual:
      return view.set_scale(1.0, w / 2, h / 2);
    case ViewKey::Left:
      return view.pan(w / 10, 0);
    case ViewKey::Right:
      return view.pan(-w / 10, 0);
    case ViewKey::Up:
      return view.pan(0, h / 10);
    case ViewKey::Down:
      return view.pan(0, -h / 10);
    case ViewKey::PageUp:
      return view.pan(0, h * 0.9);
    case ViewKey::PageDown:
      return view.pan(0, -h * 0.9);
    case ViewKey::Home:
      return view.scroll_to(view.left(), 0);
    case ViewKey::End:
      return view.scroll_to(view.left(), 1e12);  // clamped to the bottom
    case ViewKey::Close:
      return;
  }
}

// Client size of the window on opening: the picture fitted into the space
// left (never enlarged), at least a small usable window.
inline std::pair<int, int> initial_client_size(int iw, int ih, int space_w, int space_h) {
  const double s = PictureView::fit_scale(iw, ih, space_w, space_h);
  const int w = std::max(1, static_cast<int>(std::lround(iw * s)));
  const int h = std::max(1, static_cast<int>(std::lround(ih * s)));
  return {std::clamp(w, std::min(200, space_w), std::max(space_w, 1)),
          std::clamp(h, std::min(150, space_h), std::max(space_h, 1))};
}

// The picture as 32-bit words 0xFFRRGGBB composed over white: cairo's RGB24
// and a 32-bit Windows DIB alike. Level k + 1 averages 2 × 2 pixels of level
// k, so a strong reduction (a tall diagram fitted to the screen) stays
// smooth and quick.
struct PixelLevel {
  int width = 0, height = 0;
  std::vector<std::uint32_t> words;  // row-major
};

inline PixelLevel words_over_white(const RgbaImage& image) {
  PixelLevel level{image.width, image.height, {}};
  level.words.resize(static_cast<std::size_t>(image.width) * image.height);
  const std::uint8_t* p = image.pixels.data();
  for (std::uint32_t& w : level.words) {
    const unsigned a = p[3];
    auto over_white = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    w = 0xFF000000u | over_white(p[0]) << 16 | over_white(p[1]) << 8 | over_white(p[2]);
    p += 4;
  }
  return level;
}

inline PixelLevel halved(const PixelLevel& src) {
  PixelLevel out{(src.width + 1) / 2, (src.height + 1) / 2, {}};
  out.words.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const std::uint32_t* r0 = &src.words[static_cast<std::size_t>(2 * y) * src.width];
    const std::uint32_t* r1 = 2 * y + 1 < src.height ? r0 + src.width : r0;  // odd edge: repeat the row
    for (int x = 0; x < out.width; ++x) {
      const int x1 = std::min(2 * x + 1, src.width - 1);
      const std::uint32_t q[4] = {r0[2 * x], r0[x1], r1[2 * x], r1[x1]};
      std::uint32_t word = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        unsigned sum = 2;  // rounds the average
        for (std::uint32_t v : q) sum += (v >> shift) & 0xFF;
        word |= (sum / 4) << shift;
      }
      out.words[static_cast<std::size_t>(y) * out.width + x] = word;
    }
  }
  return out;
}

// Level 0 is the picture; halving stops once both sides are small.
inline std::vector<PixelLevel> picture_levels(const RgbaImage& image) {
  std::vector<PixelLevel> levels;
  levels.push_back(words_over_white(image));
  while (levels.back().width > 64 || levels.back().height > 64) levels.push_back(halved(levels.back()));
  return levels;
}

// The level to draw from at a scale: the least reduced one that needs at
// most a max_reduction-fold further reduction (cairo's box filter copes
// with 4, GDI's HALFTONE under Wine only with 2).
inline std::size_t level_for_scale(const std::vector<PixelLevel>& levels, double scale, double max_reduction) {
  std::size_t k = 0;
  while (k + 1 < levels.size() && double(levels[k].height) / levels[0].height > max_reduction * scale &&
         double(levels[k].width) / levels[0].width > max_reduction * scale) {
    ++k;
  }
  return k;
}

// Empty message when the picture can be shown.
inline std::string picture_problem(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return "the picture is empty";
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return "the picture's pixel buffer does not match its size";
  }
  return {};
}

}  // namespace display_detail
}  // namespace well
