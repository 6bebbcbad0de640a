// The Windows twin of display.h: a plain Win32 window painted with GDI. The
// picture and its halved copies are DIB sections; each frame stretches the
// visible part of the right copy into a back buffer (HALFTONE when reducing,
// which averages) and copies that to the window in one go.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "display.h"
#include "process.h"

namespace well {

namespace {

using display_detail::PictureView;
using display_detail::PixelLevel;
using display_detail::ViewKey;

constexpr wchar_t kClassName[] = L"WellStructurePicture";
constexpr COLORREF kBackground = RGB(0x40, 0x40, 0x40);  // around the picture; tells its white edge apart
constexpr UINT_PTR kInterruptTimer = 1;

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(std::size_t(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;  // invalid bytes become U+FFFD rather than failing
}

std::string last_error_text(const char* what) {
  return std::string(what) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

// One image pixel per screen pixel needs a DPI-aware window, or Windows
// scales the whole window up on high-DPI screens. Only this thread is made
// aware, and only while the window lives, where Windows 10 allows it.
class DpiAwareScope {
 public:
  DpiAwareScope() {
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    set_ = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set_)
      old_ = set_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    else
      SetProcessDPIAware();  // older Windows: system-wide awareness is all there is
  }
  ~DpiAwareScope() {
    if (set_ && old_) set_(old_);
  }
  DpiAwareScope(const DpiAwareScope&) = delete;
  DpiAwareScope& operator=(const DpiAwareScope&) = delete;

 private:
  DPI_AWARENESS_CONTEXT(WINAPI* set_)(DPI_AWARENESS_CONTEXT) = nullptr;
  DPI_AWARENESS_CONTEXT old_ = nullptr;
};

HBITMAP make_dib(const PixelLevel& level) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = level.width;
  info.bmiHeader.biHeight = -level.height;  // top-down rows, as in the picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) std::memcpy(bits, level.words.data(), level.words.size() * 4);
  return bitmap;
}

// Everything one window needs; the window procedure finds it through
// GWLP_USERDATA.
struct Viewer {
  explicit Viewer(int width, int height) : view(width, height) {}
  ~Viewer() {
    for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
    if (back_dc) DeleteDC(back_dc);
    if (back_bitmap) DeleteObject(back_bitmap);
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  PictureView view;
  std::vector<PixelLevel> levels;  // sizes only: the pixels live in the bitmaps
  std::vector<HBITMAP> bitmaps;    // DIB sections GDI stretches from, one per level
  HDC back_dc = nullptr;           // the back buffer, client-sized
  HBITMAP back_bitmap = nullptr;
  int back_w = 0, back_h = 0;
  bool closed = false, interrupted = false, dragging = false, syncing = false;
  POINT drag_from{};
  std::string failure;
};

// Builds the DIB sections, dropping each level's words once copied, so the
// picture is held once more in all rather than twice.
bool load_levels(Viewer& viewer, std::vector<PixelLevel> levels) {
  viewer.levels = std::move(levels);
  for (PixelLevel& level : viewer.levels) {
    const HBITMAP bitmap = make_dib(level);
    if (!bitmap) return false;
    viewer.bitmaps.push_back(bitmap);
    std::vector<std::uint32_t>().swap(level.words);
  }
  return true;
}

void ensure_back_buffer(Viewer& v, HDC window_dc, int w, int h) {
  if (v.back_dc && v.back_w == w && v.back_h == h) return;
  if (!v.back_dc) v.back_dc = CreateCompatibleDC(window_dc);
  const HBITMAP bitmap = CreateCompatibleBitmap(window_dc, std::max(w, 1), std::max(h, 1));
  SelectObject(v.back_dc, bitmap);
  if (v.back_bitmap) DeleteObject(v.back_bitmap);
  v.back_bitmap = bitmap;
  v.back_w = w;
  v.back_h = h;
}

// Stretches the visible part of the level that needs at most halving (which
// HALFTONE averages well everywhere); the picture's top left sits on a whole
// window pixel.
void draw_picture(const Viewer& v, HDC dc) {
  const PictureView& view = v.view;
  const double s = view.scale();
  const std::size_t k = display_detail::level_for_scale(v.levels, s, 2.0);
  const PixelLevel& level = v.levels[k];
  const double fx = s * v.levels[0].width / level.width, fy = s * v.levels[0].height / level.height;
  const double x0 = std::round(-view.left() * s), y0 = std::round(-view.top() * s);
  const int u0 = std::max(0, int(std::floor(-x0 / fx))), v0 = std::max(0, int(std::floor(-y0 / fy)));
  const int u1 = std::min(level.width, int(std::ceil((view.window_width() - x0) / fx)));
  const int v1 = std::min(level.height, int(std::ceil((view.window_height() - y0) / fy)));
  if (u1 <= u0 || v1 <= v0) return;
  const int dx0 = int(std::lround(x0 + u0 * fx)), dy0 = int(std::lround(y0 + v0 * fy));
  const int dx1 = int(std::lround(x0 + u1 * fx)), dy1 = int(std::lround(y0 + v1 * fy));
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, v.bitmaps[k]);
  SetStretchBltMode(dc, fx < 1.0 ? HALFTONE : COLORONCOLOR);
  SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE requires it after the mode is set
  StretchBlt(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, source, u0, v0, u1 - u0, v1 - v0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void paint(Viewer& v, HWND hwnd) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(hwnd, &ps);
  const int w = v.view.window_width(), h = v.view.window_height();
  ensure_back_buffer(v, dc, w, h);
  const RECT all{0, 0, w, h};
  const HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(v.back_dc, &all, background);
  DeleteObject(background);
  draw_picture(v, v.back_dc);
  BitBlt(dc, 0, 0, w, h, v.back_dc, 0, 0, SRCCOPY);
  EndPaint(hwnd, &ps);
}

// Scroll bars in screen pixels of the scaled picture. Showing or hiding a
// bar resizes the client area (WM_SIZE, which comes back here), so the bars
// are set until the size holds still.
void sync_scroll_bars(Viewer& v, HWND hwnd) {
  if (v.syncing) return;
  v.syncing = true;
  for (int round = 0; round < 3; ++round) {
    const int w = v.view.window_width(), h = v.view.window_height();
    const double s = v.view.scale();
    auto set = [&](int bar, double extent, int page, double start) {
      SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
      info.nMax = std::max(0, int(std::ceil(extent * s)) - 1);
      info.nPage = UINT(page);
      info.nPos = std::max(0, int(std::lround(start * s)));
      SetScrollInfo(hwnd, bar, &info, TRUE);
    };
    set(SB_HORZ, v.levels[0].width, w, v.view.left());
    set(SB_VERT, v.levels[0].height, h, v.view.top());
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.right == w && client.bottom == h) break;
    v.view.resize(client.right, client.bottom);
  }
  v.syncing = false;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void on_scroll(Viewer& v, HWND hwnd, int bar, int request) {
  const bool vertical = bar == SB_VERT;
  const double window = vertical ? v.view.window_height() : v.view.window_width();
  auto pan = [&](double d) { vertical ? v.view.pan(0, d) : v.view.pan(d, 0); };
  switch (request) {
    case SB_LINEUP:
      pan(window / 10);
      break;
    case SB_LINEDOWN:
      pan(-window / 10);
      break;
    case SB_PAGEUP:
      pan(window * 0.9);
      break;
    case SB_PAGEDOWN:
      pan(-window * 0.9);
      break;
    case SB_TOP:
      pan(1e12);
      break;
    case SB_BOTTOM:
      pan(-1e12);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, bar, &info);  // the 32-bit position; the message carries only 16 bits
      const double at = info.nTrackPos / v.view.scale();
      vertical ? v.view.scroll_to(v.view.left(), at) : v.view.scroll_to(at, v.view.top());
      break;
    }
    default:
      return;
  }
  sync_scroll_bars(v, hwnd);
}

// Printable keys arrive as characters, so '+' works on every keyboard layout.
std::optional<ViewKey> char_key(WPARAM c) {
  switch (c) {
    case 0x1B:
    case 'q':
    case 'Q':
      return ViewKey::Close;
    case '+':
    case '=':
      return ViewKey::ZoomIn;
    case '-':
      return ViewKey::ZoomOut;
    case '0':
    case 'f':
    case 'F':
      return ViewKey::Fit;
    case '1':
      return ViewKey::Actual;
    default:
      return std::nullopt;
  }
}

std::optional<ViewKey> virtual_key(WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
      return ViewKey::Left;
    case VK_RIGHT:
      return ViewKey::Right;
    case VK_UP:
      return ViewKey::Up;
    case VK_DOWN:
      return ViewKey::Down;
    case VK_PRIOR:
      return ViewKey::PageUp;
    case VK_NEXT:
      return ViewKey::PageDown;
    case VK_HOME:
      return ViewKey::Home;
    case VK_END:
      return ViewKey::End;
    default:
      return std::nullopt;
  }
}

void on_key(Viewer& v, HWND hwnd, std::optional<ViewKey> key) {
  if (!key) return;
  if (*key == ViewKey::Close) {
    DestroyWindow(hwnd);
    return;
  }
  display_detail::apply_key(v.view, *key);
  sync_scroll_bars(v, hwnd);
}

void on_wheel(Viewer& v, HWND hwnd, WPARAM wp, LPARAM lp) {
  POINT at{short(LOWORD(lp)), short(HIWORD(lp))};  // screen coordinates
  ScreenToClient(hwnd, &at);
  // A notch is WHEEL_DELTA; finer wheels send parts of it and zoom in part steps.
  const double notches = GET_WHEEL_DELTA_WPARAM(wp) / double(WHEEL_DELTA);
  v.view.zoom(std::pow(display_detail::kZoomStep, notches), at.x, at.y);
  sync_scroll_bars(v, hwnd);
}

void on_mouse(Viewer& v, HWND hwnd, UINT msg, LPARAM lp) {
  const POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
  if (msg == WM_LBUTTONDOWN) {
    v.dragging = true;
    v.drag_from = at;
    SetCapture(hwnd);
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  } else if (msg == WM_MOUSEMOVE && v.dragging) {
    v.view.pan(at.x - v.drag_from.x, at.y - v.drag_from.y);
    v.drag_from = at;
    sync_scroll_bars(v, hwnd);
  } else if (msg == WM_LBUTTONUP && v.dragging) {
    ReleaseCapture();  // sends WM_CAPTURECHANGED, which ends the drag
  }
}

LRESULT handle(Viewer& v, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      paint(v, hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // paint covers everything; erasing first would flicker
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) return 0;  // keep the view for when the window comes back
      v.view.resize(LOWORD(lp), HIWORD(lp));
      sync_scroll_bars(v, hwnd);
      return 0;
    case WM_HSCROLL:
      on_scroll(v, hwnd, SB_HORZ, LOWORD(wp));
      return 0;
    case WM_VSCROLL:
      on_scroll(v, hwnd, SB_VERT, LOWORD(wp));
      return 0;
    case WM_MOUSEWHEEL:
      on_wheel(v, hwnd, wp, lp);
      return 0;
    case WM_MOUSEHWHEEL:
      v.view.pan(-GET_WHEEL_DELTA_WPARAM(wp) / double(WHEEL_DELTA) * v.view.window_width() / 10, 0);
      sync_scroll_bars(v, hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      on_mouse(v, hwnd, msg, lp);
      return 0;
    case WM_CAPTURECHANGED:
      v.dragging = false;
      return 0;
    case WM_CHAR:
      on_key(v, hwnd, char_key(wp));
      return 0;
    case WM_KEYDOWN:
      on_key(v, hwnd, virtual_key(wp));
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {160, 120};
      return 0;
    case WM_DPICHANGED: {  // moved to a screen of another DPI: take the size Windows suggests
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_TIMER:
      if (wp == kInterruptTimer && Interrupt::from_handler().requested()) {
        v.interrupted = true;
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      v.closed = true;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  }
  auto* viewer = reinterpret_cast<Viewer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!viewer) return DefWindowProcW(hwnd, msg, wp, lp);
  try {  // no exception may cross the system's frames
    return handle(*viewer, hwnd, msg, wp, lp);
  } catch (const std::exception& e) {
    viewer->failure = e.what();
  } catch (...) {
    viewer->failure = "unexpected failure in the picture window";
  }
  DestroyWindow(hwnd);
  return 0;
}

// Registered once per process; later calls reuse the class.
bool register_class() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

// The window rectangle: the picture fitted into the work area of the screen
// under the mouse pointer, centred there.
RECT initial_rect(int image_w, int image_h) {
  POINT pointer{};
  GetCursorPos(&pointer);
  MONITORINFO monitor{sizeof monitor, {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  const int frame_w = frame.right - frame.left, frame_h = frame.bottom - frame.top;
  const int work_w = work.right - work.left, work_h = work.bottom - work.top;
  const auto [w, h] = display_detail::initial_client_size(image_w, image_h, std::max(work_w - frame_w, 1),
                                                          std::max(work_h - frame_h, 1));
  const int x = work.left + std::max(0, (work_w - w - frame_w) / 2);
  const int y = work.top + std::max(0, (work_h - h - frame_h) / 2);
  return {x, y, x + w + frame_w, y + h + frame_h};
}

// Runs the window's messages until it is gone. A WM_QUIT meant for an outer
// loop closes the window and is posted again.
void message_loop(Viewer& viewer, HWND hwnd) {
  MSG msg;
  while (!viewer.closed) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) {
      viewer.failure = last_error_text("GetMessageW");
      DestroyWindow(hwnd);
      return;
    }
    if (got == 0) {
      DestroyWindow(hwnd);
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

DisplayResult show_window(const std::string& title, const RgbaImage& image) {
  DpiAwareScope dpi_aware;
  if (!register_class()) return {DisplayOutcome::Failed, last_error_text("RegisterClassExW")};
  Viewer viewer(image.width, image.height);
  if (!load_levels(viewer, display_detail::picture_levels(image))) {
    return {DisplayOutcome::Failed, last_error_text("CreateDIBSection")};
  }
  const RECT r = initial_rect(image.width, image.height);
  const HWND hwnd = CreateWindowExW(0, kClassName, widen(title).c_str(), kStyle, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), &viewer);
  if (!hwnd) return {DisplayOutcome::Failed, last_error_text("CreateWindowExW")};
  SetTimer(hwnd, kInterruptTimer, 200, nullptr);  // Ctrl+C in the console is seen between messages
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  UpdateWindow(hwnd);
  message_loop(viewer, hwnd);
  if (!viewer.failure.empty()) return {DisplayOutcome::Failed, viewer.failure};
  return {DisplayOutcome::Shown, viewer.interrupted ? "closed by an interrupt" : ""};
}

}  // namespace

bool display_available() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  const HWINSTA station = GetProcessWindowStation();
  return station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

DisplayResult show_picture(const std::string& title, const RgbaImage& image) {
  if (std::string problem = display_detail::picture_problem(image); !problem.empty()) {
    return {DisplayOutcome::Failed, problem};
  }
  if (!display_available()) return {DisplayOutcome::NoDisplay, "no display: not running on an interactive desktop"};
  try {
    return show_window(title, image);
  } catch (const std::bad_alloc&) {
    return {DisplayOutcome::Failed, "not enough memory to show the picture"};
  } catch (const std::exception& e) {
    return {DisplayOutcome::Failed, e.what()};
  }
}

}  // namespace well
