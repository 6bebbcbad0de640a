// Detail mode: on when the document's legendConfig.Key equals the detail
// access code of the installation. The code comes from the installation's
// settings (never compiled in, never printed); without one, detail mode is
// never on.
#pragma once

#include <optional>
#include <string>

namespace well {

// The comparison takes the same time wherever the texts differ.
bool is_detail_access_code(const std::string& key, const std::optional<std::string>& configured_code);

}  // namespace well
