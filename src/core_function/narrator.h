// What a stage tells the user, as calls: computation, mapping and drawing
// report through a Narrator and write no text to a stream themselves. Each
// stage names its events in a narrator of its own over this one; only the
// console narrator knows the marks a line opens with ("✓", "✅", "⚠️", "❌",
// "ℹ️") and where error descriptions go, so no stage types a mark.
#pragma once

#include <ostream>
#include <string_view>

namespace well {

// How a line is marked: a step done or a default decided, a whole part
// succeeded, a part left out, a failure, a hint; or a plain line (a heading,
// an indented continuation).
enum class Mark { None, Progress, Done, Warning, Failure, Note };

class Narrator {
 public:
  virtual ~Narrator() = default;

  // One line: `lead` (an indent, or a live bar's return to the line start),
  // the mark, the text.
  virtual void tell(Mark mark, std::string_view text, std::string_view lead) = 0;
  // Text without a line end: a progress bar drawn over itself.
  virtual void draw(std::string_view text) = 0;
  // A failure's description (its kind and message) for the error sink, once
  // the lines before it have reached the console.
  virtual void error_description(std::string_view text) = 0;
  // What was said reaches the console now (before a long step, at a run's end).
  virtual void flush() = 0;

  void progress(std::string_view text, std::string_view lead = {}) { tell(Mark::Progress, text, lead); }
  void done(std::string_view text) { tell(Mark::Done, text, {}); }
  void warning(std::string_view text, std::string_view lead = {}) { tell(Mark::Warning, text, lead); }
  void failure(std::string_view text, std::string_view lead = {}) { tell(Mark::Failure, text, lead); }
  void note(std::string_view text) { tell(Mark::Note, text, {}); }
  void line(std::string_view text) { tell(Mark::None, text, {}); }
};

// Writes each line to the console stream and error descriptions to the
// error stream (the same stream when only one is given).
class ConsoleNarrator : public Narrator {
 public:
  explicit ConsoleNarrator(std::ostream& out) : out_(out), err_(out) {}
  ConsoleNarrator(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  void tell(Mark mark, std::string_view text, std::string_view lead) override {
    out_ << lead << mark_text(mark) << text << "\n";
  }
  void draw(std::string_view text) override { out_ << text << std::flush; }
  void error_description(std::string_view text) override {
    out_.flush();
    err_ << text << std::endl;
  }
  void flush() override { out_.flush(); }

 private:
  static std::string_view mark_text(Mark mark) {
    switch (mark) {
      case Mark::Progress:
        return "✓ ";
      case Mark::Done:
        return "✅ ";
      case Mark::Warning:
        return "⚠️ ";
      case Mark::Failure:
        return "❌ ";
      case Mark::Note:
        return "ℹ️ ";
      default:
        return "";
    }
  }

  std::ostream& out_;
  std::ostream& err_;
};

// Says nothing: for a reading whose warnings the run itself tells later.
class QuietNarrator : public Narrator {
 public:
  void tell(Mark, std::string_view, std::string_view) override {}
  void draw(std::string_view) override {}
  void error_description(std::string_view) override {}
  void flush() override {}
};

}  // namespace well
