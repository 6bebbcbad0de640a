// The X11 twin of display.h: one Xlib window; each frame is composed
// client-side in a cairo image surface (so downscaling is cairo's box filter,
// not whatever the server offers) and copied to the window in one go.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "display.h"
#include "process.h"

namespace well {

namespace {

using display_detail::PictureView;
using display_detail::PixelLevel;

constexpr double kBackgroundGrey = 0.25;  // around the picture; tells the picture's white edge apart
constexpr unsigned long kBackgroundPixel = 0x404040;

// Xlib's default handlers end the process on any error; while a window is
// up they record the error here instead, so it can be reported.
struct XFailure {
  bool protocol_error = false;
  bool connection_lost = false;
  std::string text;
};
XFailure* g_failure = nullptr;

int on_x_error(Display* dpy, XErrorEvent* event) {
  if (g_failure && !g_failure->protocol_error) {
    char text[256] = {};
    XGetErrorText(dpy, event->error_code, text, sizeof text);
    g_failure->protocol_error = true;
    g_failure->text = std::string("X error: ") + text;
  }
  return 0;
}

int on_io_error(Display*) {
  if (g_failure) g_failure->connection_lost = true;
  return 0;
}

#ifdef WELL_X11_IO_EXIT_HANDLER
void on_io_exit(Display*, void*) {}  // returning keeps the process alive; the loop sees connection_lost
#endif

// Installs the recording handlers for one window's lifetime.
class ErrorTrap {
 public:
  explicit ErrorTrap(XFailure& failure) {
    g_failure = &failure;
    old_error_ = XSetErrorHandler(on_x_error);
    old_io_ = XSetIOErrorHandler(on_io_error);
  }
  ~ErrorTrap() {
    XSetErrorHandler(old_error_);
    XSetIOErrorHandler(old_io_);
    g_failure = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  XErrorHandler old_error_;
  XIOErrorHandler old_io_;
};

std::string display_name() {
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The desktop's work area (without panels) when the window manager
// publishes one, else the whole screen.
Area work_area(Display* dpy, int screen) {
  Area area{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom workarea = XInternAtom(dpy, "_NET_WORKAREA", False);
  if (XGetWindowProperty(dpy, RootWindow(dpy, screen), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
    if (v[2] > 0 && v[3] > 0) area = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  }
  if (data) XFree(data);
  return area;
}

void set_utf8_property(Display* dpy, Window win, const char* name, const std::string& value) {
  XChangeProperty(dpy, win, XInternAtom(dpy, name, False), XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
}

// _NET_WM_NAME carries the UTF-8 title for current window managers; WM_NAME
// gets the portable compound-text form for older ones.
void set_title(Display* dpy, Window win, const std::string& title) {
  set_utf8_property(dpy, win, "_NET_WM_NAME", title);
  set_utf8_property(dpy, win, "_NET_WM_ICON_NAME", title);
  char* list[] = {const_cast<char*>(title.c_str())};
  XTextProperty text{};
  if (Xutf8TextListToTextProperty(dpy, list, 1, XStdICCTextStyle, &text) != Success) {
    Xutf8TextListToTextProperty(dpy, list, 1, XUTF8StringStyle, &text);
  }
  if (text.value) {
    XSetWMName(dpy, win, &text);
    XSetWMIconName(dpy, win, &text);
    XFree(text.value);
  }
}

void set_hints(Display* dpy, Window win, const Area& placed) {
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize | PMinSize;
  size->x = placed.x;
  size->y = placed.y;
  size->width = placed.width;
  size->height = placed.height;
  size->min_width = 64;
  size->min_height = 64;
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;  // take keyboard focus, for the zoom and close keys
  wm->initial_state = NormalState;
  XClassHint* cls = XAllocClassHint();
  char name[] = "well_structure", klass[] = "WellStructure";
  cls->res_name = name;
  cls->res_class = klass;
  XSetWMProperties(dpy, win, nullptr, nullptr, nullptr, 0, size, wm, cls);
  XFree(size);
  XFree(wm);
  XFree(cls);
  const long pid = getpid();
  XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

// Room left for the window manager's frame, which is not known before the
// window is mapped.
constexpr int kFrameWidth = 16, kFrameHeight = 48;

Window create_window(Display* dpy, const std::string& title, int image_w, int image_h) {
  const int screen = DefaultScreen(dpy);
  const Area area = work_area(dpy, screen);
  const auto [w, h] = display_detail::initial_client_size(image_w, image_h, std::max(area.width - kFrameWidth, 1),
                                                          std::max(area.height - kFrameHeight, 1));
  const Area placed{area.x + std::max(0, (area.width - w) / 2), area.y + std::max(0, (area.height - h) / 2), w, h};
  XSetWindowAttributes attributes{};
  attributes.background_pixel = kBackgroundPixel;
  attributes.bit_gravity = NorthWestGravity;  // a resize keeps the old frame until the new one is drawn
  attributes.event_mask =
      ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask;
  const Window win =
      XCreateWindow(dpy, RootWindow(dpy, screen), placed.x, placed.y, unsigned(w), unsigned(h), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWBitGravity | CWEventMask, &attributes);
  set_hints(dpy, win, placed);
  set_title(dpy, win, title);
  Atom protocols[] = {XInternAtom(dpy, "WM_DELETE_WINDOW", False)};
  XSetWMProtocols(dpy, win, protocols, 1);
  return win;
}

// One open window and its picture.
class Viewer {
 public:
  Viewer(Display* dpy, Window win, const XFailure& failure, std::vector<PixelLevel> levels)
      : dpy_(dpy),
        win_(win),
        failure_(failure),
        levels_(std::move(levels)),
        view_(levels_[0].width, levels_[0].height) {
    for (PixelLevel& level : levels_) {
      level_surfaces_.push_back(
          cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(level.words.data()), CAIRO_FORMAT_RGB24,
                                              level.width, level.height, level.width * 4));
    }
    wm_protocols_ = XInternAtom(dpy, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    drag_cursor_ = XCreateFontCursor(dpy, XC_fleur);
  }
  ~Viewer() {
    if (buffer_) cairo_surface_destroy(buffer_);
    for (cairo_surface_t* s : level_surfaces_) cairo_surface_destroy(s);
    // Without a connection, cairo's flush on destruction would wait forever:
    // the window surface is left behind then.
    if (failure_.connection_lost) return;
    if (window_surface_) cairo_surface_destroy(window_surface_);
    XFreeCursor(dpy_, drag_cursor_);
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  DisplayResult run();

 private:
  void handle(XEvent& event);
  void on_key(XKeyEvent& event);
  void on_button(const XButtonEvent& event);
  void on_motion(XMotionEvent event);
  void resize(int w, int h);
  bool render();
  void compose(cairo_t* cr);
  bool wait_for_events();

  Display* dpy_;
  Window win_;
  const XFailure& failure_;
  std::vector<PixelLevel> levels_;
  std::vector<cairo_surface_t*> level_surfaces_;
  PictureView view_;
  cairo_surface_t* buffer_ = nullptr;          // the frame being composed, window-sized
  cairo_surface_t* window_surface_ = nullptr;  // the window itself
  Atom wm_protocols_, wm_delete_;
  Cursor drag_cursor_;
  bool dragging_ = false;
  int drag_x_ = 0, drag_y_ = 0;
  bool dirty_ = false, closed_ = false;
  std::string render_problem_;
};

void Viewer::resize(int w, int h) {
  if (w == view_.window_width() && h == view_.window_height() && window_surface_) return;
  view_.resize(w, h);
  if (!window_surface_) {
    window_surface_ = cairo_xlib_surface_create(dpy_, win_, DefaultVisual(dpy_, DefaultScreen(dpy_)), w, h);
  } else {
    cairo_xlib_surface_set_size(window_surface_, w, h);
  }
  if (buffer_) cairo_surface_destroy(buffer_);
  buffer_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  dirty_ = true;
}

// Background, then the picture scaled from the level that needs at most a
// fourfold reduction: box-filtered when reduced, sharp pixels when enlarged.
void Viewer::compose(cairo_t* cr) {
  cairo_set_source_rgb(cr, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey);
  cairo_paint(cr);
  const double s = view_.scale();
  const std::size_t k = display_detail::level_for_scale(levels_, s, 4.0);
  const PixelLevel& base = levels_[0];
  const PixelLevel& level = levels_[k];
  const double x0 = std::round(-view_.left() * s), y0 = std::round(-view_.top() * s);
  cairo_rectangle(cr, x0, y0, base.width * s, base.height * s);
  cairo_clip(cr);
  cairo_translate(cr, x0, y0);
  cairo_scale(cr, s * base.width / level.width, s * base.height / level.height);
  cairo_set_source_surface(cr, level_surfaces_[k], 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), s < 1.0 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no fading at the picture's edges
  cairo_paint(cr);
}

bool Viewer::render() {
  dirty_ = false;
  if (cairo_surface_status(buffer_) != CAIRO_STATUS_SUCCESS) {
    render_problem_ = std::string("cannot compose the view: ") + cairo_status_to_string(cairo_surface_status(buffer_));
    return false;
  }
  cairo_t* cr = cairo_create(buffer_);
  compose(cr);
  cairo_destroy(cr);
  cairo_surface_flush(buffer_);
  cr = cairo_create(window_surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, buffer_, 0, 0);
  cairo_paint(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window_surface_);
  if (status != CAIRO_STATUS_SUCCESS) {
    render_problem_ = std::string("cannot draw the window: ") + cairo_status_to_string(status);
    return false;
  }
  XFlush(dpy_);
  return true;
}

// Keys by the symbol they produce with the modifiers held, so '+' arrives as
// XK_plus whichever key makes it.
std::optional<display_detail::ViewKey> view_key(KeySym sym) {
  using display_detail::ViewKey;
  static const std::pair<KeySym, ViewKey> keys[] = {
      {XK_Escape, ViewKey::Close},
      {XK_q, ViewKey::Close},
      {XK_Q, ViewKey::Close},
      {XK_plus, ViewKey::ZoomIn},
      {XK_equal, ViewKey::ZoomIn},
      {XK_KP_Add, ViewKey::ZoomIn},
      {XK_minus, ViewKey::ZoomOut},
      {XK_KP_Subtract, ViewKey::ZoomOut},
      {XK_0, ViewKey::Fit},
      {XK_KP_0, ViewKey::Fit},
      {XK_f, ViewKey::Fit},
      {XK_F, ViewKey::Fit},
      {XK_1, ViewKey::Actual},
      {XK_KP_1, ViewKey::Actual},
      {XK_Left, ViewKey::Left},
      {XK_KP_Left, ViewKey::Left},
      {XK_Right, ViewKey::Right},
      {XK_KP_Right, ViewKey::Right},
      {XK_Up, ViewKey::Up},
      {XK_KP_Up, ViewKey::Up},
      {XK_Down, ViewKey::Down},
      {XK_KP_Down, ViewKey::Down},
      {XK_Page_Up, ViewKey::PageUp},
      {XK_KP_Page_Up, ViewKey::PageUp},
      {XK_Page_Down, ViewKey::PageDown},
      {XK_KP_Page_Down, ViewKey::PageDown},
      {XK_Home, ViewKey::Home},
      {XK_KP_Home, ViewKey::Home},
      {XK_End, ViewKey::End},
      {XK_KP_End, ViewKey::End},
  };
  for (const auto& [s, key] : keys) {
    if (s == sym) return key;
  }
  return std::nullopt;
}

void Viewer::on_key(XKeyEvent& event) {
  char text[8];
  KeySym sym = NoSymbol;
  XLookupString(&event, text, sizeof text, &sym, nullptr);
  const auto key = view_key(sym);
  if (!key) return;
  if (*key == display_detail::ViewKey::Close) closed_ = true;
  display_detail::apply_key(view_, *key);
  dirty_ = true;
}

void Viewer::on_button(const XButtonEvent& event) {
  const double notch = view_.window_width() / 10.0;
  switch (event.button) {
    case Button1:
      dragging_ = event.type == ButtonPress;
      drag_x_ = event.x;
      drag_y_ = event.y;
      if (dragging_)
        XDefineCursor(dpy_, win_, drag_cursor_);
      else
        XUndefineCursor(dpy_, win_);
      return;
    case Button4:
    case Button5:
      if (event.type != ButtonPress) return;
      view_.zoom(event.button == Button4 ? display_detail::kZoomStep : 1.0 / display_detail::kZoomStep, event.x,
                 event.y);
      break;
    case 6:
    case 7:  // horizontal wheel
      if (event.type != ButtonPress) return;
      view_.pan(event.button == 6 ? notch : -notch, 0);
      break;
    default:
      return;
  }
  dirty_ = true;
}

void Viewer::on_motion(XMotionEvent event) {
  if (!dragging_) return;
  XEvent later;
  while (XCheckTypedWindowEvent(dpy_, win_, MotionNotify, &later)) event = later.xmotion;  // only the latest counts
  view_.pan(event.x - drag_x_, event.y - drag_y_);
  drag_x_ = event.x;
  drag_y_ = event.y;
  dirty_ = true;
}

void Viewer::handle(XEvent& event) {
  switch (event.type) {
    case Expose:
      dirty_ = true;
      break;
    case ConfigureNotify:
      resize(event.xconfigure.width, event.xconfigure.height);
      break;
    case KeyPress:
      on_key(event.xkey);
      break;
    case ButtonPress:
    case ButtonRelease:
      on_button(event.xbutton);
      break;
    case MotionNotify:
      on_motion(event.xmotion);
      break;
    case DestroyNotify:
      closed_ = true;
      break;
    case ClientMessage:
      if (event.xclient.message_type == wm_protocols_ && Atom(event.xclient.data.l[0]) == wm_delete_) closed_ = true;
      break;
    default:
      break;
  }
}

// Blocks until the server has something to say; false on Ctrl+C. Waiting in
// poll rather than XNextEvent lets the console's interrupt end the wait.
bool Viewer::wait_for_events() {
  if (Interrupt::from_handler().requested()) return false;
  pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
  if (poll(&fd, 1, -1) < 0 && errno == EINTR && Interrupt::from_handler().requested()) return false;
  return true;
}

DisplayResult Viewer::run() {
  for (cairo_surface_t* s : level_surfaces_) {  // e.g. a picture beyond cairo's 32767-pixel sides
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      return {DisplayOutcome::Failed,
              std::string("cannot use the picture: ") + cairo_status_to_string(cairo_surface_status(s))};
    }
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy_, win_, &attributes);
  resize(attributes.width, attributes.height);
  XMapRaised(dpy_, win_);
  while (!closed_) {
    if (failure_.connection_lost) return {DisplayOutcome::Failed, "lost the connection to the X server"};
    if (failure_.protocol_error) return {DisplayOutcome::Failed, failure_.text};
    if (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      handle(event);
    } else if (dirty_) {
      if (!render()) return {DisplayOutcome::Failed, render_problem_};
    } else if (!wait_for_events()) {
      return {DisplayOutcome::Shown, "closed by an interrupt"};
    }
  }
  return {DisplayOutcome::Shown, ""};
}

DisplayResult show_on(Display* dpy, XFailure& failure, const std::string& title, const RgbaImage& image) {
#ifdef WELL_X11_IO_EXIT_HANDLER
  XSetIOErrorExitHandler(dpy, on_io_exit, nullptr);
#endif
  const Window win = create_window(dpy, title, image.width, image.height);
  DisplayResult result;
  {
    Viewer viewer(dpy, win, failure, display_detail::picture_levels(image));
    result = viewer.run();
  }
  if (!failure.connection_lost) {
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
  }
  return result;
}

}  // namespace

bool display_available() {
  if (display_name().empty()) return false;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XCloseDisplay(dpy);
  return true;
}

DisplayResult show_picture(const std::string& title, const RgbaImage& image) {
  if (std::string problem = display_detail::picture_problem(image); !problem.empty()) {
    return {DisplayOutcome::Failed, problem};
  }
  const std::string name = display_name();
  if (name.empty()) return {DisplayOutcome::NoDisplay, "no display: DISPLAY is not set"};
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return {DisplayOutcome::NoDisplay, "no display: cannot open X display '" + name + "'"};
  XFailure failure;
  DisplayResult result;
  {
    ErrorTrap trap(failure);
    try {
      result = show_on(dpy, failure, title, image);
    } catch (const std::bad_alloc&) {
      result = {DisplayOutcome::Failed, "not enough memory to show the picture"};
    } catch (const std::exception& e) {
      result = {DisplayOutcome::Failed, e.what()};
    }
    if (!failure.connection_lost) XCloseDisplay(dpy);  // closing runs cairo's hooks, which need the server
  }
  return result;
}

}  // namespace well
