// The on-screen display: without a display nothing waits; under a virtual X
// server (Xvfb, started here) the window shows the whole picture fitted,
// zooms and pans as the shared view arithmetic says, carries its UTF-8 title,
// and the program ends when the window is closed.
#include "display.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "png_io.h"
#include "test_support.h"

#ifdef WELL_DESKTOP_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace well {
namespace {

using display_detail::PictureView;

TEST(PictureViewTest, FitsWithoutEnlargingAndZoomsAboutThePointer) {
  PictureView tall(900, 3000);
  tall.resize(300, 1000);
  EXPECT_DOUBLE_EQ(tall.scale(), 1000.0 / 3000.0);
  EXPECT_DOUBLE_EQ(tall.left(), -(300 / tall.scale() - 900) / 2);  // narrower than the window: centred

  PictureView small(100, 50);
  small.resize(800, 600);
  EXPECT_DOUBLE_EQ(small.scale(), 1.0);

  // The picture point under the pointer stays under it.
  const double px = tall.left() + 120 / tall.scale(), py = tall.top() + 700 / tall.scale();
  tall.zoom(display_detail::kZoomStep, 120, 700);
  EXPECT_FALSE(tall.fitted());
  EXPECT_NEAR(tall.left() + 120 / tall.scale(), px, 1e-9);
  EXPECT_NEAR(tall.top() + 700 / tall.scale(), py, 1e-9);
  // Panning stops at the picture's edge; zooming out stops at the fitted view.
  tall.pan(0, 1e6);
  EXPECT_DOUBLE_EQ(tall.top(), 0.0);
  tall.zoom(0.01, 0, 0);
  EXPECT_TRUE(tall.fitted());
  EXPECT_DOUBLE_EQ(tall.scale(), 1.0 / 3.0);
}

RgbaImage solid(int w, int h) { return {w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255)}; }

// On Windows a display is missing only off the interactive desktop (in a
// service), which a test cannot arrange.
#ifndef _WIN32

// Saves and clears DISPLAY for one test.
class NoDisplayVariable {
 public:
  NoDisplayVariable() {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    unsetenv("DISPLAY");
  }
  ~NoDisplayVariable() {
    if (saved_) setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

TEST(DisplayTest, WithoutADisplayNothingWaits) {
  test::TempWorkDir dir;
  NoDisplayVariable no_display;
  EXPECT_FALSE(display_available());
  const DisplayResult result = show_picture("t", solid(40, 30));
  EXPECT_EQ(result.outcome, DisplayOutcome::NoDisplay);
  EXPECT_NE(result.message, "");
  RgbaImage broken = solid(40, 30);
  broken.pixels.pop_back();
  EXPECT_EQ(show_picture("t", broken).outcome, DisplayOutcome::Failed);

  write_png("p.png", solid(40, 30), 300);
  const test::RunResult run = test::run_executable("tests/show_png", {"p.png", "title"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("not shown: ", 0), 0u) << run.out;
}

#endif  // _WIN32

#ifdef WELL_DESKTOP_X11

// Pipes the caller made without close-on-exec are inherited.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Exit status once the process ends, or nothing if it is still running
// after the timeout (which only keeps a broken program from hanging the test).
std::optional<int> wait_exit(pid_t pid, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!wait_exit(pid, std::chrono::seconds(10))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// X errors of a window that is gone between two requests are expected while
// a program (Wine above all) makes and destroys windows as it starts: they
// are passed over, never fatal. Installed for every test of this file that
// opens a screen.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// An Xvfb on the first free display of :91..:99 (DISPLAY points at it for the
// test's lifetime); -displayfd reports the number once it accepts clients.
class VirtualScreen {
 public:
  VirtualScreen() {
    for (int n = 91; n <= 99 && !dpy_; ++n) try_display(n);
    if (dpy_) {
      XSetErrorHandler(ignore_x_error);
      if (const char* d = std::getenv("DISPLAY")) saved_ = d;
      setenv("DISPLAY", name_.c_str(), 1);
    }
  }
  ~VirtualScreen() {
    if (dpy_) XCloseDisplay(dpy_);
    stop(pid_);
    if (saved_)
      setenv("DISPLAY", saved_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  Display* display() const { return dpy_; }

 private:
  void try_display(int n) {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_t pid = spawn({"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                       "-displayfd", std::to_string(fds[1])},
                      "/dev/null");
    close(fds[1]);
    // Xvfb writes the number and a newline separately, and fails if the pipe
    // is closed in between: read the whole line.
    std::string line;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (pid > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1) {
      line += c;
    }
    const bool ready = line.find('\n') != std::string::npos;
    close(fds[0]);
    if (ready) {
      name_ = ":" + std::to_string(n);
      dpy_ = XOpenDisplay(name_.c_str());
    }
    if (dpy_)
      pid_ = pid;
    else
      stop(pid);  // taken by another server, or it did not come up
  }

  pid_t pid_ = -1;
  std::string name_;
  Display* dpy_ = nullptr;
  std::optional<std::string> saved_;
};

// Six 1000-pixel bands: plain colours to find, a 1-pixel checkerboard that a
// poor reduction turns into stripes or moiré instead of even grey, and three
// columns to check the horizontal mapping. Fitted to the screen it is reduced
// more than fourfold, so the halved copies are used.
RgbaImage test_picture() {
  RgbaImage image = solid(1800, 6000);
  for (int y = 0; y < 6000; ++y) {
    for (int x = 0; x < 1800; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t(y) * 1800 + x) * 4];
      auto set = [p](int r, int g, int b) { p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b); };
      switch (y / 1000) {
        case 0:
          set(200, 30, 30);
          break;
        case 1:
          set(30, 160, 60);
          break;
        case 2:
          set((x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0);
          break;
        case 3:
          set(40, 60, 200);
          break;
        case 4:
          x < 600 ? set(200, 40, 200) : x < 1200 ? set(40, 200, 200) : set(240, 140, 20);
          break;
        default:
          set(230, 200, 40);
          break;
      }
    }
  }
  return image;
}

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const Frame&) const = default;
};

std::optional<Frame> grab(Display* dpy, Window win) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, win, &a) || a.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(dpy, win, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Frame frame{a.width, a.height, {}};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      frame.rgb.push_back(std::uint8_t((v & image->red_mask) >> __builtin_ctzl(image->red_mask)));
      frame.rgb.push_back(std::uint8_t((v & image->green_mask) >> __builtin_ctzl(image->green_mask)));
      frame.rgb.push_back(std::uint8_t((v & image->blue_mask) >> __builtin_ctzl(image->blue_mask)));
    }
  }
  XDestroyImage(image);
  return frame;
}

bool uniform(const Frame& f) {
  for (std::size_t i = 3; i < f.rgb.size(); ++i) {
    if (f.rgb[i] != f.rgb[i % 3]) return false;
  }
  return true;
}

// The first drawn frame that differs from `previous` and holds still (the
// program draws each frame in one request, but the test cannot know when).
Frame settled_frame(Display* dpy, Window win, const std::optional<Frame>& previous = std::nullopt) {
  std::optional<Frame> last;
  for (int i = 0; i < 150; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::optional<Frame> now = grab(dpy, win);
    if (now && last && *now == *last && !uniform(*now) && (!previous || *now != *previous)) return *now;
    last = std::move(now);
  }
  return last.value_or(Frame{});
}

// What the window should show: each window pixel the average of what it
// covers (an ideal box filter), the picture and the grey background around
// it. The picture's top left sits on a whole window pixel.
Frame ideal_view(const RgbaImage& image, int w, int h, const PictureView& view) {
  const double s = view.scale();
  const double x0 = std::round(-view.left() * s), y0 = std::round(-view.top() * s);
  Frame frame{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    const double ya = (y - y0) / s, yb = (y + 1 - y0) / s;
    for (int x = 0; x < w; ++x) {
      const double xa = (x - x0) / s, xb = (x + 1 - x0) / s;
      double sum[3] = {0, 0, 0}, area = 0;
      for (int py = std::max(0, int(std::floor(ya))); py < std::min(image.height, int(std::ceil(yb))); ++py) {
        const double cy = std::min(yb, py + 1.0) - std::max(ya, double(py));
        for (int px = std::max(0, int(std::floor(xa))); px < std::min(image.width, int(std::ceil(xb))); ++px) {
          const double c = cy * (std::min(xb, px + 1.0) - std::max(xa, double(px)));
          const std::uint8_t* p = &image.pixels[(std::size_t(py) * image.width + px) * 4];
          for (int k = 0; k < 3; ++k) sum[k] += c * p[k];
          area += c;
        }
      }
      const double whole = 1 / (s * s);
      for (int k = 0; k < 3; ++k) {
        frame.rgb[(std::size_t(y) * w + x) * 3 + k] =
            std::uint8_t(std::lround((sum[k] + (whole - area) * 0x40) / whole));
      }
    }
  }
  return frame;
}

// Mean absolute difference over all samples, and over the worst single row
// or column (where a view off by a pixel shows at the band edges).
struct Difference {
  double mean = 255, worst_line = 255;
};

Difference difference(const Frame& a, const Frame& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return {};
  std::vector<double> rows(std::size_t(a.height)), columns(std::size_t(a.width));
  double total = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        const std::size_t i = (std::size_t(y) * a.width + x) * 3 + k;
        const int d = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        total += d, rows[y] += d, columns[x] += d;
      }
    }
  }
  Difference r{total / double(a.rgb.size()), 0};
  for (double v : rows) r.worst_line = std::max(r.worst_line, v / (3.0 * a.width));
  for (double v : columns) r.worst_line = std::max(r.worst_line, v / (3.0 * a.height));
  return r;
}

// Measured here (cairo 1.16): mean at most 0.3 and worst line at most 2.5
// (the zoomed view, drawn from a halved copy). Sampling without a box filter
// gives a mean above 5 (the checkerboard band turns to stripes); a view one
// pixel off gives a worst line above 30.
constexpr double kMaxMean = 1.0, kMaxWorstLine = 8.0;

void expect_shows(const Frame& frame, const RgbaImage& picture, const PictureView& view, const char* what) {
  const Difference d = difference(frame, ideal_view(picture, frame.width, frame.height, view));
  std::printf("%s: mean difference %.2f, worst line %.2f\n", what, d.mean, d.worst_line);
  EXPECT_LT(d.mean, kMaxMean) << what;
  EXPECT_LT(d.worst_line, kMaxWorstLine) << what;
}

// Mean absolute difference of the averages of n × n blocks: a view drawn
// with another reduction filter, but in the right place and scale.
double block_difference(const Frame& a, const Frame& b, int n) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255;
  double total = 0;
  int count = 0;
  for (int by = 0; by + n <= a.height; by += n) {
    for (int bx = 0; bx + n <= a.width; bx += n) {
      for (int k = 0; k < 3; ++k) {
        double sa = 0, sb = 0;
        for (int y = by; y < by + n; ++y) {
          for (int x = bx; x < bx + n; ++x) {
            const std::size_t i = (std::size_t(y) * a.width + x) * 3 + k;
            sa += a.rgb[i], sb += b.rgb[i];
          }
        }
        total += std::abs(sa - sb) / (n * n), ++count;
      }
    }
  }
  return total / count;
}

std::string property_text(Display* dpy, Window win, const char* name);

std::string window_name(Display* dpy, Window win) {
  std::string name = property_text(dpy, win, "_NET_WM_NAME");
  if (name.empty()) name = property_text(dpy, win, "WM_NAME");
  return name;
}

// The first viewable window below `parent` whose title holds `name`.
Window viewable_window_named(Display* dpy, Window parent, const std::string& name) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    if (window_name(dpy, children[i]).find(name) != std::string::npos)
      found = children[i];
    else
      found = viewable_window_named(dpy, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// Waits until a window titled with `name` is shown, and stays shown, on the
// screen: the same window found viewable on two looks in a row, so one that
// is made and destroyed while the program starts is passed over. 0 once the
// deadline passes. The one way every test here waits for a window.
Window wait_for_window(Display* dpy, const std::string& name, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  Window candidate = 0;
  while (std::chrono::steady_clock::now() < end) {
    const Window now = viewable_window_named(dpy, DefaultRootWindow(dpy), name);
    XSync(dpy, False);
    if (now != 0 && now == candidate) return now;
    candidate = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

std::string property_text(Display* dpy, Window win, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(dpy, win, XInternAtom(dpy, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

// Runs show_png on the test picture under an Xvfb and finds its window.
class ShownPicture : public testing::Test {
 protected:
  void SetUp() override {
    WELL_REQUIRE_TOOL(test::tool_on_path("Xvfb") && test::tool_on_path("xdotool"),
                      "Xvfb or xdotool (scripts/install_deps.sh)");
    screen_.emplace();
    ASSERT_NE(screen_->display(), nullptr) << "no Xvfb came up on :91..:99";
    picture_ = test_picture();
    write_png("tall.png", picture_, 300);
    pid_ = spawn({std::string(WELL_BINARY_DIR) + "/tests/show_png", "tall.png", title_}, "out.txt");
    ASSERT_GT(pid_, 0);
    win_ = wait_for_window(dpy(), "display test 4711", std::chrono::seconds(30));
    ASSERT_NE(win_, 0u) << "no window titled '" << title_ << "' appeared";
  }
  void TearDown() override {
    stop(pid_);
    screen_.reset();
  }
  Display* dpy() const { return screen_->display(); }
  void send(const std::string& xdotool_args) {
    ASSERT_EQ(std::system(("xdotool " + xdotool_args + " >/dev/null 2>&1").c_str()), 0) << xdotool_args;
  }
  void expect_exit_shown() {
    const std::optional<int> status = wait_exit(pid_, std::chrono::seconds(30));
    ASSERT_TRUE(status) << "show_png did not end after the window was closed";
    pid_ = -1;
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(test::read_file("out.txt"), "shown\n");
  }

  test::TempWorkDir dir_;
  std::optional<VirtualScreen> screen_;
  RgbaImage picture_;
  const std::string title_ = "井身结构 display test 4711 - well_structure_plot.png";
  pid_t pid_ = -1;
  Window win_ = 0;
};

TEST_F(ShownPicture, FitsTheWholePictureZoomsOnPlusAndClosesOnEscape) {
  const Frame fitted = settled_frame(dpy(), win_);
  // Opened as large as the 1280 × 1024 screen allows, in the picture's proportions.
  EXPECT_LE(fitted.height, 1024);
  EXPECT_GE(fitted.height, 900);
  EXPECT_NEAR(fitted.width, fitted.height * 1800.0 / 6000.0, 1.0);
  PictureView view(1800, 6000);
  view.resize(fitted.width, fitted.height);
  expect_shows(fitted, picture_, view, "fitted");

  send("key --window " + std::to_string(win_) + " plus");
  const Frame zoomed = settled_frame(dpy(), win_, fitted);
  view.zoom(display_detail::kZoomStep, fitted.width / 2.0, fitted.height / 2.0);
  expect_shows(zoomed, picture_, view, "zoomed");

  // Only the press: the window is gone before a release could be sent to it.
  send("keydown --window " + std::to_string(win_) + " Escape");
  expect_exit_shown();
}

TEST_F(ShownPicture, WheelZoomsAtThePointerDragPansAndTheCloseButtonEnds) {
  EXPECT_EQ(property_text(dpy(), win_, "_NET_WM_NAME"), title_);
  XTextProperty wm_name{};
  ASSERT_TRUE(XGetWMName(dpy(), win_, &wm_name));
  char** list = nullptr;
  int count = 0;
  ASSERT_EQ(Xutf8TextPropertyToTextList(dpy(), &wm_name, &list, &count), Success);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(list[0]), title_);  // the old-style name, for window managers without UTF-8 names
  XFreeStringList(list);
  XFree(wm_name.value);

  const Frame fitted = settled_frame(dpy(), win_);
  PictureView view(1800, 6000);
  view.resize(fitted.width, fitted.height);
  const std::string w = std::to_string(win_);
  send("mousemove --window " + w + " 100 700 click 4 click 4");
  view.zoom(display_detail::kZoomStep, 100, 700);
  view.zoom(display_detail::kZoomStep, 100, 700);
  const Frame wheeled = settled_frame(dpy(), win_, fitted);
  expect_shows(wheeled, picture_, view, "wheel");

  send("mousedown 1 mousemove --window " + w + " 60 400 mouseup 1");
  view.pan(-40, -300);
  const Frame dragged = settled_frame(dpy(), win_, wheeled);
  expect_shows(dragged, picture_, view, "dragged");

  // What a window manager sends for the close button.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = win_;
  close.xclient.message_type = XInternAtom(dpy(), "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(dpy(), "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  ASSERT_TRUE(XSendEvent(dpy(), win_, False, NoEventMask, &close));
  XFlush(dpy());
  expect_exit_shown();
}

// The whole program on a desktop: the plot stage opens the finished diagram
// fitted in a window titled with the well and the file, and the run goes on to
// its summary once the window is closed. `command` runs the driver in the
// current folder on the screen's display.
// Wine's StretchBlt has no true HALFTONE (box) reduction, so under Wine the
// view is compared in 8 × 8 blocks. Measured: 0.71 fitted, 0.97 zoomed; the
// fitted view one pixel off gives 1.77, two pixels 3.5.
enum class Reduction { BoxFilter, Wine };
constexpr double kMaxWineBlockDifference = 1.2;

void expect_pipeline_window(const VirtualScreen& screen, const std::vector<std::string>& command, Reduction reduction) {
  test::write_file("well_data.json", test::read_file(test::source_path("examples/horizontal_well.json")));
  const pid_t pid = spawn(command, "out.txt");
  ASSERT_GT(pid, 0);
  // Console text without the CR of a Windows program's line ends.
  auto console = [] {
    std::string text = test::read_file("out.txt");
    std::erase(text, '\r');
    return text;
  };
  const Window win = wait_for_window(screen.display(), "well_structure_plot.png", std::chrono::seconds(90));
  if (win == 0) stop(pid);
  ASSERT_NE(win, 0u) << console();
  EXPECT_EQ(property_text(screen.display(), win, "_NET_WM_NAME"), "胜利-平3井 - well_structure_plot.png");
  // Until the window is closed the run waits: no summary yet.
  const Frame shown = settled_frame(screen.display(), win);
  EXPECT_EQ(console().find("流水线执行总结"), std::string::npos);

  // The window shows the saved picture, fitted (the diagram is wider than
  // tall here, so it fits the screen's width).
  const RgbaImage saved = read_png("well_structure_plot.png");
  PictureView view(saved.width, saved.height);
  view.resize(shown.width, shown.height);
  auto expect_view = [&](const Frame& frame, const char* what) {
    if (reduction == Reduction::BoxFilter) return expect_shows(frame, saved, view, what);
    const double d = block_difference(frame, ideal_view(saved, frame.width, frame.height, view), 8);
    std::printf("%s under Wine: mean difference of 8 x 8 blocks %.2f\n", what, d);
    EXPECT_LT(d, kMaxWineBlockDifference) << what;
  };
  expect_view(shown, "diagram");
  // + zooms about the window's centre.
  std::system(("xdotool key --window " + std::to_string(win) + " plus >/dev/null 2>&1").c_str());
  view.zoom(display_detail::kZoomStep, shown.width / 2.0, shown.height / 2.0);
  expect_view(settled_frame(screen.display(), win, shown), "zoomed diagram");

  std::system(("xdotool keydown --window " + std::to_string(win) + " Escape >/dev/null 2>&1").c_str());
  const std::optional<int> status = wait_exit(pid, std::chrono::seconds(90));
  if (!status) stop(pid);
  ASSERT_TRUE(status) << "the run did not go on after the window was closed";
  EXPECT_EQ(*status, 0);
  const std::string out = console();
  EXPECT_NE(out.find("✓ 图形窗口已关闭\n"), std::string::npos) << out;
  EXPECT_NE(out.find("流水线执行总结"), std::string::npos);
  EXPECT_NE(out.find("井身结构图生成完成！"), std::string::npos);
}

TEST(PipelineWindow, ShowsTheDiagramAndFinishesAfterEscape) {
  WELL_REQUIRE_TOOL(test::tool_on_path("Xvfb") && test::tool_on_path("xdotool"),
                    "Xvfb or xdotool (scripts/install_deps.sh)");
  test::TempWorkDir dir;
  VirtualScreen screen;
  ASSERT_NE(screen.display(), nullptr);
  unsetenv("WELL_NO_SHOW");
  expect_pipeline_window(screen, {std::string(WELL_BINARY_DIR) + "/well_structure", "well_data.json"},
                         Reduction::BoxFilter);
}

// The same for the Windows build under Wine, drawing through Wine's X11
// driver on the virtual screen. Runs when WELL_WINDOWS_BUILD names the
// Windows build's folder (scripts/windows/test_windows.sh sets it).
TEST(PipelineWindow, WindowsBuildShowsTheDiagramUnderWine) {
  const char* windows_build = std::getenv("WELL_WINDOWS_BUILD");
  if (windows_build == nullptr) GTEST_SKIP() << "set WELL_WINDOWS_BUILD to the Windows build folder";
  WELL_REQUIRE_TOOL(test::tool_on_path("Xvfb") && test::tool_on_path("xdotool"),
                    "Xvfb or xdotool (scripts/install_deps.sh)");
  test::TempWorkDir dir;
  VirtualScreen screen;
  ASSERT_NE(screen.display(), nullptr);
  unsetenv("WELL_NO_SHOW");
  setenv("WELL_WINE_DISPLAY", std::getenv("DISPLAY"), 1);
  expect_pipeline_window(screen,
                         {test::source_path("scripts/windows/wine_run.sh").string(),
                          std::string(windows_build) + "/well_structure.exe", "well_data.json"},
                         Reduction::Wine);
  unsetenv("WELL_WINE_DISPLAY");
}

#endif  // WELL_DESKTOP_X11

// Without a display, or with the switch off, the run never waits: one line
// says why and the picture is saved.
TEST(PipelineWindow, WithoutADisplayTheRunDoesNotWait) {
  test::TempWorkDir dir;
  test::write_file("well_data.json", test::read_file(test::source_path("examples/straight_well.json")));
  const auto plain = test::run_command("env -u DISPLAY -u WELL_NO_SHOW timeout 120 " +
                                       test::shell_quote(test::executable_path("well_structure")));
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_NE(plain.out.find("ℹ️ 没有可用的图形显示环境，图片已保存: well_structure_plot.png\n"),
            std::string::npos)
      << plain.out;
  for (const std::string off : {"--no-show", "WELL_NO_SHOW=1"}) {
    const std::string command = off == "--no-show"
                                    ? test::shell_quote(test::executable_path("plot_well")) + " --no-show"
                                    : "env WELL_NO_SHOW=1 " + test::shell_quote(test::executable_path("plot_well"));
    const auto r = test::run_command("timeout 120 " + command);
    EXPECT_EQ(r.status, 0) << off << "\n" << r.out;
    EXPECT_NE(r.out.find("ℹ️ 已关闭图形显示，图片已保存: well_structure_plot.png\n"),
              std::string::npos)
        << off;
  }
}

}  // namespace
}  // namespace well
