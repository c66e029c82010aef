// Turns one configuration export into sections. Never fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "parse/config.h"

namespace pelmora {

// Detects the format over the first 400 lines and cuts the whole text into
// sections. The result keeps the text (shared, never copied), so its lines
// stay valid wherever it goes. A null text reads as an empty one.
ParsedConfig parse_config(std::shared_ptr<const std::string> text);
// Takes the text over: pass it with std::move, or an explicit copy.
inline ParsedConfig parse_config(std::string&& text) {
  return parse_config(std::make_shared<const std::string>(std::move(text)));
}

// The same for a text that outlives the result, such as a string literal:
// the lines view `text`, which the result does not keep.
ParsedConfig parse_config_borrowing(std::string_view text);
// A temporary text would be gone before its lines are read.
ParsedConfig parse_config_borrowing(std::string&& text) = delete;
inline ParsedConfig parse_config_borrowing(const char* text) { return parse_config_borrowing(std::string_view(text)); }

}  // namespace pelmora
