// Text for HTML pages the program writes (the batch gallery, the engineering
// report): escaping for element text and attribute values, and base64 for
// pictures embedded as data URIs, so a page needs no file beside it.
#pragma once

#include <string>
#include <string_view>

namespace well {

// & < > " ' as entities; everything else as it is (UTF-8 passes through).
std::string html_escaped(std::string_view text);
// RFC 4648 base64 with padding, no line breaks.
std::string base64(std::string_view bytes);

}  // namespace well
