// The name of a section that collects lines by their first two words.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// `first`, one space and `second`. When the two words already stand in the
// text separated by exactly one space, that stretch of the text is returned;
// otherwise the name is built in `scratch`, which must outlive its use.
std::string_view two_word_name(std::string_view first, std::string_view second, std::string& scratch);

}  // namespace pelmora
