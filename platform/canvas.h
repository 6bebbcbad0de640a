// The drawing facility of the two image stages, on cairo and pango.
//
// A Figure has a size in inches and one drawing area (an axes rectangle given
// in figure fractions) onto which data coordinates are mapped, optionally with
// a downward y axis and equal scale. Nothing is rendered until a picture is
// saved or rendered: every call records an Item, so tests can inspect what
// was drawn, and rendering honours three layers whatever the call order:
// areas (rectangles, filled polygons, dot scatters), then lines and markers,
// then texts; within a layer, later items lie on top. Everything but text is
// clipped to the drawing area. Sizes are in points (1/72 inch). Font families
// are fallback lists; the Windows families the system names resolve through
// the fontconfig configuration shipped with the project.
//
// Pictures taller than a strip of 16 MB are rendered in horizontal strips
// that are encoded as they are done, so memory stays bounded whatever the
// height, and the pixels do not depend on the strip height. PDF and SVG
// replay the same items at true scale onto the box the PNG shows at 300 dpi.
// Every file appears under its name only once complete. Fonts are set up
// once per process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color.h"
#include "png_io.h"

namespace well {

struct Point {
  double x = 0, y = 0;
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class Dash { Solid, Dashed, Custom };
enum class MarkerKind { FilledCircle, HollowCircle, Cross };  // Cross: an "x" of two diagonals

struct LineStyle {
  Color color;
  double width_pt = 1.0;
  double opacity = 1.0;
  Dash dash = Dash::Solid;              // Dashed: the usual 3.7/1.6 pattern scaled by the width
  std::vector<double> dash_pattern_pt;  // for Dash::Custom: on, off, ...
};

struct AreaStyle {
  std::optional<Color> fill;  // none: not filled
  std::optional<Color> edge;  // none: no edge
  double edge_width_pt = 1.0;
  double opacity = 1.0;  // applies to fill and edge
};

struct TextStyle {
  double size_pt = 10.0;
  bool bold = false;
  Color color;
  double opacity = 1.0;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Center;
  std::vector<std::string> families;  // empty: the figure's default list
  bool halo = false;                  // a white outline under the glyphs, so lines beneath do not cut them
};

struct MarkerStyle {
  MarkerKind kind = MarkerKind::FilledCircle;
  double size_pt = 6.0;  // diameter (circles) or width (cross)
  Color face;            // fill of a filled circle
  Color edge;            // outline of circles, stroke of the cross
  double edge_width_pt = 1.0;
  double opacity = 1.0;
};

struct DotStyle {
  double area_pt2 = 1.0;  // marker area in square points: sqrt(area)/2 points across
  Color color;
  double edge_width_pt = 1.0;  // outline in the same colour
  double opacity = 1.0;
};

// What the caller says an item shows: a kind of its own numbering and which
// one of that kind. The canvas keeps it with the item and never reads it.
struct ItemTag {
  int kind = 0;  // 0: untagged
  int number = 0;
};

// What was drawn, in data coordinates.
struct Item {
  enum class Kind { Rect, Polyline, Polygon, Scatter, Marker, Text, Image };
  enum class Layer { Areas = 0, Lines = 1, Texts = 2 };
  Kind kind;
  Layer layer;
  std::vector<Point> points;               // Rect, Image: lower corner and upper corner (x0,y0),(x1,y1)
  AreaStyle area;                          // Rect, Polygon
  LineStyle line;                          // Polyline
  MarkerStyle marker;                      // Marker
  DotStyle dots;                           // Scatter
  std::string text;                        // Text
  TextStyle text_style;                    // Text
  std::shared_ptr<const RgbaImage> image;  // Image: its pixels, stretched over the box
  ItemTag tag;                             // never drawn
};

// A sheet of paper for a PDF: the picture is printed at `scale` of its true
// size (at most 1), centred, with the document's title and subject.
struct PaperPage {
  double width_pt = 0, height_pt = 0;
  double scale = 1;
  std::string title, subject;
};

// Pixels of a picture: columns [left, right), rows [top, bottom).
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct PdfInfo;

class Figure {
 public:
  Figure(double width_in, double height_in);
  ~Figure();
  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;

  double width_in() const;
  double height_in() const;

  // Drawing area in figure fractions (left, bottom, width, height); default
  // the whole figure.
  void set_axes_rect(double left, double bottom, double width, double height);
  // Data limits; y_down puts y0 at the top. equal_aspect shrinks the area,
  // centred, so one unit is as long in x as in y.
  void set_limits(double x0, double x1, double y0, double y1, bool y_down, bool equal_aspect);
  // Default font families for texts that name none; without them, "DejaVu
  // Sans" (with fontconfig's fallback for the glyphs it lacks).
  void set_default_families(std::vector<std::string> families);

  void rect(double x, double y, double w, double h, const AreaStyle& style);
  void polyline(std::vector<Point> points, const LineStyle& style);
  void polygon(std::vector<Point> points, const AreaStyle& style);
  void scatter(std::vector<Point> points, const DotStyle& style);
  void marker(Point at, const MarkerStyle& style);
  void text(Point at, std::string text, const TextStyle& style);
  // Tags the item drawn last (there must be one).
  void tag_last(ItemTag tag);
  // A picture stretched over the box (x, y, w, h), in the areas layer: a
  // report page shows the pictures a run wrote.
  void image(double x, double y, double w, double h, std::shared_ptr<const RgbaImage> pixels);

  const std::vector<Item>& items() const;

  // Rendered extent of a text item, in data coordinates for the current
  // figure size and limits.
  Box text_extent(const Item& text_item) const;
  // The same for a text not (yet) drawn.
  Box measure_text(Point at, const std::string& text, const TextStyle& style) const;

  // Renders at dpi on white. With tight, the picture is cropped to the box
  // holding the drawing area and every text (texts may stand outside the
  // area), grown by pad_in inches on each side. Writes a pHYs tag for dpi.
  // With crop, only those pixels of that picture are allocated, drawn and
  // written; they are the whole picture's pixels where no stroke crosses an
  // edge of the crop. With a thumbnail, fills it from the same pixels.
  // Raises std::runtime_error on failure (e.g. a picture too large).
  void save_png(const std::string& path, double dpi, bool tight, double pad_in,
                const std::optional<PixelRect>& crop = std::nullopt, Thumbnail* thumbnail = nullptr,
                Durability durability = Durability::EachFile) const;
  // The size in pixels (width, height) of the picture save_png would write
  // without a crop; nothing is drawn.
  std::pair<int, int> picture_size(double dpi, bool tight, double pad_in) const;
  // The pixels within the outer edges of a rect item's outline in that
  // picture. Outer edges are drawn on pixel boundaries, so the outermost
  // ring of these pixels is covered by the outline and nothing outside is.
  // None when the item has no outline, an outline side is under a pixel
  // wide, or the drawing area's clip or the picture's edge would cut it.
  std::optional<PixelRect> outline_pixels(const Item& rect, double dpi, bool tight, double pad_in) const;
  // The same pixels in memory, opaque RGBA, as read_png would give them back
  // from save_png; limited to kMaxInMemoryPixels.
  RgbaImage render_rgba(double dpi, bool tight, double pad_in) const;
  // Vector pages of the box save_png fills at 300 dpi, at true scale (the page
  // is pixels × 72 / 300 points). Texts stay text in the PDF, its fonts
  // embedded; cairo's SVG draws glyphs as paths, so the SVG looks the same
  // but holds no searchable text. Their memory grows with the item count.
  // With crop, the page shows only those pixels of that picture.
  void save_pdf(const std::string& path, bool tight, double pad_in,
                const std::optional<PixelRect>& crop = std::nullopt) const;
  void save_svg(const std::string& path, bool tight, double pad_in,
                const std::optional<PixelRect>& crop = std::nullopt) const;
  // The whole figure (not tight) on one page of paper.
  void save_pdf_on_paper(const std::string& path, const PaperPage& paper) const;

  // Test hook: draw in strips of this many pixel rows (at least the longest
  // dash), as pictures beyond the memory budget are; 0 (the default): strips
  // only for those pictures, whose strip height follows from their width.
  void set_strip_rows(int rows);

  // The drawing area after any equal-scale shrinking, in figure inches from
  // the top left corner.
  Box area_in() const;

 private:
  friend void save_pdf_pages(const std::string& path, const std::vector<const Figure*>& pages, const PdfInfo& info);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a many-page PDF says about itself (its Title and Subject).
struct PdfInfo {
  std::string title, subject;
};
// Each figure one page of the PDF, at its true size (a figure of 8.27 x
// 11.69 inches is an A4 page), in order; texts stay text, fonts embedded.
void save_pdf_pages(const std::string& path, const std::vector<const Figure*>& pages, const PdfInfo& info);

// Test hook: how many glyphs of the text no font of the style's families (or
// "DejaVu Sans"), fallback included, can show.
int unknown_glyph_count(const std::string& text, const TextStyle& style);

// Pictures beyond these limits are refused before anything is drawn. Strips
// keep memory bounded, so the limits only bound time and file size; a
// picture rendered to memory holds 4 bytes a pixel, hence its lower limit.
inline constexpr int kMaxPictureSide = 100000;
inline constexpr double kMaxPicturePixels = 2e9;
inline constexpr double kMaxInMemoryPixels = 250e6;

// A picture refused for its size, with the size it would have had.
struct PictureTooLarge : Error {
  PictureTooLarge(double width_px, double height_px, double max_pixels);
  double width_px, height_px;
};

}  // namespace well
