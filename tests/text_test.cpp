/*
 * Runs a table of names, plain ones, broken byte sequences and ones with control characters,
 * through the UTF-8 check, the mending and the console escaping, so that one row fixes all three
 * results for the same bytes.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace well {
namespace {

struct TextCase {
  const char* name;
  std::string text;
  bool valid;
  std::string mended;   // with replacement characters
  std::string console;  // as the console shows it
};

TEST(Text, NamesAreMendedAndTheirControlCharactersShown) {
  // The broken rows expect one replacement character per byte: E8 83, a three-byte character cut
  // short, becomes two of them, not one.
  const TextCase cases[] = {
      {"plain", "wells/胜利-斜2井.json", true, "wells/胜利-斜2井.json", "wells/胜利-斜2井.json"},
      {"a byte that is no UTF-8", "bad\xFF.json", false, "bad\uFFFD.json", "bad\uFFFD.json"},
      {"a cut sequence", "\xE8\x83", false, "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
      {"an overlong slash", "\xC0\xAF", false, "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
      {"clear screen and title", "e\x1b]0;t\x07\x1b[2J", true, "e\x1b]0;t\x07\x1b[2J", "e\\x1b]0;t\\x07\\x1b[2J"},
      {"a forged line", "n\n[9] 成功 forged.json\r", true, "n\n[9] 成功 forged.json\r", "n\\n[9] 成功 forged.json\\r"},
      {"tab and delete", "a\tb\x7F", true, "a\tb\x7F", "a\\tb\\x7f"},
      {"C1 control sequence introducer", "a\u009B2J", true, "a\u009B2J", "a\\u009b2J"},
      {"right-to-left override", "abc\u202Egpj.json", true, "abc\u202Egpj.json", "abc\\u202egpj.json"},
      {"line separator", "a\u2028b", true, "a\u2028b", "a\\u2028b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    EXPECT_EQ(with_replacement_characters(c.text), c.mended);
    EXPECT_TRUE(is_valid_utf8(with_replacement_characters(c.text)));
    // The escaping gets the raw text, not the mended one, so it has to replace broken bytes by
    // itself.
    EXPECT_EQ(escaped_for_console(c.text), c.console);
  }
}

}  // namespace
}  // namespace well
