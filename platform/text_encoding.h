// Text that other programs wrote, as the UTF-8 the system works in. Files
// from Chinese Windows programs come in the code page 936 (GBK) as often as
// in UTF-8, with or without a byte-order mark; which one a file is in is
// told from its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace well {

// The text of a file as UTF-8 without a byte-order mark: the bytes as they
// are when they are UTF-8 (a mark is dropped), else read as GBK. None when
// they are neither, or hold a NUL byte, which no text file has (UTF-16
// text, a spreadsheet or another binary file).
std::optional<std::string> decode_text(std::string_view bytes);

}  // namespace well
