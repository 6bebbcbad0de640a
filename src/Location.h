// Stage module Location (to be completed).
#pragma once

namespace well::location {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::location
