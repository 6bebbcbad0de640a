#include "canvas.h"

#include <cairo.h>
#if CAIRO_HAS_PDF_SURFACE
#include <cairo-pdf.h>
#endif
#if CAIRO_HAS_SVG_SURFACE
#include <cairo-svg.h>
#endif
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>

#include "fonts.h"
#include "png_io.h"

namespace well {

namespace {

// ---------------------------------------------------------------------------
// Fonts

// One font map for the process, on the platform's fontconfig configuration
// (fonts.h), so the Windows family names resolve. The configuration is
// current before pango starts, which would otherwise load fontconfig's
// default one (on Windows: none, and pango waits for fonts for ever). The
// fontconfig/FreeType map on every platform, so Windows draws like Linux.
PangoFontMap* font_map() {
  static PangoFontMap* map = [] {
    FcConfig* config = load_font_configuration();
    PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!m) m = pango_cairo_font_map_new();
    if (config && PANGO_IS_FC_FONT_MAP(m)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m), config);
    return m;
  }();
  return map;
}

// For figures and texts that name no families.
const std::vector<std::string>& fallback_families() {
  static const std::vector<std::string> families{"DejaVu Sans"};
  return families;
}

// Layout happens at 72 units per inch with unhinted metrics, so a text is
// measured the same whatever resolution it is later rendered at.
void configure_context(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 72.0);
}

PangoContext* measuring_context() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(font_map());
    configure_context(c);
    return c;
  }();
  return context;
}

std::string join_families(const std::vector<std::string>& families) {
  std::string out;
  for (const auto& f : families) out += (out.empty() ? "" : ",") + f;
  return out;
}

struct GObjectDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;

LayoutPtr make_layout(PangoContext* context, const std::string& text, const TextStyle& style,
                      const std::vector<std::string>& default_families) {
  LayoutPtr layout(pango_layout_new(context));
  PangoFontDescription* font = pango_font_description_new();
  const auto& families = style.families.empty() ? default_families : style.families;
  pango_font_description_set_family(font, join_families(families).c_str());
  pango_font_description_set_absolute_size(font, style.size_pt * PANGO_SCALE);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_alignment(layout.get(), style.halign == HAlign::Left     ? PANGO_ALIGN_LEFT
                                           : style.halign == HAlign::Center ? PANGO_ALIGN_CENTER
                                                                            : PANGO_ALIGN_RIGHT);
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  return layout;
}

// Ink rise above and fall below the baseline of "lp" in the text's font: a
// text box is never lower than that, so short texts align like tall ones.
// Every text asks for it, so it is kept per font for the process.
std::pair<double, double> reference_rise_fall(const TextStyle& style, const std::vector<std::string>& families) {
  static std::map<std::tuple<std::string, double, bool>, std::pair<double, double>> known;
  const auto key =
      std::make_tuple(join_families(style.families.empty() ? families : style.families), style.size_pt, style.bold);
  if (auto it = known.find(key); it != known.end()) return it->second;
  LayoutPtr lp = make_layout(measuring_context(), "lp", style, families);
  PangoRectangle ink;
  pango_layout_get_extents(lp.get(), &ink, nullptr);
  const double baseline = pango_layout_get_baseline(lp.get()) / double(PANGO_SCALE);
  const std::pair<double, double> rise_fall{baseline - ink.y / double(PANGO_SCALE),
                                            (ink.y + ink.height) / double(PANGO_SCALE) - baseline};
  return known.emplace(key, rise_fall).first->second;
}

// The box a text is aligned by, in points relative to the layout origin:
// advance width across, and down from the ink top (at least the height of
// "lp") to the ink bottom (at least the depth of "p").
Box layout_box(PangoLayout* layout, const TextStyle& style, const std::vector<std::string>& families) {
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  const double s = PANGO_SCALE;
  const double first_baseline = pango_layout_get_baseline(layout) / s;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  while (pango_layout_iter_next_line(iter)) {
  }
  const double last_baseline = pango_layout_iter_get_baseline(iter) / s;
  pango_layout_iter_free(iter);
  const auto [rise, fall] = reference_rise_fall(style, families);
  Box box{logical.x / s, first_baseline - rise, (logical.x + logical.width) / s, last_baseline + fall};
  if (ink.width > 0 && ink.height > 0) {
    box.y0 = std::min(box.y0, ink.y / s);
    box.y1 = std::max(box.y1, (ink.y + ink.height) / s);
  }
  return box;
}

// ---------------------------------------------------------------------------
// Rendering helpers

void set_source(cairo_t* cr, const Color& c, double opacity) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

void set_dash(cairo_t* cr, const LineStyle& style) {
  if (style.dash == Dash::Solid) {
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    return;
  }
  std::vector<double> pattern = style.dash_pattern_pt;
  if (style.dash == Dash::Dashed) pattern = {3.7 * style.width_pt, 1.6 * style.width_pt};
  const bool usable = !pattern.empty() && std::any_of(pattern.begin(), pattern.end(), [](double v) { return v > 0; });
  cairo_set_dash(cr, usable ? pattern.data() : nullptr, usable ? static_cast<int>(pattern.size()) : 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void fill_and_edge(cairo_t* cr, const AreaStyle& style) {
  if (style.fill) {
    set_source(cr, *style.fill, style.opacity);
    cairo_fill_preserve(cr);
  }
  if (style.edge && style.edge_width_pt > 0) {
    set_source(cr, *style.edge, style.opacity);
    cairo_set_line_width(cr, style.edge_width_pt);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

// The outline of a rectangle (page points) in device pixels: its outer edges
// rounded to pixel boundaries, and its half widths.
struct SnappedOutline {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // outer edges, whole pixels
  double hw = 0, hh = 0;
  bool finite = false;
};

SnappedOutline snapped_outline(cairo_t* cr, const Box& r, double edge_width_pt) {
  double x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1, hw = edge_width_pt / 2, hh = edge_width_pt / 2;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device_distance(cr, &hw, &hh);
  hw = std::abs(hw), hh = std::abs(hh);
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return {};
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return {std::round(x0 - hw), std::round(y0 - hh), std::round(x1 + hw), std::round(y1 + hh), hw, hh, true};
}

// Moves a rectangle (page points) by less than half a pixel so that the outer
// edges of its outline fall on pixel boundaries: an outlined box then has a
// crisp outside, with no faint anti-aliased fringe around it.
Box snap_outline(cairo_t* cr, const Box& r, double edge_width_pt) {
  const SnappedOutline s = snapped_outline(cr, r, edge_width_pt);
  if (!s.finite) return r;
  // A hundredth of a pixel inside the boundary, so that the rasteriser's
  // fixed-point rounding leaves no trace on the pixels outside.
  constexpr double kInside = 0.01;
  double x0 = s.x0 + s.hw + kInside, x1 = s.x1 - s.hw - kInside;
  double y0 = s.y0 + s.hh + kInside, y1 = s.y1 - s.hh - kInside;
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  cairo_device_to_user(cr, &x0, &y0);
  cairo_device_to_user(cr, &x1, &y1);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void circle(cairo_t* cr, Point c, double diameter) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, c.x, c.y, diameter / 2, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
}

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;

ContextPtr rendering_context() {
  ContextPtr pc(pango_font_map_create_context(font_map()));
  configure_context(pc.get());
  return pc;
}

// ---------------------------------------------------------------------------
// Pictures

// The part of the page a picture shows, and its size in pixels at dpi.
struct Frame {
  Box page;  // points from the figure's top left corner
  int width = 0, height = 0;
  double dpi = 0;
};

// Vector pages take the box of the 300-dpi PNG, so both show the same part of
// the figure at the same size.
constexpr double kVectorDpi = 300;
// A strip of this many bytes bounds what a picture holds while it is drawn.
constexpr std::size_t kStripBytes = std::size_t{16} << 20;
// cairo skips parts of a stroke beyond the surface, leaving traces of a
// 256th of a pixel in its edge rows; a strip is drawn with this many more
// rows beyond each inner edge, so only the picture's own edges see that, as
// in a whole-picture render.
constexpr int kSeamRows = 4;

// Gets each finished strip: its first row, row count and cairo RGB24 rows.
using StripSink = std::function<void(int top, int rows, const std::uint8_t* data, std::size_t stride)>;

// A pixel count as text; beyond what any integer holds (or NaN) it says so
// instead of casting.
std::string pixels_text(double pixels) {
  if (!(pixels < 1e15)) return "超过10^15";
  return std::to_string(static_cast<long long>(pixels));
}

std::string too_large_text(double w, double h, double max_pixels) {
  return "图片 " + pixels_text(w) + "×" + pixels_text(h) + " 像素过大：上限为每边 " + std::to_string(kMaxPictureSide) +
         " 像素、共 " + pixels_text(max_pixels / 1e6) + " 百万像素" +
         (max_pixels < kMaxPicturePixels ? "（内存中）" : "");
}

bool overlaps(const Box& a, const Box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

Box grown(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

}  // namespace

PictureTooLarge::PictureTooLarge(double w, double h, double max_pixels)
    : Error(too_large_text(w, h, max_pixels)), width_px(w), height_px(h) {}

// ---------------------------------------------------------------------------
// Figure

static Item make_item(Item::Kind kind, Item::Layer layer, std::vector<Point> points) {
  Item it{};
  it.kind = kind;
  it.layer = layer;
  it.points = std::move(points);
  return it;
}

struct Figure::Impl {
  Impl(double w, double h) : width_in(w), height_in(h) {}
  double width_in, height_in;
  std::vector<Item> items;
  double left = 0, bottom = 0, width = 1, height = 1;  // axes rect, figure fractions
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool y_down = false, equal_aspect = false;
  std::vector<std::string> families;

  const std::vector<std::string>& default_families() const { return families.empty() ? fallback_families() : families; }

  // Drawing area in points from the figure's top left corner.
  Box area_pt() const {
    const double fw = width_in * 72, fh = height_in * 72;
    Box a{left * fw, (1 - bottom - height) * fh, (left + width) * fw, (1 - bottom) * fh};
    const double dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    if (equal_aspect && dx > 0 && dy > 0) {
      const double scale = std::min((a.x1 - a.x0) / dx, (a.y1 - a.y0) / dy);
      const double cx = (a.x0 + a.x1) / 2, cy = (a.y0 + a.y1) / 2;
      a = {cx - scale * dx / 2, cy - scale * dy / 2, cx + scale * dx / 2, cy + scale * dy / 2};
    }
    return a;
  }

  Point to_page(Point p, const Box& a) const {
    const double fx = (p.x - x0) / (x1 - x0), fy = (p.y - y0) / (y1 - y0);
    return {a.x0 + fx * (a.x1 - a.x0), y_down ? a.y0 + fy * (a.y1 - a.y0) : a.y1 - fy * (a.y1 - a.y0)};
  }

  Point to_data(Point q, const Box& a) const {
    const double fx = (q.x - a.x0) / (a.x1 - a.x0);
    const double fy = y_down ? (q.y - a.y0) / (a.y1 - a.y0) : (a.y1 - q.y) / (a.y1 - a.y0);
    return {x0 + fx * (x1 - x0), y0 + fy * (y1 - y0)};
  }

  // A text's box in page points and the layout origin that puts it there.
  std::pair<Box, Point> place_text(PangoLayout* layout, Point at, const TextStyle& style, const Box& area) const {
    return place_box(layout_box(layout, style, default_families()), at, style, area);
  }

  // The same for a layout box already known.
  std::pair<Box, Point> place_box(const Box& b, Point at, const TextStyle& style, const Box& area) const {
    const Point anchor = to_page(at, area);
    const double bx = style.halign == HAlign::Left ? b.x0 : style.halign == HAlign::Center ? (b.x0 + b.x1) / 2 : b.x1;
    const double by = style.valign == VAlign::Top ? b.y0 : style.valign == VAlign::Center ? (b.y0 + b.y1) / 2 : b.y1;
    const Point origin{anchor.x - bx, anchor.y - by};
    return {{b.x0 + origin.x, b.y0 + origin.y, b.x1 + origin.x, b.y1 + origin.y}, origin};
  }

  // Labels are measured at many places while they are laid out, and again
  // for the picture's frame; their layout boxes are kept per text and font.
  using TextKey = std::tuple<std::string, std::string, double, bool, int>;
  mutable std::map<TextKey, Box> layout_boxes;
  Box text_box_pt(const std::string& text, Point at, const TextStyle& style) const {
    const auto& fonts = style.families.empty() ? default_families() : style.families;
    TextKey key{text, join_families(fonts), style.size_pt, style.bold, static_cast<int>(style.halign)};
    auto known = layout_boxes.find(key);
    if (known == layout_boxes.end()) {
      LayoutPtr layout = make_layout(measuring_context(), text, style, default_families());
      known = layout_boxes.emplace(std::move(key), layout_box(layout.get(), style, default_families())).first;
    }
    return place_box(known->second, at, style, area_pt()).first;
  }

  void draw_item(cairo_t* cr, PangoContext* pc, const Item& it, const Box& area) const;
  void draw_text(cairo_t* cr, PangoContext* pc, const Item& it, const Box& area) const;
  void draw_image(cairo_t* cr, const Item& it, const Box& area) const;

  int strip_rows = 0;  // test hook; 0: from the width
  Box picture_box(bool tight, double pad_in) const;
  Frame frame(double dpi, bool tight, double pad_in, const std::string& target, double max_pixels) const;
  Box item_bounds(const Item& it, const Box& area) const;
  void draw_layers(cairo_t* cr, PangoContext* pc, const Box& visible, const std::vector<Box>* bounds,
                   const std::vector<Box>& edge_rows) const;
  void draw_picture(cairo_surface_t* surface, PangoContext* pc, const Frame& f, int left, int columns, int top,
                    int rows, const std::vector<Box>* bounds, const std::vector<Box>& edge_rows) const;
  int longest_dash_rows(double dpi) const;
  std::vector<Box> area_edge_rows(const Frame& f) const;
  void render_strips(const Frame& f, const PixelRect& region, const StripSink& sink) const;
  void save_vector(const std::string& path, bool tight, double pad_in, bool pdf,
                   const std::optional<PixelRect>& crop) const;
};

void Figure::Impl::draw_item(cairo_t* cr, PangoContext* pc, const Item& it, const Box& area) const {
  cairo_new_path(cr);
  switch (it.kind) {
    case Item::Kind::Rect: {
      const Point a = to_page(it.points[0], area), b = to_page(it.points[1], area);
      Box r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      if (it.area.edge && it.area.edge_width_pt > 0) r = snap_outline(cr, r, it.area.edge_width_pt);
      cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      fill_and_edge(cr, it.area);
      break;
    }
    case Item::Kind::Polygon:
    case Item::Kind::Polyline: {
      if (it.points.empty()) break;
      for (const Point& p : it.points) {
        const Point q = to_page(p, area);
        cairo_line_to(cr, q.x, q.y);
      }
      if (it.kind == Item::Kind::Polygon) {
        cairo_close_path(cr);
        fill_and_edge(cr, it.area);
        break;
      }
      set_source(cr, it.line.color, it.line.opacity);
      cairo_set_line_width(cr, it.line.width_pt);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      set_dash(cr, it.line);
      cairo_stroke(cr);
      break;
    }
    case Item::Kind::Scatter: {
      const double diameter = std::sqrt(std::max(0.0, it.dots.area_pt2)) / 2;
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, it.dots.edge_width_pt);
      set_source(cr, it.dots.color, it.dots.opacity);
      for (const Point& p : it.points) {
        circle(cr, to_page(p, area), diameter);
        cairo_fill_preserve(cr);
        if (it.dots.edge_width_pt > 0) cairo_stroke_preserve(cr);
        cairo_new_path(cr);
      }
      break;
    }
    case Item::Kind::Marker: {
      const MarkerStyle& m = it.marker;
      const Point c = to_page(it.points[0], area);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, m.edge_width_pt);
      if (m.kind == MarkerKind::Cross) {
        const double h = m.size_pt / 2;
        cairo_move_to(cr, c.x - h, c.y - h);
        cairo_line_to(cr, c.x + h, c.y + h);
        cairo_move_to(cr, c.x - h, c.y + h);
        cairo_line_to(cr, c.x + h, c.y - h);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      } else {
        circle(cr, c, m.size_pt);
        if (m.kind == MarkerKind::FilledCircle) {
          set_source(cr, m.face, m.opacity);
          cairo_fill_preserve(cr);
        }
      }
      if (m.edge_width_pt > 0) {
        set_source(cr, m.edge, m.opacity);
        cairo_stroke(cr);
      }
      break;
    }
    case Item::Kind::Text:
      draw_text(cr, pc, it, area);
      break;
    case Item::Kind::Image:
      draw_image(cr, it, area);
      break;
  }
  cairo_new_path(cr);
}

void Figure::Impl::draw_text(cairo_t* cr, PangoContext* pc, const Item& it, const Box& area) const {
  if (it.text.empty()) return;
  LayoutPtr layout = make_layout(pc, it.text, it.text_style, default_families());
  const Point origin = place_text(layout.get(), it.points[0], it.text_style, area).second;
  if (it.text_style.halo) {
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_layout_path(cr, layout.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, it.text_style.size_pt / 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  set_source(cr, it.text_style.color, it.text_style.opacity);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, layout.get());
}

// The pixels premultiplied as cairo keeps them, scaled onto the box; a
// reduced picture is filtered well, so a print shows its lines evenly.
void Figure::Impl::draw_image(cairo_t* cr, const Item& it, const Box& area) const {
  const RgbaImage& image = *it.image;
  if (image.width <= 0 || image.height <= 0) return;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    const std::uint8_t* in = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x, in += 4) {
      const unsigned a = in[3];
      const auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  const Point a = to_page(it.points[0], area), b = to_page(it.points[1], area);
  const Box r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  cairo_save(cr);
  cairo_translate(cr, r.x0, r.y0);
  cairo_scale(cr, (r.x1 - r.x0) / image.width, (r.y1 - r.y0) / image.height);
  cairo_set_source_surface(cr, surface.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // edges keep their colour
  cairo_paint(cr);
  cairo_restore(cr);
}

Figure::Figure(double w, double h) : impl_(std::make_unique<Impl>(w, h)) {
  if (!(w > 0) || !(h > 0)) throw std::invalid_argument("figure size must be positive");
}
Figure::~Figure() = default;
double Figure::width_in() const { return impl_->width_in; }
double Figure::height_in() const { return impl_->height_in; }

void Figure::set_axes_rect(double left, double bottom, double width, double height) {
  impl_->left = left;
  impl_->bottom = bottom;
  impl_->width = width;
  impl_->height = height;
}

void Figure::set_limits(double x0, double x1, double y0, double y1, bool y_down, bool equal_aspect) {
  const bool finite = std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
  if (!finite || x0 == x1 || y0 == y1) throw std::invalid_argument("data limits must be finite and not empty");
  impl_->x0 = x0;
  impl_->x1 = x1;
  impl_->y0 = y0;
  impl_->y1 = y1;
  impl_->y_down = y_down;
  impl_->equal_aspect = equal_aspect;
}

void Figure::set_default_families(std::vector<std::string> families) { impl_->families = std::move(families); }

void Figure::rect(double x, double y, double w, double h, const AreaStyle& s) {
  Item it = make_item(Item::Kind::Rect, Item::Layer::Areas, {{x, y}, {x + w, y + h}});
  it.area = s;
  impl_->items.push_back(std::move(it));
}
void Figure::polyline(std::vector<Point> p, const LineStyle& s) {
  Item it = make_item(Item::Kind::Polyline, Item::Layer::Lines, std::move(p));
  it.line = s;
  impl_->items.push_back(std::move(it));
}
void Figure::polygon(std::vector<Point> p, const AreaStyle& s) {
  Item it = make_item(Item::Kind::Polygon, Item::Layer::Areas, std::move(p));
  it.area = s;
  impl_->items.push_back(std::move(it));
}
void Figure::scatter(std::vector<Point> p, const DotStyle& s) {
  Item it = make_item(Item::Kind::Scatter, Item::Layer::Areas, std::move(p));
  it.dots = s;
  impl_->items.push_back(std::move(it));
}
void Figure::marker(Point at, const MarkerStyle& s) {
  Item it = make_item(Item::Kind::Marker, Item::Layer::Lines, {at});
  it.marker = s;
  impl_->items.push_back(std::move(it));
}
void Figure::text(Point at, std::string t, const TextStyle& s) {
  Item it = make_item(Item::Kind::Text, Item::Layer::Texts, {at});
  it.text = std::move(t);
  it.text_style = s;
  impl_->items.push_back(std::move(it));
}
void Figure::tag_last(ItemTag tag) {
  if (impl_->items.empty()) throw std::logic_error("tag_last needs a drawn item");
  impl_->items.back().tag = tag;
}
void Figure::image(double x, double y, double w, double h, std::shared_ptr<const RgbaImage> pixels) {
  Item it = make_item(Item::Kind::Image, Item::Layer::Areas, {{x, y}, {x + w, y + h}});
  it.image = std::move(pixels);
  impl_->items.push_back(std::move(it));
}

const std::vector<Item>& Figure::items() const { return impl_->items; }

Box Figure::text_extent(const Item& text_item) const {
  if (text_item.kind != Item::Kind::Text) throw std::invalid_argument("text_extent needs a text item");
  return measure_text(text_item.points[0], text_item.text, text_item.text_style);
}

Box Figure::measure_text(Point at, const std::string& text, const TextStyle& style) const {
  const Box area = impl_->area_pt();
  const Box b = impl_->text_box_pt(text, at, style);
  const Point p = impl_->to_data({b.x0, b.y0}, area), q = impl_->to_data({b.x1, b.y1}, area);
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

Box Figure::area_in() const {
  const Box a = impl_->area_pt();
  return {a.x0 / 72, a.y0 / 72, a.x1 / 72, a.y1 / 72};
}

void Figure::set_strip_rows(int rows) { impl_->strip_rows = std::max(0, rows); }

Box Figure::Impl::picture_box(bool tight, double pad_in) const {
  if (!tight) return {0, 0, width_in * 72, height_in * 72};
  Box page = area_pt();
  for (const Item& it : items) {
    if (it.kind != Item::Kind::Text || it.text.empty()) continue;
    const Box b = text_box_pt(it.text, it.points[0], it.text_style);
    page = {std::min(page.x0, b.x0), std::min(page.y0, b.y0), std::max(page.x1, b.x1), std::max(page.y1, b.y1)};
  }
  return grown(page, pad_in * 72);
}

Frame Figure::Impl::frame(double dpi, bool tight, double pad_in, const std::string& target, double max_pixels) const {
  if (!(dpi > 0)) throw std::invalid_argument("dpi must be positive");
  const Box page = picture_box(tight, pad_in);
  // Sizes within a millionth of a pixel of a whole number are that number, so
  // 2.2 inches at 100 dpi give 220 pixels despite rounding in the sums.
  const double w = std::floor((page.x1 - page.x0) / 72 * dpi + 1e-6);
  const double h = std::floor((page.y1 - page.y0) / 72 * dpi + 1e-6);
  if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > max_pixels) throw PictureTooLarge(w, h, max_pixels);
  if (!(w >= 1 && h >= 1)) throw Error("图片为空，没有可保存到 " + target + " 的内容");
  return {page, static_cast<int>(w), static_cast<int>(h), dpi};
}

// A box in page points that holds every mark an item can make, with room for
// line joins, caps and anti-aliasing; unbounded when a point is not finite.
Box Figure::Impl::item_bounds(const Item& it, const Box& area) const {
  Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Point& p : it.points) {
    const Point q = to_page(p, area);
    b = {std::min(b.x0, q.x), std::min(b.y0, q.y), std::max(b.x1, q.x), std::max(b.y1, q.y)};
  }
  double reach = 0;
  switch (it.kind) {
    case Item::Kind::Rect:
      reach = it.area.edge ? it.area.edge_width_pt : 0;
      break;
    case Item::Kind::Image:
      break;
    case Item::Kind::Polygon:  // sharp corners reach out to the miter limit of 10 half widths
      reach = it.area.edge ? 5 * it.area.edge_width_pt : 0;
      break;
    case Item::Kind::Polyline:
      reach = it.line.width_pt;
      break;
    case Item::Kind::Scatter:
      reach = std::sqrt(std::max(0.0, it.dots.area_pt2)) / 2 + it.dots.edge_width_pt;
      break;
    case Item::Kind::Marker:
      reach = it.marker.size_pt + it.marker.edge_width_pt;
      break;
    case Item::Kind::Text:
      if (it.text.empty()) return {};
      b = text_box_pt(it.text, it.points[0], it.text_style);
      reach = 2 * it.text_style.size_pt;  // ink may stand beyond the aligned box
      break;
  }
  b = grown(b, std::abs(reach) + 1);
  const bool finite = std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
  return finite ? b : Box{-INFINITY, -INFINITY, INFINITY, INFINITY};
}

// Clips to the drawing area. cairo draws a box-shaped item that a box clip
// contains without the clip, and one the clip cuts with another rasteriser,
// which may differ by a level at anti-aliased edges. Where the area's top or
// bottom edge runs through a pixel row, an item reaching that row is cut by
// the clip in the whole picture, but may lie inside it in a strip. A path
// clip is never found to contain anything, so such items are drawn the same
// way in any strip. A zero-area diagonal makes the clip a path without
// changing its shape.
static void clip_to_area(cairo_t* cr, const Box& area, bool path_clip) {
  cairo_rectangle(cr, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  if (path_clip) {
    const double cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
    double dx = 1, dy = 1;  // a device pixel: not lost to cairo's fixed point
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + dx, cy + dy);
    cairo_close_path(cr);
  }
  cairo_clip(cr);
}

// The stroke settings drawing an item leaves to the next one (circles take
// the line join they find). A skipped item must leave them as well, so that
// a strip draws what it shows exactly as the whole picture does.
static void leave_settings(cairo_t* cr, const Item& it) {
  switch (it.kind) {
    case Item::Kind::Rect:
    case Item::Kind::Polygon:
      if (it.kind == Item::Kind::Polygon && it.points.empty()) break;
      if (it.area.edge && it.area.edge_width_pt > 0) {
        cairo_set_line_width(cr, it.area.edge_width_pt);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      }
      break;
    case Item::Kind::Polyline:
      if (it.points.empty()) break;
      cairo_set_line_width(cr, it.line.width_pt);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      set_dash(cr, it.line);
      break;
    case Item::Kind::Scatter:
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, it.dots.edge_width_pt);
      break;
    case Item::Kind::Marker:
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, it.marker.edge_width_pt);
      if (it.marker.kind == MarkerKind::Cross) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      break;
    case Item::Kind::Text:
    case Item::Kind::Image:
      break;
  }
}

// The three layers, areas and lines clipped to the drawing area. With
// bounds, items that cannot reach the visible box are skipped, and those that
// may reach one of edge_rows are clipped through the path clip.
void Figure::Impl::draw_layers(cairo_t* cr, PangoContext* pc, const Box& visible, const std::vector<Box>* bounds,
                               const std::vector<Box>& edge_rows) const {
  const Box area = area_pt();
  for (int layer = 0; layer < 3; ++layer) {
    const bool clipped = layer != static_cast<int>(Item::Layer::Texts);
    int clip = -1;  // none yet, else whether it is the path clip
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (static_cast<int>(items[i].layer) != layer) continue;
      if (bounds && !overlaps((*bounds)[i], visible)) {
        leave_settings(cr, items[i]);
        continue;
      }
      const int path_clip = bounds && std::any_of(edge_rows.begin(), edge_rows.end(),
                                                  [&](const Box& row) { return overlaps((*bounds)[i], row); });
      if (clip != path_clip) {
        cairo_reset_clip(cr);
        if (clipped) clip_to_area(cr, area, path_clip);
        clip = path_clip;
      }
      draw_item(cr, pc, items[i], area);
    }
  }
}

// Draws columns [left, left + columns) of rows [top, top + rows) of the
// picture on white. Every strip uses the same user transform, the surface's
// device offset shifting it by whole pixels, so strips meet without a seam
// and match a whole-picture render.
void Figure::Impl::draw_picture(cairo_surface_t* surface, PangoContext* pc, const Frame& f, int left, int columns,
                                int top, int rows, const std::vector<Box>* bounds,
                                const std::vector<Box>& edge_rows) const {
  CairoPtr cr(cairo_create(surface));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  const double scale = f.dpi / 72;
  cairo_scale(cr.get(), scale, scale);
  cairo_translate(cr.get(), -f.page.x0, -f.page.y0);
  pango_cairo_update_context(cr.get(), pc);
  const Box visible{f.page.x0 + left / scale, f.page.y0 + top / scale, f.page.x0 + (left + columns) / scale,
                    f.page.y0 + (top + rows) / scale};
  draw_layers(cr.get(), pc, visible, bounds, edge_rows);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    // cairo's own words ("invalid value") tell a user nothing.
    throw Error("无法绘制图片：坐标或尺寸超出可绘制的范围");
  }
}

// cairo 1.16 drops a dash that crosses a strip with neither end inside it,
// so no strip may be lower than the longest dash.
int Figure::Impl::longest_dash_rows(double dpi) const {
  double longest = 0;  // points
  for (const Item& it : items) {
    if (it.kind != Item::Kind::Polyline || it.line.dash == Dash::Solid) continue;
    double dash = 3.7 * it.line.width_pt;
    if (it.line.dash == Dash::Custom) {
      dash = 0;
      for (double v : it.line.dash_pattern_pt) dash = std::max(dash, v);  // an odd pattern repeats on and off
    }
    longest = std::max(longest, dash + it.line.width_pt);
  }
  const double rows = std::ceil(longest * dpi / 72) + 4;
  return rows < kMaxPictureSide ? static_cast<int>(rows) : kMaxPictureSide;
}

// The pixel rows of the picture (as boxes in page points) through which the
// top or bottom edge of the drawing area runs.
std::vector<Box> Figure::Impl::area_edge_rows(const Frame& f) const {
  const Box area = area_pt();
  const double scale = f.dpi / 72;
  std::vector<Box> rows;
  for (double y : {area.y0, area.y1}) {
    const double row = (y - f.page.y0) * scale;
    if (!(row > 0 && row < f.height && std::abs(row - std::round(row)) > 1e-9)) continue;
    const double top = f.page.y0 + std::floor(row) / scale;
    rows.push_back({-INFINITY, top, INFINITY, top + 1 / scale});
  }
  return rows;
}

// A region that fits one strip of the memory budget is drawn in one piece,
// as always. A taller one, or any region while the test hook sets a strip
// height, is drawn strip by strip, items near a clip edge that cuts a row
// through the path clip; that gives the same pixels for every strip height,
// one strip included, and those of the one-piece drawing elsewhere. Only the
// region's pixels (and the seam rows between strips) are allocated and
// drawn; the sink gets rows counted from the region's top.
void Figure::Impl::render_strips(const Frame& f, const PixelRect& region, const StripSink& sink) const {
  const int width = region.right - region.left, height = region.bottom - region.top;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const int budget_rows = static_cast<int>(std::clamp<std::size_t>(kStripBytes / row_bytes, 1, height));
  const bool in_strips = strip_rows > 0 || budget_rows < height;
  const std::vector<Box> edge_rows = in_strips ? area_edge_rows(f) : std::vector<Box>{};
  const int rows = std::min(height, std::max(strip_rows > 0 ? strip_rows : budget_rows, longest_dash_rows(f.dpi)));
  const int seams = rows < height ? 2 * kSeamRows : 0;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  // Not cleared: every strip is painted white before it is drawn.
  const os::PixelMemory pixels = os::allocate_pixel_memory(static_cast<std::size_t>(stride) * (rows + seams));
  if (!pixels) {
    throw Error("内存不足，无法分配 " + std::to_string(width) + "×" + std::to_string(rows) + " 像素的图片条带");
  }
  std::vector<Box> bounds;
  if (in_strips) {
    const Box area = area_pt();
    for (const Item& it : items) bounds.push_back(grown(item_bounds(it, area), 2 * 72 / f.dpi));
  }
  const ContextPtr pc = rendering_context();
  for (int top = region.top; top < region.bottom; top += rows) {
    const int count = std::min(rows, region.bottom - top);
    const int above = top > region.top ? kSeamRows : 0, below = top + count < region.bottom ? kSeamRows : 0;
    SurfacePtr surface(
        cairo_image_surface_create_for_data(pixels.get(), CAIRO_FORMAT_RGB24, width, above + count + below, stride));
    cairo_surface_set_device_offset(surface.get(), -region.left, above - top);
    draw_picture(surface.get(), pc.get(), f, region.left, width, top - above, above + count + below,
                 bounds.empty() ? nullptr : &bounds, edge_rows);
    cairo_surface_flush(surface.get());
    sink(top - region.top, count, pixels.get() + static_cast<std::size_t>(above) * stride, stride);
  }
}

// The part of a picture of f's size that a crop keeps; the whole picture without one.
static PixelRect kept_region(const Frame& f, const std::optional<PixelRect>& crop, const std::string& target) {
  if (!crop) return {0, 0, f.width, f.height};
  const PixelRect c{std::max(0, crop->left), std::max(0, crop->top), std::min(f.width, crop->right),
                    std::min(f.height, crop->bottom)};
  if (c.right <= c.left || c.bottom <= c.top) throw Error("裁剪后的图片为空，没有可保存到 " + target + " 的内容");
  return c;
}

void Figure::save_png(const std::string& path, double dpi, bool tight, double pad_in,
                      const std::optional<PixelRect>& crop, Thumbnail* thumbnail, Durability durability) const {
  const Frame f = impl_->frame(dpi, tight, pad_in, path, kMaxPicturePixels);
  const PixelRect region = kept_region(f, crop, path);
  AtomicFile out(os::from_utf8(path), durability);
  PngRowWriter png(out, region.right - region.left, region.bottom - region.top, PngRowWriter::Layout::NativeXrgb, dpi,
                   thumbnail);
  impl_->render_strips(f, region, [&](int, int rows, const std::uint8_t* data, std::size_t stride) {
    png.write_rows(data, stride, rows);
  });
  png.finish();
  out.commit();
}

std::pair<int, int> Figure::picture_size(double dpi, bool tight, double pad_in) const {
  const Frame f = impl_->frame(dpi, tight, pad_in, "memory", kMaxPicturePixels);
  return {f.width, f.height};
}

// The device pixels of the outline, found with the transform a picture is
// drawn with; the ring must lie inside the drawing area, so that the clip
// leaves it whole.
std::optional<PixelRect> Figure::outline_pixels(const Item& rect, double dpi, bool tight, double pad_in) const {
  if (rect.kind != Item::Kind::Rect || !rect.area.edge || !(rect.area.edge_width_pt > 0)) return std::nullopt;
  const Frame f = impl_->frame(dpi, tight, pad_in, "memory", kMaxPicturePixels);
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  CairoPtr cr(cairo_create(surface.get()));
  const double scale = f.dpi / 72;
  cairo_scale(cr.get(), scale, scale);
  cairo_translate(cr.get(), -f.page.x0, -f.page.y0);
  const Box area = impl_->area_pt();
  const Point a = impl_->to_page(rect.points[0], area), b = impl_->to_page(rect.points[1], area);
  const Box r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const SnappedOutline s = snapped_outline(cr.get(), r, rect.area.edge_width_pt);
  // Each side at least a pixel wide and the box not collapsed: the outer
  // ring of pixels is then covered to within a hundredth.
  if (!s.finite || s.hw < 0.5 || s.hh < 0.5 || s.x1 - s.x0 < 4 * s.hw || s.y1 - s.y0 < 4 * s.hh) return std::nullopt;
  double ax0 = area.x0, ay0 = area.y0, ax1 = area.x1, ay1 = area.y1;
  cairo_user_to_device(cr.get(), &ax0, &ay0);
  cairo_user_to_device(cr.get(), &ax1, &ay1);
  if (s.x0 < ax0 || s.y0 < ay0 || s.x1 > ax1 || s.y1 > ay1) return std::nullopt;
  if (s.x0 < 0 || s.y0 < 0 || s.x1 > f.width || s.y1 > f.height) return std::nullopt;
  return PixelRect{static_cast<int>(s.x0), static_cast<int>(s.y0), static_cast<int>(s.x1), static_cast<int>(s.y1)};
}

RgbaImage Figure::render_rgba(double dpi, bool tight, double pad_in) const {
  const Frame f = impl_->frame(dpi, tight, pad_in, "memory", kMaxInMemoryPixels);
  RgbaImage image{f.width, f.height, {}};
  image.pixels.resize(static_cast<std::size_t>(f.width) * f.height * 4);
  impl_->render_strips(f, {0, 0, f.width, f.height},
                       [&](int top, int rows, const std::uint8_t* data, std::size_t stride) {
                         for (int y = 0; y < rows; ++y) {
                           const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                           std::uint8_t* out = image.pixels.data() + (static_cast<std::size_t>(top) + y) * f.width * 4;
                           for (int x = 0; x < f.width; ++x) {
                             const std::uint32_t px = row[x];  // 0x00RRGGBB in native order
                             out[4 * x] = static_cast<std::uint8_t>(px >> 16);
                             out[4 * x + 1] = static_cast<std::uint8_t>(px >> 8);
                             out[4 * x + 2] = static_cast<std::uint8_t>(px);
                             out[4 * x + 3] = 255;
                           }
                         }
                       });
  return image;
}

namespace {

// cairo's output streams into the file; an error is kept for the caller,
// since it must not cross cairo's C frames.
struct VectorStream {
  AtomicFile* out;
  std::exception_ptr error;
};

cairo_status_t write_vector_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<VectorStream*>(closure);
  if (stream->error) return CAIRO_STATUS_WRITE_ERROR;
  try {
    stream->out->write(data, length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    stream->error = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

cairo_surface_t* vector_surface(bool pdf, VectorStream& stream, double width_pt, double height_pt) {
  if (pdf) {
#if CAIRO_HAS_PDF_SURFACE
    return cairo_pdf_surface_create_for_stream(write_vector_bytes, &stream, width_pt, height_pt);
#endif
  } else {
#if CAIRO_HAS_SVG_SURFACE
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(write_vector_bytes, &stream, width_pt, height_pt);
#if CAIRO_VERSION >= CAIRO_VERSION_ENCODE(1, 16, 0)
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);  // true scale in any viewer
#endif
    return surface;
#endif
  }
  throw std::runtime_error(std::string("this build of cairo cannot write ") + (pdf ? "PDF" : "SVG"));
}

}  // namespace

// One page at true scale: the device scale makes a user unit a 300-dpi
// pixel, as in the PNG, so outlines snap to the same grid.
void Figure::Impl::save_vector(const std::string& path, bool tight, double pad_in, bool pdf,
                               const std::optional<PixelRect>& crop) const {
  Frame f = frame(kVectorDpi, tight, pad_in, path, kMaxPicturePixels);
  if (crop) {
    // Whole pixels off the picture's top left: the grid stays the PNG's.
    const PixelRect c{std::max(0, crop->left), std::max(0, crop->top), std::min(f.width, crop->right),
                      std::min(f.height, crop->bottom)};
    if (c.right <= c.left || c.bottom <= c.top) throw Error("裁剪后的图片为空，没有可保存到 " + path + " 的内容");
    f.page.x0 += c.left * 72 / kVectorDpi;
    f.page.y0 += c.top * 72 / kVectorDpi;
    f.width = c.right - c.left;
    f.height = c.bottom - c.top;
  }
  AtomicFile out(os::from_utf8(path));
  VectorStream stream{&out, nullptr};
  const double pt_per_px = 72 / kVectorDpi;
  SurfacePtr surface(vector_surface(pdf, stream, f.width * pt_per_px, f.height * pt_per_px));
  cairo_surface_set_device_scale(surface.get(), pt_per_px, pt_per_px);
  const ContextPtr pc = rendering_context();
  draw_picture(surface.get(), pc.get(), f, 0, f.width, 0, f.height, nullptr, {});
  cairo_surface_finish(surface.get());
  if (stream.error) std::rethrow_exception(stream.error);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw Error("无法写入矢量图 '" + path + "'");
  }
  surface.reset();
  out.commit();
}

void Figure::save_pdf(const std::string& path, bool tight, double pad_in, const std::optional<PixelRect>& crop) const {
  impl_->save_vector(path, tight, pad_in, true, crop);
}

void Figure::save_svg(const std::string& path, bool tight, double pad_in, const std::optional<PixelRect>& crop) const {
  impl_->save_vector(path, tight, pad_in, false, crop);
}

// The 300-dpi pixel grid of the PNG, scaled down and centred on the sheet.
void Figure::save_pdf_on_paper(const std::string& path, const PaperPage& paper) const {
  if (!(paper.scale > 0 && paper.scale <= 1)) throw std::invalid_argument("paper scale must be in (0, 1]");
  const Frame f = impl_->frame(kVectorDpi, false, 0.0, path, kMaxPicturePixels);
  AtomicFile out(os::from_utf8(path));
  VectorStream stream{&out, nullptr};
  SurfacePtr surface(vector_surface(true, stream, paper.width_pt, paper.height_pt));
#if CAIRO_HAS_PDF_SURFACE
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, paper.title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, paper.subject.c_str());
#endif
  const double pt_per_px = 72 / kVectorDpi * paper.scale;
  cairo_surface_set_device_scale(surface.get(), pt_per_px, pt_per_px);
  cairo_surface_set_device_offset(surface.get(), (paper.width_pt - f.width * pt_per_px) / 2,
                                  (paper.height_pt - f.height * pt_per_px) / 2);
  const ContextPtr pc = rendering_context();
  impl_->draw_picture(surface.get(), pc.get(), f, 0, f.width, 0, f.height, nullptr, {});
  cairo_surface_finish(surface.get());
  if (stream.error) std::rethrow_exception(stream.error);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw Error("无法写入矢量图 '" + path + "'");
  surface.reset();
  out.commit();
}

// Every page at true scale on the 300-dpi grid of the pictures, as one PDF.
void save_pdf_pages(const std::string& path, const std::vector<const Figure*>& pages, const PdfInfo& info) {
  if (pages.empty()) throw std::invalid_argument("a PDF needs a page");
  AtomicFile out(os::from_utf8(path));
  VectorStream stream{&out, nullptr};
  const double pt_per_px = 72 / kVectorDpi;
  const auto page_size = [](const Figure& f) { return std::pair{f.width_in() * 72, f.height_in() * 72}; };
  const auto [w0, h0] = page_size(*pages.front());
  SurfacePtr surface(vector_surface(true, stream, w0, h0));
#if CAIRO_HAS_PDF_SURFACE
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, info.subject.c_str());
#endif
  cairo_surface_set_device_scale(surface.get(), pt_per_px, pt_per_px);
  const ContextPtr pc = rendering_context();
  for (const Figure* page : pages) {
    const auto [w, h] = page_size(*page);
#if CAIRO_HAS_PDF_SURFACE
    cairo_pdf_surface_set_size(surface.get(), w, h);
#endif
    const Frame f = page->impl_->frame(kVectorDpi, false, 0.0, path, kMaxPicturePixels);
    page->impl_->draw_picture(surface.get(), pc.get(), f, 0, f.width, 0, f.height, nullptr, {});
    cairo_surface_show_page(surface.get());
    if (stream.error) break;
  }
  cairo_surface_finish(surface.get());
  if (stream.error) std::rethrow_exception(stream.error);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw Error("无法写入 PDF '" + path + "'");
  surface.reset();
  out.commit();
}

// ---------------------------------------------------------------------------
// Test hooks

int unknown_glyph_count(const std::string& text, const TextStyle& style) {
  LayoutPtr layout = make_layout(measuring_context(), text, style, fallback_families());
  return pango_layout_get_unknown_glyphs_count(layout.get());
}

}  // namespace well
