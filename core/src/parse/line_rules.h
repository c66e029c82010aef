// Reading an export line by line, and the line tests that every format shares.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pelmora {

// Splits a text at line feeds without copying. A carriage return directly
// before a line feed goes with it; any other carriage return stays in its line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // Sets `line` to the next line; false when the text is used up. A line feed
  // at the very end of the text starts no further line.
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t left = text_.size() - pos_;
    const void* feed = std::memchr(text_.data() + pos_, '\n', left);
    if (feed == nullptr) {
      line = text_.substr(pos_);
      pos_ = text_.size();
      return true;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data());
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The comment rule of the indented sectioning and the set-line grouping, for a
// line whose leading white space is already gone. "!" followed by anything but
// a space (a row of dashes, a tab) is deliberately no comment.
inline bool is_comment_line(std::string_view leading_trimmed) {
  return leading_trimmed.starts_with('#') || leading_trimmed == "!" || leading_trimmed.starts_with("! ");
}

// True when the line, after leading trimming, starts with a volatile prefix
// (export banners, change stamps, the NTP clock period). Callers that trimmed
// the line already pay nothing more for passing it trimmed.
bool is_volatile(std::string_view line);

}  // namespace pelmora
