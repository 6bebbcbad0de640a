// Stage module print_inf (to be completed).
#pragma once

namespace well::print_inf {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::print_inf
