/*
 * Placeholder stage entry: calling it throws std::runtime_error and does nothing else.
 */
#include "print_inf.h"

#include <stdexcept>

namespace well::print_inf {

void main() { throw std::runtime_error("stage print_inf is not built yet"); }

}  // namespace well::print_inf
