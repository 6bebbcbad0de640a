#include "data_process.h"

#include <stdexcept>

namespace well::data_process {

void main() { throw std::runtime_error("stage data_process is not built yet"); }

}  // namespace well::data_process
