#include "Location.h"

#include <stdexcept>

namespace well::location {

void main() { throw std::runtime_error("stage location is not built yet"); }

}  // namespace well::location
