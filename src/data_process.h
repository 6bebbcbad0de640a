// Stage module data_process (to be completed).
#pragma once

namespace well::data_process {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::data_process
