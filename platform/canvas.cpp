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
void Figure::rect(double x, double y, double w, double h, const AreaStyle& s) {
  Item it{Item::Kind::Rect, Item::Layer::Areas, {{x, y}, {x + w, y + h}}};
  it.area = s;
  impl_->items.push_back(it);
}
void Figure::polyline(std::vector<Point> p, const LineStyle& s) {
  Item it{Item::Kind::Polyline, Item::Layer::Lines, std::move(p)};
  it.line = s;
  impl_->items.push_back(it);
}
void Figure::polygon(std::vector<Point> p, const AreaStyle& s) {
  Item it{Item::Kind::Polygon, Item::Layer::Areas, std::move(p)};
  it.area = s;
  impl_->items.push_back(it);
}
void Figure::scatter(std::vector<Point> p, const DotStyle& s) {
  Item it{Item::Kind::Scatter, Item::Layer::Areas, std::move(p)};
  it.dots = s;
  impl_->items.push_back(it);
}
void Figure::marker(Point at, const MarkerStyle& s) {
  Item it{Item::Kind::Marker, Item::Layer::Lines, {at}};
  it.marker = s;
  impl_->items.push_back(it);
}
void Figure::text(Point at, std::string t, const TextStyle& s) {
  Item it{Item::Kind::Text, Item::Layer::Texts, {at}};
  it.text = std::move(t);
  it.text_style = s;
  impl_->items.push_back(it);
}
const std::vector<Item>& Figure::items() const { return impl_->items; }
Box Figure::text_extent(const Item&) const { return {}; }
Box Figure::measure_text(Point, const std::string&, const TextStyle&) const { return {}; }
void Figure::save_png(const std::string&, double, bool, double) const { throw std::runtime_error("not built yet"); }

}  // namespace well
