#include "main.h"

namespace well::driver {

int main() { return 1; }

}  // namespace well::driver
