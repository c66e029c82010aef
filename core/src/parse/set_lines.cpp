/*
 * Files each set or delete line under a section named by its second word, or by its second and
 * third words when it has more than three; other lines go to "global", and blank, comment and
 * volatile lines are dropped.
 */
#include "parse/set_lines.h"

#include <array>
#include <utility>

#include "parse/line_rules.h"
#include "parse/two_word_name.h"
#include "util/text.h"

namespace pelmora {

void SetLineGrouper::add(std::string_view line) { add_trimmed(trim(line), false); }

void SetLineGrouper::add_transient(std::string_view line) { add_trimmed(trim(line), true); }

void SetLineGrouper::add_trimmed(std::string_view trimmed, bool transient) {
  if (trimmed.empty() || is_comment_line(trimmed) || is_volatile(trimmed)) return;
  // Four slots tell "exactly three words" apart from "more than three".
  std::array<std::string_view, 4> words;
  const std::size_t count = leading_words(trimmed, words);
  std::string_view name = "global";
  if (count >= 3 && (words[0] == "set" || words[0] == "delete")) {
    // E.g. "set interfaces ge-0/0/0" gives "interfaces", and "set protocols ospf area 0" gives
    // "protocols ospf".
    name = count == 3 ? words[1] : two_word_name(words[1], words[2], scratch_);
  }
  // name may live in scratch_; push_line copies it only when it creates the section.
  std::vector<std::string_view>& lines = sections_[section_for(name)].lines;
  if (transient) {
    if (store_ == nullptr) store_ = std::make_shared<LineStore>();
    lines.push_back(store_->keep(trimmed));
  } else {
    lines.push_back(trimmed);
  }
}

std::size_t SetLineGrouper::section_for(std::string_view name) {
  if (!has_last_section_ || sections_[last_section_].name != name) {
    last_section_ = push_line(sections_, index_, name);
    has_last_section_ = true;
  }
  return last_section_;
}

std::vector<ConfigSection> group_set_lines(std::string_view text) {
  SetLineGrouper grouper;
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) grouper.add(line);
  // Only add is used, so no store is made and every line views text.
  return std::move(grouper).take();
}

}  // namespace pelmora
