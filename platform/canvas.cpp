#include "canvas.h"

#include <stdexcept>

namespace well {

struct Figure::Impl {
  double width_in, height_in;
  std::vector<Item> items;
};

Figure::Figure(double w, double h) : impl_(std::make_unique<Impl>(Impl{w, h, {}})) {}
Figure::~Figure() = default;
double Figure::width_in() const { return impl_->width_in; }
double Figure::height_in() const { return impl_->height_in; }
void Figure::set_axes_rect(double, double, double, double) {}
void Figure::set_limits(double, double, double, double, bool, bool) {}
void Figure::set_default_families(std::vector<std::string>) {}
void Figure::rect(double, double, double, double, const AreaStyle&) {}
void Figure::polyline(std::vector<Point>, const LineStyle&) {}
void Figure::polygon(std::vector<Point>, const AreaStyle&) {}
void Figure::scatter(std::vector<Point>, const DotStyle&) {}
void Figure::marker(Point, const MarkerStyle&) {}
void Figure::text(Point, std::string, const TextStyle&) {}
const std::vector<Item>& Figure::items() const { return impl_->items; }
Box Figure::text_extent(const Item&) const { return {}; }
Box Figure::measure_text(Point, const std::string&, const TextStyle&) const { return {}; }
void Figure::save_png(const std::string&, double, bool, double) const { throw std::runtime_error("not built yet"); }

}  // namespace well
