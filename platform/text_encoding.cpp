/*
 * Turns the bytes of a text file into UTF-8, trying UTF-8 before GBK.
 */
#include "text_encoding.h"

#include "os.h"
#include "text.h"

namespace well {

std::optional<std::string> decode_text(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // UTF-8 goes first because its multi-byte text can often be read as GBK too, giving wrong
  // characters.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return os::gbk_to_utf8(bytes);
}

}  // namespace well
