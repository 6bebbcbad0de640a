#include "plot_well.h"

#include <stdexcept>

namespace well::plot_well {

void main() { throw std::runtime_error("stage plot_well is not built yet"); }

}  // namespace well::plot_well
