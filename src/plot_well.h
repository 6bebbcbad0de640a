// Stage module plot_well (to be completed).
#pragma once

namespace well::plot_well {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::plot_well
