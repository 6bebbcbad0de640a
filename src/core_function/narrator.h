// What a stage tells the user, as calls: computation, mapping and drawing
// report through a Narrator and write no text to a stream themselves. The
// console narrator turns each call into the stage's line: "✓ {text}",
// "⚠️ {text}", "❌ {text}", or the text as it is for a plain line (a heading,
// an indented continuation).
#pragma once

#include <ostream>
#include <string_view>

namespace well {

class Narrator {
 public:
  virtual ~Narrator() = default;
  virtual void progress(std::string_view text) = 0;
  virtual void warning(std::string_view text) = 0;
  virtual void failure(std::string_view text) = 0;
  virtual void line(std::string_view text) = 0;
};

// Writes each call as one line of a stream.
class ConsoleNarrator : public Narrator {
 public:
  explicit ConsoleNarrator(std::ostream& out) : out_(out) {}
  void progress(std::string_view text) override { out_ << "✓ " << text << "\n"; }
  void warning(std::string_view text) override { out_ << "⚠️ " << text << "\n"; }
  void failure(std::string_view text) override { out_ << "❌ " << text << "\n"; }
  void line(std::string_view text) override { out_ << text << "\n"; }

 private:
  std::ostream& out_;
};

}  // namespace well
