/*
 * Decides whether detail mode is on: a grant in the settings suffices, otherwise a text key must
 * equal the configured code.
 */
#include "detail_mode.h"

#include <algorithm>

namespace well {

bool is_detail_access_code(const std::string& key, const std::optional<std::string>& configured) {
  // Without this test an empty configured code would match an empty key.
  if (!configured || configured->empty()) return false;
  const std::string& code = *configured;
  // Walk the whole of both texts so the time does not tell where they differ.
  unsigned diff = static_cast<unsigned>(code.size() ^ key.size());
  const std::size_t n = std::max(code.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The shorter text reads as zeros past its end, so no index runs off it.
    const unsigned char a = i < code.size() ? static_cast<unsigned char>(code[i]) : 0;
    const unsigned char b = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0;
}

bool detail_mode_on(const Json* key, const StageSettings& settings) {
  if (settings.detail_granted) return true;
  return key != nullptr && key->is_string() && is_detail_access_code(key->get<std::string>(), settings.detail_code);
}

}  // namespace well
