// UTF-8 text as the system checks, mends and shows it: whether bytes are
// valid UTF-8, the same text with every invalid byte as U+FFFD (what a file
// name that is no UTF-8 becomes in the summary), and a name as the console
// shows it, with its control characters written out so that it can neither
// move the cursor, recolour the terminal nor start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace well {

bool is_valid_utf8(std::string_view text);

// Each byte that starts no valid UTF-8 sequence becomes U+FFFD.
std::string with_replacement_characters(std::string_view text);

// Invalid UTF-8 as U+FFFD, and the control characters as escapes: "\n",
// "\r", "\t", "\x1b" for the other C0 characters and DEL, "\u009b" for the
// C1 characters, the line and paragraph separators and the bidirectional
// overrides (which would reorder the rest of the line).
std::string escaped_for_console(std::string_view text);

}  // namespace well
