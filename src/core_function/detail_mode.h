// Detail mode: on when the document's legendConfig.Key equals the detail
// access code of the installation. The code comes from the installation's
// settings (never compiled in, never printed); without one, detail mode is
// never on.
#pragma once

#include <optional>
#include <string>

#include "json_io.h"
#include "stage.h"

namespace well {

// The comparison takes the same time wherever the texts differ.
bool is_detail_access_code(const std::string& key, const std::optional<std::string>& configured_code);

// Whether detail mode is on for a document's legendConfig.Key (nullptr when
// absent) under these settings.
bool detail_mode_on(const Json* key, const StageSettings& settings);

}  // namespace well
