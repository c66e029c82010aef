// Unicode default lower-casing (full mapping, Final_Sigma) for the risk rules.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The lower-case form of one text; pure ASCII takes a fast path, ill-formed
// bytes pass through unchanged. The rules never change quietly: when ICU
// fails this throws (std::bad_alloc when it ran out of memory, else
// std::runtime_error naming ICU's error), and the comparison that asked fails
// with that message.
std::string to_lower(std::string_view text);

// The same mapping of each text, in order.
std::vector<std::string> lowercase_all(std::span<const std::string_view> texts);

// The same mapping made in pieces of at most `longest_piece` bytes, each cut
// after an ASCII byte that no lower-casing looks across, so the result is
// that of the whole text. to_lower takes this road for a text longer than
// ICU takes at once. A stretch of `longest_piece` bytes without such a byte
// throws std::length_error.
std::string to_lower_in_pieces(std::string_view text, std::size_t longest_piece);

}  // namespace pelmora
